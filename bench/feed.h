#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "child_process.h"

namespace pvbench {

// A case's byte stream is one block repeated without end: byte i is block[i % size].
// CR LF lines of 55 to 65 printable characters, from a fixed seed.
std::vector<uint8_t> TextBlock();
// CR LF lines of 18 to 22 Chinese characters and a few ASCII ones, in UTF-8, from a fixed seed.
std::vector<uint8_t> Utf8TextBlock();
// Random bytes from a fixed seed.
std::vector<uint8_t> BinaryBlock();
// CR LF lines of 60 printable characters, from a fixed seed: kSlowLineBytes each.
constexpr uint32_t kSlowLineBytes = 62;
std::vector<uint8_t> SlowLineBlock();
// The last `n` bytes of a stream of `total` bytes made of `block`.
std::vector<uint8_t> StreamTail(const std::vector<uint8_t>& block, uint64_t total, size_t n);

// How often a paced stream is written: PORTVANE_BENCH_STEP_MS, 2 ms when not set. The window
// polls no more often than data comes, so this sets its poll rate up to one a millisecond.
double PacedStepMs();

// A child process that writes the stream into one descriptor, so that its CPU time is not
// the window's. Fork it before the QApplication exists: the child then never shares Qt's
// threads. It waits for Start(), writes for the given time, reports the byte count back
// through a pipe and exits. It dies with its parent.
class Feeder {
  public:
    enum class Mode {
        // `fd` is the far end of the line; the stream goes out at `bytesPerSecond`, paced
        // against the monotonic clock every PacedStepMs().
        Paced,
        // `fd` is a listening socket; the child takes one connection and sends as fast as
        // the other side takes it.
        Flood,
        // The child connects to 127.0.0.1:`peerPort` as soon as something listens there (`fd`
        // is not used) and sends as fast as the other side takes it.
        ConnectFlood,
        // `fd` is a UDP socket; the stream goes to 127.0.0.1:`peerPort` in datagrams of
        // kDatagramBytes, as many whole ones each PacedStepMs() as `bytesPerSecond` makes due.
        Datagrams,
    };
    static constexpr size_t kDatagramBytes = 184;
    Feeder(Mode mode, int fd, const std::vector<uint8_t>& block, uint32_t bytesPerSecond,
           double seconds, uint16_t peerPort = 0);
    ~Feeder();
    Feeder(const Feeder&) = delete;
    Feeder& operator=(const Feeder&) = delete;

    void Start();
    // The number of bytes written, once the child has reported it; never waits.
    std::optional<uint64_t> Written();
    // Kills (if still running) and reaps the child.
    void Stop();

  private:
    ChildProcess child_;
    std::optional<uint64_t> written_;
};

}  // namespace pvbench
