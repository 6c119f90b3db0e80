#pragma once

#include <cstdint>
#include <optional>

namespace pv {

// Sets any rate, in both directions, through the kernel's termios2 interface; the other line
// settings stay as they are. Kept apart from the termios code because the kernel's terminal
// headers clash with <termios.h>.
bool SetCustomRate(int fd, uint32_t rate);

// The output rate the driver holds, however it was set; nothing if the descriptor is no tty.
std::optional<uint32_t> ReadRate(int fd);

}  // namespace pv
