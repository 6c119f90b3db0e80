#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <termios.h>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "links/modem_control.h"
#include "links/serial_link.h"
#include "session/session_engine.h"
#include "support/engine_link.h"
#include "support/fake_modem.h"
#include "support/loopback_server.h"
#include "support/pty_pair.h"
#include "support/socat_pty.h"
#include "support/wait.h"

namespace {

using namespace std::chrono_literals;
using pv::SessionEngine;
namespace modem = pv::modem;
using pvtest::FakeModem;

pv::SerialTarget SerialTarget(const std::string& path,
                              const std::string& settings = "115200,n,8,1") {
    return pv::SerialTarget{path, settings};
}

// The lines as found at open, each input line followed as it moves, DTR and RTS set and the
// break held and ended; closing ends the watch.
TEST(LineControl, ModemLinesFollowTheDeviceAndOutputsReachIt) {
    pvtest::PtyPair pty;
    FakeModem fake;
    SessionEngine e;
    e.SetLinkMaker(
        pvtest::Tuned<pv::SerialLink>([&fake](pv::SerialLink& l) { l.SetModemControl(&fake); }));
    QSignalSpy lines(&e, &SessionEngine::modemLinesChanged);
    e.Open(SerialTarget(pty.SlavePath()));
    ASSERT_TRUE(e.IsOpen());
    ASSERT_TRUE(e.HasModemLines());
    EXPECT_EQ(e.ModemBits(), modem::kDtr | modem::kRts | modem::kDsr);

    for (int line : {modem::kCts, modem::kDcd, modem::kRi, modem::kDsr}) {
        const bool on = !(e.ModemBits() & line);
        PV_TRY_VERIFY(fake.Waits() > 0);
        fake.Move(line, on);
        PV_TRY_VERIFY(((e.ModemBits() & line) != 0) == on);
    }

    EXPECT_TRUE(e.SetOutputLine(modem::kDtr, false));
    EXPECT_TRUE(e.SetOutputLine(modem::kRts, false));
    EXPECT_EQ(fake.Sets(),
              (std::vector<std::pair<int, bool>>{{modem::kDtr, false}, {modem::kRts, false}}));
    EXPECT_EQ(e.ModemBits() & (modem::kDtr | modem::kRts), 0);

    ASSERT_TRUE(e.SendBreak());
    EXPECT_TRUE(e.IsBreaking());
    EXPECT_FALSE(e.SendBreak());  // one at a time
    EXPECT_EQ(fake.Breaks(), std::vector<bool>{true});
    PV_TRY_VERIFY(!e.IsBreaking());
    EXPECT_EQ(fake.Breaks(), (std::vector<bool>{true, false}));

    e.Close();
    EXPECT_FALSE(e.HasModemLines());
    EXPECT_EQ(lines.last().at(0).toInt(), -1);
}

// A pty has no modem lines: nothing to follow, nothing to set, no break.
TEST(LineControl, PtyHasNoModemLines) {
    pvtest::PtyPair pty;
    SessionEngine e;
    e.Open(SerialTarget(pty.SlavePath()));
    ASSERT_TRUE(e.IsOpen());
    EXPECT_FALSE(e.HasModemLines());
    EXPECT_FALSE(e.SetOutputLine(modem::kDtr, false));
    EXPECT_FALSE(e.SendBreak());
}

// The flow control of the target is set on the port at open.
TEST(LineControl, FlowControlIsAppliedAtOpen) {
    const struct {
        pv::FlowControl flow;
        bool rtsCts;
        bool xonXoff;
    } cases[] = {{pv::FlowControl::None, false, false},
                 {pv::FlowControl::RtsCts, true, false},
                 {pv::FlowControl::XonXoff, false, true}};
    for (const auto& c : cases) {
        pvtest::PtyPair pty;
        SessionEngine e;
        pv::SerialTarget t = SerialTarget(pty.SlavePath());
        t.flow = c.flow;
        e.Open(t);
        ASSERT_TRUE(e.IsOpen());
        ASSERT_NE(e.Lines(), nullptr);
        EXPECT_EQ(e.Lines()->Flow(), c.flow);
        termios tio{};
        ASSERT_EQ(tcgetattr(pty.SlaveFd(), &tio), 0);
        EXPECT_EQ((tio.c_cflag & CRTSCTS) != 0, c.rtsCts) << static_cast<int>(c.flow);
        EXPECT_EQ((tio.c_iflag & IXON) != 0, c.xonXoff) << static_cast<int>(c.flow);
        EXPECT_EQ((tio.c_iflag & IXOFF) != 0, c.xonXoff) << static_cast<int>(c.flow);
    }
}

// Counters are exact after a megabyte in and a set of sends out, and reset at the next open.
TEST(LineControl, CountersAreExact) {
    pvtest::PtyPair pty;
    SessionEngine e;
    e.Open(SerialTarget(pty.SlavePath()));
    std::vector<unsigned char> mb(1 << 20);
    for (size_t i = 0; i < mb.size(); ++i) {
        mb[i] = static_cast<unsigned char>(i * 7);
    }
    {
        pvtest::BackgroundWrite writer(pty, mb);
        PV_TRY_VERIFY_T(e.BytesReceived() == mb.size(), 60000);
        ASSERT_TRUE(writer.Join());
    }
    size_t sent = 0;
    for (size_t n : {1u, 3u, 100u, 1000u}) {
        std::vector<uint8_t> block(n, 'x');
        e.Write(block.data(), n);
        sent += n;
        pty.ReadExactly(n);
    }
    EXPECT_EQ(e.BytesReceived(), mb.size());
    EXPECT_EQ(e.BytesSent(), sent);
    e.ResetByteCounts();
    EXPECT_EQ(e.BytesReceived(), 0u);
    pty.Write("abc");
    PV_TRY_VERIFY(e.BytesReceived() == 3);
    e.Open(SerialTarget(pty.SlavePath()));
    EXPECT_EQ(e.BytesReceived(), 0u);
    EXPECT_EQ(e.BytesSent(), 0u);
}

QString ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
}

