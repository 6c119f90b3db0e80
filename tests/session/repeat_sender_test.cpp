#include <gtest/gtest.h>

#include <QSignalSpy>

#include <chrono>
#include <mutex>
#include <vector>

#include "session/repeat_sender.h"
#include "session/session_engine.h"
#include "support/pty_pair.h"
#include "support/wait.h"

namespace {

using namespace std::chrono_literals;
using pv::RepeatSender;
using pv::SendClock;

// A clock whose waits end at once, at the time asked for: the sends' times are the ones the
// sender chose. `lateBy` makes each send take that long, as a busy machine would.
class JumpClock : public SendClock {
  public:
    TimePoint Now() override {
        std::lock_guard<std::mutex> lock(mutex_);
        return now_;
    }
    void WaitUntil(std::condition_variable&, std::unique_lock<std::mutex>&, TimePoint when,
                   const std::function<bool()>& stopped) override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!stopped() && when > now_) {
            now_ = when;
        }
    }
    void Advance(std::chrono::milliseconds by) {
        std::lock_guard<std::mutex> lock(mutex_);
        now_ += by;
    }
    TimePoint Start() const { return {}; }

  private:
    std::mutex mutex_;
    TimePoint now_{};
};

struct Case {
    std::chrono::milliseconds interval;
    int count;
    std::chrono::milliseconds eachSendTakes;
    std::vector<int64_t> expectedMs;
};

TEST(RepeatSender, SendsOnTheClocksGridWithoutDrift) {
    const Case cases[] = {
        {10ms, 5, 0ms, {0, 10, 20, 30, 40}},
        // A send that takes a while does not push the next ones back.
        {10ms, 4, 3ms, {0, 10, 20, 30}},
        // A send that overruns a whole slot: that slot is skipped, never made up in a burst.
        {10ms, 3, 15ms, {0, 20, 40}},
        // Out of range intervals are held to 10 ms and one hour.
        {1ms, 3, 0ms, {0, 10, 20}},
        {std::chrono::hours(2), 2, 0ms, {0, 3600 * 1000}},
    };
    for (const Case& c : cases) {
        auto clock = std::make_shared<JumpClock>();
        std::vector<int64_t> times;
        RepeatSender sender(
            [&](const QByteArray& frame) {
                EXPECT_EQ(frame, QByteArray("P\r"));
                times.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(
                                    clock->Now() - clock->Start())
                                    .count());
                clock->Advance(c.eachSendTakes);
            },
            clock);
        QSignalSpy finished(&sender, &RepeatSender::finished);
        sender.Start("P\r", c.interval, c.count);
        PV_TRY_VERIFY(finished.count() == 1);
        EXPECT_FALSE(sender.Running());
        EXPECT_EQ(sender.SentCount(), c.count);
        EXPECT_EQ(times, c.expectedMs) << c.interval.count() << " ms";
    }
}

// Until stopped means until stopped: Stop ends it at once, however long the interval.
TEST(RepeatSender, UntilStoppedEndsOnStop) {
    int sends = 0;
    std::mutex m;
    RepeatSender sender([&](const QByteArray&) {
        std::lock_guard<std::mutex> lock(m);
        ++sends;
    });
    QSignalSpy finished(&sender, &RepeatSender::finished);
    sender.Start("x", std::chrono::hours(1), 0);
    PV_TRY_VERIFY(sender.SentCount() == 1);
    EXPECT_TRUE(sender.Running());
    sender.Stop();
    EXPECT_FALSE(sender.Running());
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(sends, 1);
    sender.Stop();  // harmless
    EXPECT_EQ(finished.count(), 1);
}

// Closing the link stops a repeat before the link goes; the engine writes every frame whole.
TEST(RepeatSender, ClosingTheLinkStopsIt) {
    pvtest::PtyPair pty;
    pv::SessionEngine e;
    e.Open(pv::SerialTarget{pty.SlavePath(), "115200,n,8,1"});
    ASSERT_TRUE(e.IsOpen());
    QSignalSpy finished(&e.Repeat(), &RepeatSender::finished);
    e.Repeat().Start("AB\r", 10ms, 0);
    const std::vector<unsigned char> three = pty.ReadExactly(9);
    EXPECT_EQ(three, (std::vector<unsigned char>{'A', 'B', '\r', 'A', 'B', '\r', 'A', 'B', '\r'}));
    e.Close();
    EXPECT_FALSE(e.Repeat().Running());
    EXPECT_EQ(finished.count(), 1);
    // Nothing is sent once the close has returned.
    const int sent = e.Repeat().SentCount();
    pty.ReadAvailable(50ms);
    EXPECT_TRUE(pty.ReadAvailable(100ms).empty());
    EXPECT_EQ(e.Repeat().SentCount(), sent);
}

}  // namespace
