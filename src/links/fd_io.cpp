#include "fd_io.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace pv {

size_t WriteAll(int fd, const uint8_t* data, size_t length, bool isSocket,
                std::chrono::milliseconds stall) {
    using Clock = std::chrono::steady_clock;
    size_t done = 0;
    auto lastProgress = Clock::now();
    while (done < length && fd >= 0) {
        ssize_t n = isSocket ? ::send(fd, data + done, length - done, MSG_NOSIGNAL)
                             : ::write(fd, data + done, length - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            lastProgress = Clock::now();
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            auto left = stall - std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() -
                                                                                      lastProgress);
            if (left.count() <= 0) {
                break;
            }
            pollfd p{fd, POLLOUT, 0};
            int r = ::poll(&p, 1, static_cast<int>(left.count()));
            if (r < 0 && errno != EINTR) {
                break;
            }
            if (r > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL)) && !(p.revents & POLLOUT)) {
                break;
            }
            continue;
        }
        break;  // the device or connection failed: the rest cannot go out
    }
    return done;
}

bool WaitUntilSent(int fd, std::chrono::milliseconds stall) {
    using Clock = std::chrono::steady_clock;
    // Nothing signals an empty output queue, and tcdrain has no bound: look at the queue
    // every few milliseconds.
    constexpr int kLookEveryMs = 10;
    int last = -1;
    auto lastProgress = Clock::now();
    for (;;) {
        int queued = 0;
        if (::ioctl(fd, TIOCOUTQ, &queued) != 0) {
            return false;
        }
        if (queued <= 0) {
            return true;
        }
        if (last < 0 || queued < last) {
            last = queued;
            lastProgress = Clock::now();
        } else if (Clock::now() - lastProgress >= stall) {
            return false;
        }
        ::poll(nullptr, 0, kLookEveryMs);
    }
}

}  // namespace pv
