#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTimer>

#include <string>
#include <vector>

#include "links/net_link.h"
#include "session/session_engine.h"
#include "support/engine_link.h"
#include "support/fd_read.h"
#include "support/loopback_server.h"
#include "support/pty_pair.h"
#include "support/wait.h"

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<unsigned char>;
using pv::LinkTarget;
using pv::OpenFailure;
using pv::SessionEngine;

LinkTarget SerialTarget(const std::string& path) {
    return pv::SerialTarget{path, "115200,n,8,1"};
}

LinkTarget NetTarget(const std::string& address, const std::string& port) {
    return pv::NetTarget{address, port};
}

QByteArray Joined(const QSignalSpy& spy) {
    QByteArray all;
    for (const QList<QVariant>& args : spy) {
        all += args.at(0).toByteArray();
    }
    return all;
}

// A serial port opens before Open returns; what arrives is shown, handed on and counted, and
// what is written reaches the device, counted too.
TEST(SessionEngine, SerialOpensReceivesWritesAndCounts) {
    pvtest::PtyPair pty;
    SessionEngine e;
    QSignalSpy opened(&e, &SessionEngine::opened);
    QSignalSpy received(&e, &SessionEngine::received);
    e.Open(SerialTarget(pty.SlavePath()));
    ASSERT_EQ(opened.count(), 1);
    ASSERT_TRUE(e.IsOpen());
    EXPECT_FALSE(e.IsOpening());
    EXPECT_TRUE(e.Gate()->IsOn());

    pty.Write("AB\rCD");
    PV_TRY_VERIFY(e.BytesReceived() == 5);
    EXPECT_EQ(Joined(received), QByteArray("AB\rCD"));
    EXPECT_EQ(e.Recv().Lines(pv::ReceiveModel::Hex).Text(), QStringLiteral("41 42 \n43 44 "));

    const uint8_t frame[] = {0x01, 'P', '\r'};
    e.Write(frame, sizeof frame);
    EXPECT_EQ(pty.ReadExactly(3), (Bytes{0x01, 'P', '\r'}));
    EXPECT_EQ(e.BytesSent(), 3u);

    // A character left unfinished when the link closes shows as a mark.
    e.Recv().SetTextEncoding(pv::TextEncoding::Utf8);
    pty.Write("\xE4");
    PV_TRY_VERIFY(e.BytesReceived() == 6);
    EXPECT_EQ(e.Recv().Lines(pv::ReceiveModel::Text).Text(), QStringLiteral("AB\nCD"));
    e.Close();
    EXPECT_EQ(e.Recv().Lines(pv::ReceiveModel::Text).Text(), QStringLiteral("AB\nCD\uFFFD"));
    EXPECT_FALSE(e.IsOpen());
    EXPECT_FALSE(e.Gate()->IsOn());
    // Nothing is sent or counted once closed.
    e.Write(frame, sizeof frame);
    EXPECT_EQ(e.BytesSent(), 3u);
}

// A failed open says why, before Open returns, and leaves nothing open.
TEST(SessionEngine, FailuresSayWhy) {
    SessionEngine e;
    QSignalSpy failed(&e, &SessionEngine::openFailed);
    e.Open(SerialTarget("/dev/portvane-no-such-port"));
    ASSERT_EQ(failed.count(), 1);
    EXPECT_EQ(e.LastOpenFailure().kind, OpenFailure::Kind::NoDevice);
    e.Open(NetTarget("abc", "1"));
    ASSERT_EQ(failed.count(), 2);
    EXPECT_EQ(e.LastOpenFailure().kind, OpenFailure::Kind::BadAddress);
    e.Open(NetTarget("127.0.0.1", std::to_string(pvtest::RefusingPort())));
    PV_TRY_VERIFY(failed.count() == 3);
    EXPECT_EQ(e.LastOpenFailure().kind, OpenFailure::Kind::Refused);
    EXPECT_FALSE(e.IsOpen());
    EXPECT_FALSE(e.IsOpening());
}

// A connect to a peer that does not answer runs on the event loop: other events go on
// meanwhile, a cancel ends it with no descriptor left behind, and the bound fails it.
TEST(SessionEngine, ConnectNeverBlocksAndCanBeCancelled) {
    pvtest::SilentListener silent;
    SessionEngine e;
    QSignalSpy opened(&e, &SessionEngine::opened);
    QSignalSpy failed(&e, &SessionEngine::openFailed);
    const int before = pvtest::OpenDescriptorCount();

    e.Open(NetTarget("127.0.0.1", silent.PortText()));
    ASSERT_TRUE(e.IsOpening());
    bool fired = false;
    QTimer::singleShot(20, [&] { fired = true; });
    PV_TRY_VERIFY(fired);
    EXPECT_TRUE(e.IsOpening());
    e.CancelOpen();
    EXPECT_FALSE(e.IsOpening());
    EXPECT_FALSE(e.IsOpen());
    EXPECT_EQ(pvtest::OpenDescriptorCount(), before);

    e.SetLinkMaker(pvtest::Tuned<pv::NetLink>([](pv::NetLink& l) { l.SetConnectTimeout(300ms); }));
    e.Open(NetTarget("127.0.0.1", silent.PortText()));
    PV_TRY_VERIFY(failed.count() == 1);
    EXPECT_EQ(e.LastOpenFailure().kind, OpenFailure::Kind::NoAnswer);
    EXPECT_EQ(e.LastOpenFailure().waitedMs, 300);
    EXPECT_EQ(opened.count(), 0);
    EXPECT_EQ(pvtest::OpenDescriptorCount(), before);
}

// A connect that completes late opens the link; a peer that closes then hangs it up.
TEST(SessionEngine, LateConnectOpensAndAClosingPeerHangsUp) {
    pvtest::SilentListener slow;
    SessionEngine e;
    QSignalSpy opened(&e, &SessionEngine::opened);
    QSignalSpy hungUp(&e, &SessionEngine::hungUp);
    e.Open(NetTarget("127.0.0.1", slow.PortText()));
    ASSERT_TRUE(e.IsOpening());
    slow.Answer();
    PV_TRY_VERIFY_T(opened.count() == 1, 20000);
    EXPECT_TRUE(e.IsOpen());
    EXPECT_FALSE(e.IsOpening());
    e.Close();

    pvtest::LoopbackServer server;
    e.Open(NetTarget("127.0.0.1", server.PortText()));
    PV_TRY_VERIFY(opened.count() == 2);
    ASSERT_TRUE(server.Accept());
    e.Recv().SetTextEncoding(pv::TextEncoding::Utf8);
    ASSERT_TRUE(server.Send("hi\xE4\xB8"));
    server.CloseClient();
    PV_TRY_VERIFY(hungUp.count() == 1);
    EXPECT_EQ(e.BytesReceived(), 4u);
    // Nothing more can come to finish the character: its bytes show as marks.
    EXPECT_EQ(e.Recv().Lines(pv::ReceiveModel::Text).Text(), QStringLiteral("hi\uFFFD\uFFFD"));
    EXPECT_FALSE(e.Gate()->IsOn());
    EXPECT_TRUE(e.IsOpen());  // until its owner closes it
}

}  // namespace
