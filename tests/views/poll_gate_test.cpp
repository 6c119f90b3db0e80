#include "views/poll_gate.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QSocketNotifier>
#include <QTimer>
#include <functional>

#include "support/wait.h"

namespace {

using pv::PollGate;

class Gate : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(::pipe2(fds, O_NONBLOCK | O_CLOEXEC), 0);
        timer.setTimerType(Qt::PreciseTimer);
        timer.setInterval(1);
        QObject::connect(&gate, &PollGate::tick, [this] {
            ++ticks;
            char buffer[64];
            while (::read(fds[0], buffer, sizeof buffer) > 0) {
            }
            if (onTick) {
                onTick();
            }
        });
    }
    void TearDown() override {
        gate.Stop();
        for (int fd : fds) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
    }
    void Put() { ASSERT_EQ(::write(fds[1], "x", 1), 1); }
    // A readable descriptor with an enabled notifier is served by the first of these.
    static void RunPendingEvents() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
        }
    }

    int fds[2] = {-1, -1};
    QTimer timer;
    PollGate gate{&timer};
    int ticks = 0;
    std::function<void()> onTick;
};

TEST_F(Gate, WaitsForTheDescriptorAndTicksWhenSomethingArrives) {
    gate.Start(fds[0]);
    EXPECT_TRUE(gate.IsOn());
    PV_TRY_COMPARE(ticks, 1);  // one interval after the start
    EXPECT_FALSE(timer.isActive());
    for (int expected = 2; expected <= 4; ++expected) {
        Put();
        PV_TRY_COMPARE(ticks, expected);
        PV_TRY_VERIFY(!timer.isActive());
    }
    gate.Stop();
    Put();
    RunPendingEvents();
    EXPECT_EQ(ticks, 4);
    EXPECT_FALSE(gate.IsOn());
    EXPECT_FALSE(timer.isActive());
}

TEST_F(Gate, ALineThatStaysReadableTicksOncePerIntervalNotInABusyLoop) {
    // End of file: readable for ever, nothing to take, as a vanished device or closed peer.
    ::close(fds[1]);
    fds[1] = -1;
    gate.Start(fds[0]);
    PV_TRY_COMPARE(ticks, 1);
    QElapsedTimer clock;
    clock.start();
    PV_TRY_VERIFY(ticks >= 101);
    // A busy loop would run these hundred ticks in well under a millisecond each.
    EXPECT_GE(clock.elapsed(), 80);
}

TEST_F(Gate, WithoutADescriptorItTicksOnTheTimer) {
    gate.Start(-1);
    PV_TRY_VERIFY(ticks >= 20);
    EXPECT_TRUE(timer.isActive());
}

TEST_F(Gate, AStopOrARestartInsideATickHolds) {
    onTick = [this] { gate.Stop(); };
    gate.Start(fds[0]);
    PV_TRY_COMPARE(ticks, 1);
    Put();
    RunPendingEvents();
    EXPECT_EQ(ticks, 1);
    EXPECT_FALSE(timer.isActive());

    // Closed and opened again inside one tick: the new start holds and nothing nests.
    int depth = 0;
    onTick = [&] {
        EXPECT_EQ(++depth, 1);
        if (ticks == 2) {
            gate.Stop();
            gate.Start(fds[0]);
            // A long tick that lets events run, as the window's does: the new timer fires in it.
            QElapsedTimer busy;
            busy.start();
            while (busy.elapsed() < 5) {
                QCoreApplication::processEvents();
            }
        }
        --depth;
    };
    gate.Start(fds[0]);
    PV_TRY_COMPARE(ticks, 2);
    EXPECT_TRUE(gate.IsOn());
    PV_TRY_COMPARE(ticks, 3);  // the restart's own first tick
    Put();
    PV_TRY_COMPARE(ticks, 4);
}

TEST_F(Gate, AnEventLoopInsideATickDoesNotSpinOnWaitingData) {
    gate.Start(fds[0]);
    PV_TRY_COMPARE(ticks, 1);
    auto* notifier = gate.findChild<QSocketNotifier*>();
    ASSERT_NE(notifier, nullptr);
    QSignalSpy reports(notifier, &QSocketNotifier::activated);
    // A tick that opens a dialog, say, while more data arrives that nobody reads until it ends.
    onTick = [this] {
        if (ticks != 2) {
            return;
        }
        Put();
        QElapsedTimer busy;
        busy.start();
        while (busy.elapsed() < 20) {
            QCoreApplication::processEvents();
        }
    };
    // Long enough after the first tick that the data starts the next one at once.
    QElapsedTimer sinceFirst;
    sinceFirst.start();
    PV_TRY_VERIFY(sinceFirst.elapsed() > 2 * timer.interval());
    Put();
    PV_TRY_COMPARE(ticks, 2);
    EXPECT_LE(reports.count(), 2);  // the one that started the tick, at most one inside it
    PV_TRY_COMPARE(ticks, 3);       // what came during the tick is taken after it
}

}  // namespace
