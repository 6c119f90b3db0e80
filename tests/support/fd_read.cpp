#include "fd_read.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace pvtest {

std::vector<unsigned char> ReadExactlyFrom(int fd, size_t count,
                                           std::chrono::milliseconds timeout) {
    std::vector<unsigned char> out;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    unsigned char buf[65536];
    while (out.size() < count) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0)
            continue;
        ssize_t n = ::read(fd, buf, std::min(sizeof buf, count - out.size()));
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        if (n <= 0)
            break;
        out.insert(out.end(), buf, buf + n);
    }
    return out;
}

}  // namespace pvtest
