#include "catch_up_pacing.h"

namespace pv {

int64_t CatchUpPacing::DelayMs(int64_t nowMs) const {
    return ((phaseMs_ - nowMs) % kFrameMs + kFrameMs) % kFrameMs;
}

}  // namespace pv
