/*
 * Runs a forked listener that timestamps each carriage return read from the line, so the window's
 * process pays nothing for the reading. Start sends one control byte. The child then polls the
 * line and the control pipe until a second byte or a close arrives. It writes back a count, then
 * that many nanosecond times. Stop sends that byte, reads each part of the reply with a ten-second
 * limit, and kills the child.
 */
#include "far_listener.h"

#include <fcntl.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

#include "links/fd_io.h"
#include "support/fd_read.h"

namespace pvbench {

namespace {

int64_t NowNs() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

bool Send(int fd, const void* data, size_t size) {
    return pv::WriteAll(fd, static_cast<const uint8_t*>(data), size, false) == size;
}

// Reads `fd` until the control pipe speaks a second time (or closes), then reports.
[[noreturn]] void ChildMain(int fd, int controlFd, int resultFd) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    char c = 0;
    pollfd start{controlFd, POLLIN, 0};
    // Waits up to ten minutes for Start, so a parent that never sends it does not leave the child
    // behind.
    if (::poll(&start, 1, 600000) <= 0 || ::read(controlFd, &c, 1) != 1) {
        ::_exit(3);
    }
    std::vector<int64_t> crs;
    crs.reserve(1 << 16);
    char buf[4096];
    for (;;) {
        pollfd p[2] = {{fd, POLLIN, 0}, {controlFd, POLLIN, 0}};
        if (::poll(p, 2, 1000) < 0 && errno != EINTR) {
            break;
        }
        if (p[0].revents & POLLIN) {
            // One time covers the whole read: every CR in a 4096-byte chunk gets the moment the
            // poll woke, not its own arrival.
            const int64_t at = NowNs();
            const ssize_t n = ::read(fd, buf, sizeof buf);
            for (ssize_t i = 0; i < n; ++i) {
                if (buf[i] == '\r') {
                    crs.push_back(at);
                }
            }
        }
        // Any event on the control pipe ends the loop, whether a byte or a hang-up.
        if (p[1].revents) {
            break;
        }
    }
    const uint64_t count = crs.size();
    const size_t bytes = crs.size() * sizeof(int64_t);
    const bool ok = Send(resultFd, &count, sizeof count) && Send(resultFd, crs.data(), bytes);
    ::_exit(ok ? 0 : 4);
}

}  // namespace

FarListener::FarListener(int fd)
    : child_([fd](int control, int result) { ChildMain(fd, control, result); }) {}

void FarListener::Start() {
    const char go = 1;
    if (!Send(child_.Control(), &go, 1)) {
        throw std::runtime_error("the listener is gone");
    }
}

std::vector<int64_t> FarListener::Stop() {
    using namespace std::chrono_literals;
    std::vector<int64_t> crs;
    const char stop = 2;
    uint64_t count = 0;
    if (Send(child_.Control(), &stop, 1)) {
        const std::vector<unsigned char> head =
            pvtest::ReadExactlyFrom(child_.Result(), sizeof count, 10s);
        if (head.size() == sizeof count) {
            std::memcpy(&count, head.data(), sizeof count);
            const std::vector<unsigned char> body =
                pvtest::ReadExactlyFrom(child_.Result(), count * sizeof(int64_t), 10s);
            if (body.size() == count * sizeof(int64_t)) {
                crs.resize(count);
                std::memcpy(crs.data(), body.data(), body.size());
            }
        }
    }
    child_.Kill();
    return crs;
}

}  // namespace pvbench
