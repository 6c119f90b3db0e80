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

TEST(CatchUpPacing, MoreThanTheViewShowsSpacesTheNextOnesOut) {
    CatchUpPacing p;
    p.SetPhase(20);
    p.CaughtUp(1020, 5000, 4000);  // more than the view shows at once
    EXPECT_TRUE(p.Busy());
    EXPECT_EQ(p.DelayMs(1021), 1220 - 1021);  // 200 ms after the last, on the view's phase
    EXPECT_EQ(p.DelayMs(1310), 30);           // long past that: the next slot of the grid
    p.CaughtUp(1220, 4000, 4000);             // a screenful or less: back to every frame
    EXPECT_FALSE(p.Busy());
    EXPECT_EQ(p.DelayMs(1221), 39);
}

}  // namespace
