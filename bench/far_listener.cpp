#include "far_listener.h"

#include <fcntl.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace pvbench {

namespace {

int64_t NowNs() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

bool WriteAll(int fd, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Reads `fd` until the control pipe speaks a second time (or closes), then reports.
[[noreturn]] void ChildMain(int fd, int controlFd, int resultFd) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    char c = 0;
    pollfd start{controlFd, POLLIN, 0};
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
            const int64_t at = NowNs();
            const ssize_t n = ::read(fd, buf, sizeof buf);
            for (ssize_t i = 0; i < n; ++i) {
                if (buf[i] == '\r') {
                    crs.push_back(at);
                }
            }
        }
        if (p[1].revents) {
            break;
        }
    }
    const uint64_t count = crs.size();
    const bool ok = WriteAll(resultFd, &count, sizeof count) &&
                    WriteAll(resultFd, crs.data(), crs.size() * sizeof(int64_t));
    ::_exit(ok ? 0 : 4);
}

bool ReadAll(int fd, void* data, size_t size) {
    char* p = static_cast<char*>(data);
    while (size > 0) {
        pollfd w{fd, POLLIN, 0};
        if (::poll(&w, 1, 10000) <= 0) {
            return false;
        }
        const ssize_t n = ::read(fd, p, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

FarListener::FarListener(int fd)
    : child_([fd](int control, int result) { ChildMain(fd, control, result); }) {}

void FarListener::Start() {
    const char go = 1;
    if (!WriteAll(child_.Control(), &go, 1)) {
        throw std::runtime_error("the listener is gone");
    }
}

std::vector<int64_t> FarListener::Stop() {
    std::vector<int64_t> crs;
    const char stop = 2;
    uint64_t count = 0;
    if (WriteAll(child_.Control(), &stop, 1) && ReadAll(child_.Result(), &count, sizeof count)) {
        crs.resize(count);
        if (!ReadAll(child_.Result(), crs.data(), count * sizeof(int64_t))) {
            crs.clear();
        }
    }
    child_.Kill();
    return crs;
}

}  // namespace pvbench
