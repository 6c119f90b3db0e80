#include "links/fd_io.h"

#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>
#include <vector>

#include "support/fd_read.h"

namespace {

using namespace std::chrono_literals;

// What the program's end waits for: output still queued goes out, but a line that stopped
// moving is given up after the stall bound. A socket stands in for the line: its send queue
// answers the same request a terminal's output queue does.
TEST(WaitUntilSent, WaitsForTheQueueAndGivesUpWhenItStops) {
    for (bool peerReads : {true, false}) {
        SCOPED_TRACE(peerReads ? "the peer reads" : "the peer reads nothing");
        int fds[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds), 0);
        const std::vector<uint8_t> block(16 * 1024, 'x');
        ASSERT_EQ(pv::WriteAll(fds[0], block.data(), block.size(), true, 1s), block.size());
        int queued = 0;
        ASSERT_EQ(::ioctl(fds[0], TIOCOUTQ, &queued), 0);
        ASSERT_GT(queued, 0);

        std::vector<unsigned char> got;
        std::thread peer([&] {
            if (peerReads) {
                got = pvtest::ReadExactlyFrom(fds[1], block.size(), 5s);
            }
        });
        EXPECT_EQ(pv::WaitUntilSent(fds[0], 200ms), peerReads);
        peer.join();
        ASSERT_EQ(::ioctl(fds[0], TIOCOUTQ, &queued), 0);
        EXPECT_EQ(queued == 0, peerReads);
        EXPECT_EQ(got.size(), peerReads ? block.size() : 0u);
        ::close(fds[0]);
        ::close(fds[1]);
    }
}

}  // namespace

// A paced file send starts its pause when this wait ends: it must end soon after the queue is
// empty, not at the next of a few coarse looks. Time here is the test's own.
TEST(WaitUntilSent, EndsWithinAMillisecondOfTheQueueEmptying) {
    using Clock = std::chrono::steady_clock;
    for (const auto emptyAt : {300us, 3300us, 17900us}) {
        SCOPED_TRACE(emptyAt.count());
        Clock::time_point now{};
        const Clock::time_point start = now;
        pv::QueueWatch watch;
        watch.queued = [&] { return now - start < emptyAt ? 100 : 0; };
        watch.now = [&] { return now; };
        watch.sleep = [&](std::chrono::microseconds d) { now += d; };
        EXPECT_TRUE(pv::WaitUntilEmpty(watch, 1s));
        EXPECT_GE(now - start, emptyAt);
        EXPECT_LT(now - start, emptyAt + 1ms);
    }
}
