#pragma once

#include <QByteArray>

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>

#include "script.h"
#include "views/frame_check.h"

namespace pv::run {

using Clock = std::chrono::steady_clock;

inline double MsBetween(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// The received bytes no expect has consumed yet, each with the time its poll brought it.
class Inbox {
  public:
    void Add(const QByteArray& bytes, Clock::time_point at);
    const QByteArray& Pending() const { return pending_; }
    // When the byte at `index` of Pending() arrived.
    Clock::time_point ArrivalOf(qsizetype index) const;
    // The index in Pending() just past the bytes that came in one Add with the byte at `index`.
    qsizetype AddedUpTo(qsizetype index) const;
    // Drops the first `count` bytes of Pending().
    void Consume(qsizetype count);

  private:
    struct Chunk {
        uint64_t end;  // stream position just past its last byte
        Clock::time_point at;
    };
    QByteArray pending_;
    uint64_t base_ = 0;  // stream position of pending_[0]
    std::deque<Chunk> chunks_;
};

struct Match {
    qsizetype start = 0;  // in the inbox's pending bytes
    qsizetype end = 0;
};

// What one expect step looks for, searched again as bytes come; each search goes on from where
// the previous one stopped where the kind allows it.
class Expectation {
  public:
    explicit Expectation(const Step& step);
    // Searches `pending` (which only grows between calls) for the first match.
    std::optional<Match> Find(const QByteArray& pending);
    // Frames only: whether a frame whose block check was wrong came.
    bool SawWrongFrame() const { return sawWrongFrame_; }

  private:
    // Where `step_.bytes` first occurs in `pending` from `from` on, a byte marked in
    // `step_.anyByte` matching any byte; -1 when nowhere.
    qsizetype IndexWithAnyBytes(const QByteArray& pending, qsizetype from) const;

    const Step& step_;
    qsizetype searched_ = 0;  // bytes of pending already searched through
    FrameScanner scanner_;
    bool sawWrongFrame_ = false;
};

// Whether a packet as a whole is what an expect step looks for: the same bytes (a "??" any
// byte), the same text, a match of the regular expression anywhere in it, or one whole frame
// from its SOH to its CR with a right block check. A block check, alone or after the bytes,
// ends the packet but for the end bytes `end` that ended it.
bool PacketMatches(const Step& step, const QByteArray& packet, const QByteArray& end);

}  // namespace pv::run
