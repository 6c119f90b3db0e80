/*
 * Forks a child that opens a device and keeps it open, with flock and TIOCEXCL when asked. The
 * child reports success as one byte on one pipe. The parent keeps the write end of the other pipe,
 * and the child stays until that end closes. The destructor closes it, which wakes the child, then
 * reaps it.
 */
#include "port_holder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace pvtest {

PortHolder::PortHolder(const std::string& path, bool exclusive) {
    int ready[2];
    int release[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) {
        return;
    }
    if (::pipe2(release, O_CLOEXEC) != 0) {
        ::close(ready[0]);
        ::close(ready[1]);
        return;
    }
    const char* device = path.c_str();
    pid_ = ::fork();
    if (pid_ < 0) {
        for (int fd : {ready[0], ready[1], release[0], release[1]}) {
            ::close(fd);
        }
        return;
    }
    if (pid_ == 0) {
        // Only async-signal-safe calls here: the test process has other threads.
        ::close(ready[0]);
        ::close(release[1]);
        char ok = 0;
        int fd = ::open(device, O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (fd >= 0 && exclusive) {
            // ok is 1 only when both the lock and the exclusive flag took; either failing reports
            // 0.
            ok = ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::ioctl(fd, TIOCEXCL) == 0;
        } else {
            ok = fd >= 0;
        }
        (void)!::write(ready[1], &ok, 1);
        char none;
        (void)!::read(release[0], &none, 1);  // returns when the parent closes its end
        if (fd >= 0 && exclusive) {
            ::ioctl(fd, TIOCNXCL);
        }
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    release_ = release[1];
    char ok = 0;
    // A child that dies before writing makes this read return 0, so holding_ stays false.
    holding_ = pid_ > 0 && ::read(ready[0], &ok, 1) == 1 && ok == 1;
    ::close(ready[0]);
}

PortHolder::~PortHolder() {
    // Closing this end is what lets the child's read return, so the waitpid below does not block
    // forever.
    if (release_ >= 0) {
        ::close(release_);
    }
    if (pid_ > 0) {
        ::waitpid(pid_, nullptr, 0);
    }
}

}  // namespace pvtest
