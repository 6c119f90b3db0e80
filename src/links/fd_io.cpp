/*
 * Writes whole blocks to non-blocking descriptors and waits for a terminal's output queue to
 * drain, giving up only after a stall with no progress. WriteAll polls for room whenever the
 * descriptor is full. WaitUntilSent samples TIOCOUTQ through WaitUntilEmpty, whose queue, clock
 * and sleep come from the caller.
 */
#include "fd_io.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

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
            // The stall clock restarts on every write that moves bytes, so a slow line that keeps
            // moving is never cut off.
            lastProgress = Clock::now();
            continue;
        }
        // A write interrupted by a signal is simply retried.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The poll waits at most what remains of the stall: with 3000 ms and 1200 ms since the
            // last progress, it waits up to 1800 ms.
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
            // An error or hangup with no room to write ends the block; with POLLOUT set, the next
            // write reports the real result.
            if (r > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL)) && !(p.revents & POLLOUT)) {
                break;
            }
            continue;
        }
        break;  // the device or connection failed: the rest cannot go out
    }
    return done;
}

bool WaitUntilEmpty(const QueueWatch& watch, std::chrono::milliseconds stall) {
    int last = -1;
    auto lastProgress = watch.now();
    for (;;) {
        const int queued = watch.queued();
        if (queued < 0) {
            return false;
        }
        if (queued == 0) {
            return true;
        }
        // Progress means the queue shrank; a queue that holds steady or grows counts toward the
        // stall from its last shrink.
        if (last < 0 || queued < last) {
            last = queued;
            lastProgress = watch.now();
        } else if (watch.now() - lastProgress >= stall) {
            return false;
        }
        watch.sleep(kQueueLookEvery);
    }
}

bool WaitUntilSent(int fd, std::chrono::milliseconds stall) {
    QueueWatch watch;
    watch.queued = [fd] {
        int queued = 0;
        // A failed ioctl gives -1, which WaitUntilEmpty treats as a queue it cannot read.
        return ::ioctl(fd, TIOCOUTQ, &queued) == 0 ? std::max(queued, 0) : -1;
    };
    watch.now = [] { return std::chrono::steady_clock::now(); };
    watch.sleep = [](std::chrono::microseconds d) { std::this_thread::sleep_for(d); };
    return WaitUntilEmpty(watch, stall);
}

}  // namespace pv
