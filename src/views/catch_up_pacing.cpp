#include "catch_up_pacing.h"

#include <algorithm>
#include <cmath>

namespace pv {

double CatchUpPacing::LinesPerS(int64_t nowMs) const {
    if (!caughtUp_) {
        return 0;
    }
    const double ageMs = static_cast<double>(std::max<int64_t>(0, nowMs - lastMs_));
    return linesPerS_ * std::exp(-ageMs / kRateMemoryMs);
}

void CatchUpPacing::CaughtUp(int64_t nowMs, int lines) {
    // Each line adds its share to a rate that fades away over kRateMemoryMs.
    linesPerS_ = LinesPerS(nowMs) + std::max(0, lines) * 1000.0 / kRateMemoryMs;
    lastMs_ = nowMs;
    caughtUp_ = true;
}

int64_t CatchUpPacing::SpacingMs(int64_t nowMs) const {
    const double spacing = kFrameMs * LinesPerS(nowMs) / kReadableLinesPerS;
    return std::clamp(static_cast<int64_t>(spacing), kFrameMs, kStreamSpacingMs);
}

int64_t CatchUpPacing::FrameAtOrAfter(int64_t ms) const {
    return ms + ((phaseMs_ - ms) % kFrameMs + kFrameMs) % kFrameMs;
}

int64_t CatchUpPacing::DelayMs(int64_t nowMs) const {
    if (caughtUp_) {
        // The last frame of the grid within the spacing, so that a late catch-up does not
        // push the next one further out; lines that waited longer go at the next frame.
        const int64_t due = lastMs_ + SpacingMs(nowMs);
        const int64_t frame = FrameAtOrAfter(due - kFrameMs + 1);
        if (frame > nowMs) {
            return frame - nowMs;
        }
    }
    return FrameAtOrAfter(nowMs) - nowMs;
}

}  // namespace pv