QString WithoutStamps(QString text) {
    return text.replace(
        QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} "),
                           QRegularExpression::MultilineOption),
        QString());
}

// The device goes away and comes back under the same path: it is released at once, opened
// again with the same line settings, the counters carry on and the log spans the gap.
TEST(LineControl, ReconnectsWhenTheDeviceReturns) {
    for (pv::LogFormat format : {pv::LogFormat::Transcript, pv::LogFormat::Raw}) {
        QTemporaryDir dir;
        pvtest::SocatPty device(dir.path().toStdString());
        ASSERT_TRUE(device.Start());
        SessionEngine e;
        e.SetAutoReconnect(true);
        QSignalSpy lost(&e, &SessionEngine::reconnecting);
        QSignalSpy back(&e, &SessionEngine::reconnected);
        QSignalSpy opened(&e, &SessionEngine::opened);
        const QString logPath = dir.filePath(QStringLiteral("log"));
        int error = 0;
        ASSERT_TRUE(e.Log().Start(logPath, format, &error));
        e.Open(SerialTarget(device.DevicePath(), "9600,n,8,2"));
        ASSERT_TRUE(e.IsOpen());

        device.Write("AB");
        PV_TRY_VERIFY(e.BytesReceived() == 2);
        device.Stop();
        PV_TRY_VERIFY(lost.count() == 1);
        EXPECT_TRUE(e.IsReconnecting());
        EXPECT_TRUE(e.IsOpen());
        EXPECT_FALSE(pvtest::LinkOpen(e));  // released at once
        EXPECT_EQ(pvtest::LinkFd(e), -1);

        ASSERT_TRUE(device.Start());
        PV_TRY_VERIFY(back.count() == 1);
        EXPECT_FALSE(e.IsReconnecting());
        EXPECT_EQ(opened.count(), 1);  // a return, not a new open
        termios t{};
        ASSERT_EQ(tcgetattr(pvtest::LinkFd(e), &t), 0);
        EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B9600));
        EXPECT_TRUE(t.c_cflag & CSTOPB);

        device.Write("CD");
        PV_TRY_VERIFY(e.BytesReceived() == 4);
        const uint8_t out[] = {'Z'};
        e.Write(out, 1);
        EXPECT_EQ(device.Read(1), "Z");
        EXPECT_EQ(e.BytesSent(), 1u);
        ASSERT_EQ(e.Log().Stop(), 0);
        if (format == pv::LogFormat::Raw) {
            EXPECT_EQ(ReadAll(logPath), QStringLiteral("ABCD"));
        } else {
            EXPECT_EQ(WithoutStamps(ReadAll(logPath)),
                      QStringLiteral("RX 41 42\n-- link lost\n-- link back\nRX 43 44\nTX 5A\n"));
        }
        e.Close();
    }
}

