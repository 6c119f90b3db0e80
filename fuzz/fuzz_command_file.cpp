// The command file a user imports: any bytes. What is read writes back to the same list.
#include <cstdint>
#include <cstdlib>

#include "views/command_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const pv::CommandFileResult r = pv::ReadCommandFile(bytes);
    if (!r.ok) {
        if (r.errorLine < 1 || r.fault == pv::CommandFileResult::NoFault || !r.commands.isEmpty()) {
            abort();
        }
        return 0;
    }
    const pv::CommandFileResult again = pv::ReadCommandFile(pv::WriteCommandFile(r.commands));
    if (!again.ok || !(again.commands == r.commands)) {
        abort();
    }
    for (const pv::SendCommand& c : r.commands) {
        if (c.key < 0 || c.key > pv::SendCommand::kMaxKey) {
            abort();
        }
    }
    return 0;
}
