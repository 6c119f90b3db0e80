#include "views/catch_up_pacing.h"

#include <gtest/gtest.h>

namespace {

using pv::CatchUpPacing;

TEST(CatchUpPacing, CatchUpsFallOnTheViewsOwnPhaseOfTheFrameGrid) {
    struct Case {
        int64_t phase, now, delay;
    };
    const Case cases[] = {
        {0, 0, 0},   {0, 1, 39},   {0, 39, 1},     {0, 40, 0},   {20, 0, 20},
        {20, 20, 0}, {20, 21, 39}, {20, 1000, 20}, {0, 1234, 6},
    };
    for (const Case& c : cases) {
        CatchUpPacing p;
        p.SetPhase(c.phase);
        EXPECT_EQ(p.DelayMs(c.now), c.delay) << "phase " << c.phase << " now " << c.now;
    }
}

}  // namespace