// Closing while waiting ends the attempts; with reconnecting off, a lost device leaves the
// link as it is (hung up, still held) until closed. The log notes the loss once either way.
TEST(LineControl, CloseStopsWaitingAndOffKeepsTodaysBehaviour) {
    QTemporaryDir dir;
    pvtest::SocatPty device(dir.path().toStdString());
    ASSERT_TRUE(device.Start());
    SessionEngine e;
    QSignalSpy hung(&e, &SessionEngine::hungUp);
    QSignalSpy lost(&e, &SessionEngine::reconnecting);
    const QString logPath = dir.filePath(QStringLiteral("log"));
    int error = 0;
    ASSERT_TRUE(e.Log().Start(logPath, pv::LogFormat::Transcript, &error));
    e.Open(SerialTarget(device.DevicePath()));
    device.Write("AB");
    PV_TRY_VERIFY(e.BytesReceived() == 2);
    device.Stop();
    PV_TRY_VERIFY(hung.count() == 1);
    EXPECT_TRUE(pvtest::LinkOpen(e));
    EXPECT_EQ(lost.count(), 0);

    // Turned on afterwards, it lets go and waits; Close ends the wait.
    e.SetAutoReconnect(true);
    EXPECT_TRUE(e.IsReconnecting());
    EXPECT_FALSE(pvtest::LinkOpen(e));
    e.Close();
    ASSERT_EQ(e.Log().Stop(), 0);
    EXPECT_EQ(WithoutStamps(ReadAll(logPath)), QStringLiteral("RX 41 42\n-- link lost\n"));
    EXPECT_FALSE(e.IsReconnecting());
    QSignalSpy back(&e, &SessionEngine::reconnected);
    ASSERT_TRUE(device.Start());
    EXPECT_FALSE(back.wait(3 * SessionEngine::kRetryIntervalMs));
    EXPECT_FALSE(pvtest::LinkOpen(e));
}

// The peer closes a TCP link: the engine connects again to the same address.
TEST(LineControl, TcpReconnectsToTheSameAddress) {
    pvtest::LoopbackServer server;
    SessionEngine e;
    e.SetAutoReconnect(true);
    QSignalSpy opened(&e, &SessionEngine::opened);
    QSignalSpy lost(&e, &SessionEngine::reconnecting);
    QSignalSpy back(&e, &SessionEngine::reconnected);
    e.Open(pv::NetTarget{"127.0.0.1", server.PortText()});
    PV_TRY_VERIFY(opened.count() == 1);
    ASSERT_TRUE(server.Accept());
    ASSERT_TRUE(server.Send("hi"));
    PV_TRY_VERIFY(e.BytesReceived() == 2);
    server.CloseClient();
    PV_TRY_VERIFY(lost.count() == 1);
    // The listener's queue takes the connect; it is accepted once the engine has it.
    PV_TRY_VERIFY(back.count() == 1);
    ASSERT_TRUE(server.Accept());
    ASSERT_TRUE(server.Send("yo"));
    PV_TRY_VERIFY(e.BytesReceived() == 4);
    EXPECT_FALSE(e.HasModemLines());
}

// A peer that closes with reconnecting off: the log says so after the last bytes.
TEST(LineControl, TcpPeerThatClosesIsNotedInTheLog) {
    QTemporaryDir dir;
    pvtest::LoopbackServer server;
    SessionEngine e;
    QSignalSpy opened(&e, &SessionEngine::opened);
    QSignalSpy hung(&e, &SessionEngine::hungUp);
    const QString logPath = dir.filePath(QStringLiteral("log"));
    int error = 0;
    ASSERT_TRUE(e.Log().Start(logPath, pv::LogFormat::Transcript, &error));
    e.Open(pv::NetTarget{"127.0.0.1", server.PortText()});
    PV_TRY_VERIFY(opened.count() == 1);
    ASSERT_TRUE(server.Accept());
    ASSERT_TRUE(server.Send("hi"));
    server.CloseClient();
    PV_TRY_VERIFY(hung.count() == 1);
    e.Close();
    ASSERT_EQ(e.Log().Stop(), 0);
    EXPECT_EQ(WithoutStamps(ReadAll(logPath)), QStringLiteral("RX 68 69\n-- link lost\n"));
}

}  // namespace
