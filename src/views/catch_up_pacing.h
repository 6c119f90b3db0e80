#pragma once

#include <cstdint>

namespace pv {

// When a receive view next catches up with its lines, on a clock the caller reads.
// Catch-ups fall on a grid of frames, each view at its own phase, so two views never lay out
// and paint in the same pass of the event loop and hold up the poll together. A frame is short
// enough that a received byte is painted well within a tenth of a second.
class CatchUpPacing {
  public:
    static constexpr int64_t kFrameMs = 40;

    void SetPhase(int64_t ms) { phaseMs_ = ms; }
    // Milliseconds from `nowMs` to the next catch-up.
    int64_t DelayMs(int64_t nowMs) const;

  private:
    int64_t phaseMs_ = 0;
};

}  // namespace pv
