/*
 * Reads and sets a tty's rate as a plain number through the kernel's termios2 interface.
 */
#include "custom_rate.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace pv {

bool SetCustomRate(int fd, uint32_t rate) {
    termios2 t{};
    if (ioctl(fd, TCGETS2, &t) != 0) {
        return false;
    }
    // Clearing both rate fields and setting BOTHER in each makes the driver take c_ispeed and
    // c_ospeed as given.
    t.c_cflag &= ~static_cast<tcflag_t>(CBAUD | (CBAUD << IBSHIFT));
    t.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
    t.c_ispeed = rate;
    t.c_ospeed = rate;
    return ioctl(fd, TCSETS2, &t) == 0;
}

std::optional<uint32_t> ReadRate(int fd) {
    termios2 t{};
    if (ioctl(fd, TCGETS2, &t) != 0) {
        return std::nullopt;
    }
    return t.c_ospeed;
}

}  // namespace pv
