#pragma once

#include <QByteArray>

#include <array>
#include <cstddef>
#include <cstdint>

namespace pv {

// A received frame as the send composer builds one: the SOH byte, any bytes, two hex digits
// (either case) equal to the XOR of every byte before them from the SOH on, and CR.
enum class FrameVerdict {
    Right,  // the digits are the block check of the bytes before them
    Wrong,  // too short, digits that are not hex, or a block check that does not add up
};

// Checks one frame: `frame` runs from its SOH byte to its CR, both included.
FrameVerdict CheckFrame(const uint8_t* frame, size_t length, uint8_t soh);

// Finds frames in a stream, one byte at a time, in constant memory per byte. A frame ends at
// each CR that follows an SOH byte; it may start at any SOH byte since the previous CR (the
// earliest one that makes it right, else the latest), so a frame that the line cut short
// before a good one never hides the good one.
class FrameScanner {
  public:
    struct Found {
        FrameVerdict verdict;
        uint64_t start;  // position of its SOH byte in the stream
        uint64_t end;    // position just after its CR
    };

    explicit FrameScanner(uint8_t soh = 0x01) : soh_(soh) { Reset(); }

    // Takes the next byte of the stream; true when it ended a frame, which `found` then holds.
    bool Feed(uint8_t byte, Found* found);
    // Forgets every partial frame; positions start again at `position`.
    void Reset(uint64_t position = 0);
    uint64_t Position() const { return position_; }
    uint8_t Soh() const { return soh_; }

  private:
    static constexpr uint64_t kNone = ~uint64_t(0);

    uint8_t soh_;
    uint64_t position_ = 0;
    uint8_t xorSoFar_ = 0;  // XOR of every byte since the previous CR
    // For each value of xorSoFar_ just before an SOH byte since the previous CR, the earliest
    // such SOH's position: the block check of a frame from there is xorSoFar_ ^ that value.
    std::array<uint64_t, 256> sohAt_;
    uint64_t latestSoh_ = kNone;
    int previous_[2] = {-1, -1};  // the last two bytes, the older first; -1 for none yet
    uint64_t sohCount_ = 0;       // SOH bytes since the previous CR
};

// The first right frame in `bytes` at or after `from`, as positions in `bytes`; start -1 when
// there is none. A frame must lie wholly within [from, size).
struct FrameMatch {
    qsizetype start = -1;
    qsizetype end = -1;
};
FrameMatch FindRightFrame(const QByteArray& bytes, uint8_t soh, qsizetype from = 0);

}  // namespace pv
