#pragma once

#include <cstdint>

namespace pv {

// When a receive view next catches up with its lines, on a clock the caller reads.
// Catch-ups fall on a grid of frames, each view at its own phase, so two views never lay out
// and paint in the same pass of the event loop and hold up the poll together. While lines come
// at a pace a person can read, a view catches up at the next frame, so a received byte is
// painted well within a tenth of a second. A stream that brings more lines than anyone can
// follow is caught up with less often, down to 5 times a second: each catch-up still shows the
// newest lines, and painting a screen of new glyphs 25 times a second would only cost time.
class CatchUpPacing {
  public:
    static constexpr int64_t kFrameMs = 40;
    // The longest time between two catch-ups while lines keep coming.
    static constexpr int64_t kStreamSpacingMs = 200;
    // Up to this many new lines a second a view catches up every frame; above it the spacing
    // grows in proportion, up to kStreamSpacingMs.
    static constexpr double kReadableLinesPerS = 20;
    // How long the rate of new lines remembers what came: long enough to smooth the pieces a
    // poll brings, short enough that the rhythm follows the stream within a second or two.
    static constexpr double kRateMemoryMs = 1000;

    void SetPhase(int64_t ms) { phaseMs_ = ms; }
    // The view caught up at `nowMs` and took `lines` new lines.
    void CaughtUp(int64_t nowMs, int lines);
    // Milliseconds from `nowMs` to the next catch-up, for lines that are waiting now.
    int64_t DelayMs(int64_t nowMs) const;
    // Milliseconds from `nowMs` to the first frame at least `waitMs` away: a look the owner of
    // the lines asked for, whatever the rate of new lines.
    int64_t WakeDelayMs(int64_t nowMs, int64_t waitMs) const {
        return FrameAtOrAfter(nowMs + waitMs) - nowMs;
    }
    // How far apart catch-ups are at `nowMs`, for the rate of new lines then.
    int64_t SpacingMs(int64_t nowMs) const;

  private:
    // New lines a second at `nowMs`, each weighted by how long ago it came.
    double LinesPerS(int64_t nowMs) const;
    // The first frame of this view's grid at or after `ms`.
    int64_t FrameAtOrAfter(int64_t ms) const;

    int64_t phaseMs_ = 0;
    bool caughtUp_ = false;
    int64_t lastMs_ = 0;    // the last catch-up
    double linesPerS_ = 0;  // as of lastMs_
};

}  // namespace pv
