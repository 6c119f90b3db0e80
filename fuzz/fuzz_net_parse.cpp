// The address and port fields of the network page, as typed or read from the settings file.
#include <arpa/inet.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "links/net_link.h"

namespace {

void Check(bool ok) {
    if (!ok) {
        abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    // The C library reads up to the first NUL; so must we.
    const std::string c(text.c_str());

    const long expectedPort = strtol(c.c_str(), nullptr, 10);
    Check(pv::ParseNetPort(text) ==
          static_cast<uint16_t>(static_cast<unsigned long>(expectedPort) & 0xFFFFUL));

    Check(pv::ParseNetAddress(text) == static_cast<uint32_t>(inet_addr(c.c_str())));
    return 0;
}
