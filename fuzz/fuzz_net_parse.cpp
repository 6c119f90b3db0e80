// The address and port fields of the network page, as typed or read from the settings file.
#include <arpa/inet.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "fuzz_check.h"
#include "links/net_link.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    // The C library reads up to the first NUL; so must we.
    const std::string c(text.c_str());

    // A port is accepted exactly when it is all digits and its value lies in 1..65535.
    const std::optional<uint16_t> port = pv::ParseNetPort(text);
    const bool digits = !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
    unsigned long long value = 0;  // stops growing once past any port
    for (size_t i = 0; digits && i < text.size(); ++i) {
        value = std::min(value * 10 + static_cast<unsigned>(text[i] - '0'), 1000000ULL);
    }
    Check(port.has_value() == (digits && value >= 1 && value <= 65535));
    Check(!port || *port == value);
    if (port) {
        Check(pv::ParseNetPort(std::to_string(*port)) == port);
    }

    Check(pv::ParseNetAddress(text) == static_cast<uint32_t>(inet_addr(c.c_str())));
    return 0;
}
