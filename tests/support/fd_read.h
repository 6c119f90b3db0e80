#pragma once

#include <chrono>
#include <cstddef>
#include <vector>

namespace pvtest {

// Reads from `fd` (a pty master or a socket) until `count` bytes arrived, the far side closed,
// or `timeout` passed; returns what came.
std::vector<unsigned char> ReadExactlyFrom(int fd, size_t count, std::chrono::milliseconds timeout);

// Bytes waiting to be read on `fd` (FIONREAD); -1 when it cannot be asked.
int BytesWaiting(int fd);

// Descriptors this process has open now; -1 when /proc cannot be read.
int OpenDescriptorCount();

}  // namespace pvtest
