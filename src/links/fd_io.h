#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace pv {

// How long a write may make no progress before the rest of the block is given up.
constexpr std::chrono::milliseconds kWriteStall{3000};

// Writes every byte of the block to a non-blocking descriptor, waiting for it to drain when
// full, so a busy line never drops bytes and a stuck one never hangs the window for good.
// Sockets are written with MSG_NOSIGNAL: a peer that went away must not kill the process.
// Returns the number of bytes written.
size_t WriteAll(int fd, const uint8_t* data, size_t length, bool isSocket,
                std::chrono::milliseconds stall = kWriteStall);

// Waits while output queued on a terminal (or a socket) is going out. True once nothing is
// queued; false when the queue stopped shrinking for `stall` or cannot be read.
bool WaitUntilSent(int fd, std::chrono::milliseconds stall = kWriteStall);

// How often the wait looks at the queue: nothing signals an empty one, and a paced send starts
// its pause when the wait ends, so a pause is late by at most this much.
constexpr std::chrono::microseconds kQueueLookEvery{500};

// The wait itself, on a queue, a clock and a sleep of the caller's: queued() gives the bytes
// still queued, or a negative number when that cannot be read.
struct QueueWatch {
    std::function<int()> queued;
    std::function<std::chrono::steady_clock::time_point()> now;
    std::function<void(std::chrono::microseconds)> sleep;
};
bool WaitUntilEmpty(const QueueWatch& watch, std::chrono::milliseconds stall = kWriteStall);

}  // namespace pv
