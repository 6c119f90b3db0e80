#include "catch_up_pacing.h"

#include <algorithm>

namespace pv {

int64_t CatchUpPacing::DelayMs(int64_t nowMs) const {
    const int64_t earliest = busy_ ? std::max(nowMs, lastMs_ + kBusyFrameMs) : nowMs;
    const int64_t toSlot = ((phaseMs_ - earliest) % kFrameMs + kFrameMs) % kFrameMs;
    return earliest - nowMs + toSlot;
}

void CatchUpPacing::CaughtUp(int64_t nowMs, int64_t chars, int64_t visible) {
    lastMs_ = nowMs;
    busy_ = chars > visible;
}

}  // namespace pv
