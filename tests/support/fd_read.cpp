/*
 * Helpers that read a descriptor against a deadline, ask how many bytes wait on it, and count this
 * process's open descriptors by listing /proc/self/fd.
 */
#include "fd_read.h"

#include <dirent.h>
#include <poll.h>
#include <sys/ioctl.h>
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
        // Each poll gets only what is left of the one deadline, so several short reads share the
        // whole timeout instead of each getting it afresh.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            break;
        }
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) {
            continue;
        }
        // Never asks for more than is still missing, so bytes past `count` stay unread for the
        // next call.
        ssize_t n = ::read(fd, buf, std::min(sizeof buf, count - out.size()));
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            continue;
        }
        // A read of 0 means the far side closed; it and any other error end the loop with what
        // came so far.
        if (n <= 0) {
            break;
        }
        out.insert(out.end(), buf, buf + n);
    }
    return out;
}

int BytesWaiting(int fd) {
    int n = -1;
    if (::ioctl(fd, FIONREAD, &n) != 0) {
        return -1;
    }
    return n;
}

int OpenDescriptorCount() {
    DIR* dir = ::opendir("/proc/self/fd");
    if (dir == nullptr) {
        return -1;
    }
    int count = 0;
    while (dirent* entry = ::readdir(dir)) {
        // Skips the "." and ".." entries; every other name is one open descriptor.
        if (entry->d_name[0] != '.') {
            ++count;
        }
    }
    ::closedir(dir);
    return count - 1;  // the listing's own descriptor
}

}  // namespace pvtest
