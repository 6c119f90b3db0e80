#pragma once

#include <cstdint>

namespace pv {

// When a receive view's document next catches up with its lines, on a clock the caller reads.
// Catch-ups fall on a grid of frames, each view at its own phase, so two views never lay out
// and paint in the same pass of the event loop and hold up the poll together. While each
// catch-up brings more than the view can show at once, they come further apart: nobody reads
// such a stream line by line, and a catch-up costs about the same whatever it brings.
class CatchUpPacing {
  public:
    static constexpr int64_t kFrameMs = 40;
    static constexpr int64_t kBusyFrameMs = 200;

    void SetPhase(int64_t ms) { phaseMs_ = ms; }
    // Milliseconds from `nowMs` to the next catch-up.
    int64_t DelayMs(int64_t nowMs) const;
    // A catch-up at `nowMs` brought `chars` characters to a view that shows about `visible`.
    void CaughtUp(int64_t nowMs, int64_t chars, int64_t visible);
    bool Busy() const { return busy_; }

  private:
    int64_t phaseMs_ = 0;
    int64_t lastMs_ = 0;
    bool busy_ = false;
};

}  // namespace pv
