#include "views/catch_up_pacing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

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

// Lines arriving as a view sees them: `lines` every `everyMs` from `fromMs` until `untilMs`.
struct Arrival {
    int64_t atMs;
    int lines;
};
void Every(std::vector<Arrival>& out, int64_t fromMs, int64_t untilMs, int64_t everyMs, int lines) {
    for (int64_t t = fromMs; t < untilMs; t += everyMs) {
        out.push_back({t, lines});
    }
}

struct Rhythm {
    int64_t latencyMaxMs = 0;       // from a line's arrival to the catch-up that shows it
    int64_t gapMaxMs = 0;           // between two catch-ups with lines arriving all along
    std::vector<int64_t> catchUps;  // when
    int linesShown = 0;
    int linesSent = 0;
};

// A catch-up is planned at the first arrival after the previous one, as the view's change hook
// does, and runs `lateMs` after it falls due, as a busy event loop runs timers.
Rhythm Simulate(const std::vector<Arrival>& arrivals, int64_t lateMs) {
    CatchUpPacing p;
    p.SetPhase(20);
    Rhythm run;
    int waiting = 0;
    int64_t oldest = 0;
    int64_t runAt = -1;
    bool fed = false;
    size_t next = 0;
    for (int64_t t = 0; next < arrivals.size() || runAt >= 0; ++t) {
        if (t == runAt) {
            p.CaughtUp(t, waiting);
            if (fed) {
                run.gapMaxMs = std::max(run.gapMaxMs, t - run.catchUps.back());
            }
            fed = false;
            run.latencyMaxMs = std::max(run.latencyMaxMs, t - oldest);
            run.catchUps.push_back(t);
            run.linesShown += waiting;
            waiting = 0;
            runAt = -1;
        }
        for (; next < arrivals.size() && arrivals[next].atMs == t; ++next) {
            if (waiting == 0) {
                oldest = t;
                runAt = t + p.DelayMs(t) + lateMs;
            }
            waiting += arrivals[next].lines;
            run.linesSent += arrivals[next].lines;
            // Lines soon after a catch-up: the view has lines waiting for most of the gap.
            fed = fed || (!run.catchUps.empty() && t - run.catchUps.back() <= 50);
        }
    }
    return run;
}

int CatchUpsBetween(const Rhythm& r, int64_t from, int64_t to) {
    return static_cast<int>(std::count_if(r.catchUps.begin(), r.catchUps.end(),
                                          [&](int64_t t) { return t >= from && t < to; }));
}

// A readable pace is shown within a frame; a stream is caught up with 5 to 10 times a second,
// never more than 250 ms apart, even when every timer runs late; nothing is left waiting.
TEST(CatchUpPacing, FollowsWhatAPersonCanRead) {
    struct Case {
        const char* name;
        int64_t everyMs;
        int lines;
        int64_t lateMs;
        int64_t latencyMaxMs;
        double catchUpsPerSMin, catchUpsPerSMax;  // from 2 s into the arrivals on
    };
    constexpr int64_t kStream = CatchUpPacing::kStreamSpacingMs;
    const Case cases[] = {
        {"a line every 200 ms", 200, 1, 0, CatchUpPacing::kFrameMs, 5, 5},
        {"a line every 200 ms, late timers", 200, 1, 8, CatchUpPacing::kFrameMs + 8, 5, 5},
        {"a reply of 15 lines every 2 s", 2000, 15, 0, CatchUpPacing::kFrameMs, 0, 1},
        {"921,600 baud of text", 10, 15, 0, kStream, 5, 7},
        {"921,600 baud, polled every 2 ms", 2, 3, 0, kStream, 5, 7},
        {"115,200 baud of text", 10, 2, 0, kStream, 5, 7},
        {"921,600 baud, late timers", 10, 15, 30, kStream + 30, 4, 7},
    };
    for (const Case& c : cases) {
        std::vector<Arrival> arrivals;
        Every(arrivals, 0, 10000, c.everyMs, c.lines);
        const Rhythm r = Simulate(arrivals, c.lateMs);
        SCOPED_TRACE(c.name);
        EXPECT_EQ(r.linesShown, r.linesSent);
        EXPECT_LE(r.latencyMaxMs, c.latencyMaxMs);
        EXPECT_LE(r.gapMaxMs, 250);
        const double perS = CatchUpsBetween(r, 2000, 10000) / 8.0;
        EXPECT_GE(perS, c.catchUpsPerSMin);
        EXPECT_LE(perS, c.catchUpsPerSMax);
    }
}

// After a stream, a line typed a moment later is shown at the next frame again, and the
// stream's last lines never wait for more to come.
TEST(CatchUpPacing, QuickAgainOnceAStreamStops) {
    std::vector<Arrival> arrivals;
    Every(arrivals, 0, 10000, 10, 15);
    arrivals.push_back({10600, 1});
    const Rhythm r = Simulate(arrivals, 0);
    EXPECT_EQ(r.linesShown, r.linesSent);
    ASSERT_GE(r.catchUps.size(), 2u);
    // The stream's end: shown within the stream's spacing of the last catch-up.
    const int64_t lastOfStream = r.catchUps[r.catchUps.size() - 2];
    EXPECT_LE(lastOfStream, 9990 + CatchUpPacing::kStreamSpacingMs);
    EXPECT_LE(r.catchUps.back() - 10600, CatchUpPacing::kFrameMs);
}

}  // namespace
