// What the engine sends, shown in its views when asked to.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include <atomic>
#include <chrono>

#include "session/session_engine.h"
#include "support/pty_pair.h"
#include "support/wait.h"

namespace {

using namespace std::chrono_literals;
using pv::ReceiveModel;
using pv::SessionEngine;

struct SentShown : ::testing::Test {
    void SetUp() override {
        e.Recv().SetMicroClock([this] { return now.load(); });
        e.Open(pv::SerialTarget{pty.SlavePath(), "115200,n,8,1"});
        ASSERT_TRUE(e.IsOpen());
    }
    void Type(char key) { e.Write(reinterpret_cast<const uint8_t*>(&key), 1, true); }
    QString Text() { return e.Recv().Lines(ReceiveModel::Text).Text(); }
    pvtest::PtyPair pty;
    SessionEngine e;
    std::atomic<int64_t> now{1'000'000'000};
};

// Off by default; on, a write shows at once and a repeat's blocks (written on the sender's
// thread) in order; in packet mode each block is a sent packet too.
TEST_F(SentShown, BlocksShowInOrderAndAreToldOnAsSentPackets) {
    e.Write(reinterpret_cast<const uint8_t*>("hidden"), 6);
    pty.ReadExactly(6);
    EXPECT_EQ(Text(), QString());

    pv::PacketRules rules;
    rules.end = "\n";
    e.Recv().SetPackets(rules);
    e.SetShowSent(true);
    QSignalSpy packets(&e, &SessionEngine::packetEnded);
    e.Write(reinterpret_cast<const uint8_t*>("Q1"), 2);
    EXPECT_EQ(Text(), QStringLiteral("\u2192 Q1\n"));
    e.Repeat().Start("R", 1ms, 2);
    PV_TRY_VERIFY(Text().count(QStringLiteral("R")) == 2);
    pty.ReadExactly(4);
    pty.Write("ok\n");
    PV_TRY_VERIFY(e.Recv().RecvLineCount == 4);
    EXPECT_EQ(Text(), QStringLiteral("\u2192 Q1\n\u2192 R\n\u2192 R\n[3] \u21A90.0 ms ok\u240A\n"));
    ASSERT_EQ(packets.count(), 4);
    EXPECT_EQ(packets.at(0).at(0).toByteArray(), QByteArray("Q1"));
    EXPECT_TRUE(packets.at(0).at(3).toBool());
    EXPECT_FALSE(packets.at(3).at(3).toBool());
}

// Typed keys show as one block once the typing pauses, and what is gathered when the port
// closes still shows.
TEST_F(SentShown, TypedKeysShowTogetherAfterThePause) {
    e.SetShowSent(true);
    Type('a');
    now += 100'000;
    Type('b');
    EXPECT_EQ(Text(), QString());
    now += 600'000;
    PV_TRY_VERIFY(Text() == QStringLiteral("\u2192 ab\n"));
    Type('c');
    e.Close();
    EXPECT_EQ(Text(), QStringLiteral("\u2192 ab\n\u2192 c\n"));
}

}  // namespace
