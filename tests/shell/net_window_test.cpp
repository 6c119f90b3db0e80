#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <future>
#include <iostream>

#include "links/net_link.h"
#include "shell/line_panel.h"
#include "shell/recv_view.h"
#include "shell/tfrmmodule.h"
#include "shown.h"
#include "support/fd_read.h"
#include "support/loopback_server.h"
#include "support/memory.h"
#include "support/modal_box.h"
#include "support/wait.h"
#include "window_fixture.h"

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<unsigned char>;
using pv::TfrmModule;

// A socket holding 127.0.0.1:`port` without listening, so a connect there is refused for
// certain; -1 when someone else has the port.
int HoldPort(uint16_t port, bool listening = false) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        (listening && ::listen(fd, 1) != 0)) {
        if (fd >= 0) {
            ::close(fd);
        }
        return -1;
    }
    return fd;
}

// True when the peer of `fd` closed its end (an orderly EOF) within `timeout`.
bool SeesEof(int fd, std::chrono::milliseconds timeout) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(timeout.count())) <= 0) {
        return false;
    }
    char c;
    return ::recv(fd, &c, 1, MSG_DONTWAIT) == 0;
}

int ShownChars(pv::RecvView* view) {
    return static_cast<int>(pvtest::Shown(view).remove('\n').size());
}

class NetWindow : public pvtest::WindowTest {
  protected:
    // A successful open saves the target; each test keeps its settings to itself so the next
    // window (here or in another suite) does not start on a loopback port from this one.
    void SetUp() override {
        Start();
        w->pcPort->setCurrentWidget(w->tsNet);
    }
    void Target(const QString& ip, const QString& port) {
        w->edIP->setText(ip);
        w->edPort->setText(port);
    }
    // Opens on the loopback server as a user would and has the server take the connection.
    void OpenOn(pvtest::LoopbackServer& server) {
        Target(QStringLiteral("127.0.0.1"), QString::fromStdString(server.PortText()));
        QTest::mouseClick(w->btnOpen, Qt::LeftButton);
        // The connect ends on the event loop, not inside the click.
        PV_TRY_VERIFY(w->OpenTag() == 1);
        ASSERT_TRUE(pvtest::LinkOpen(w->Session));
        ASSERT_TRUE(server.Accept());
    }
    pvtest::BoxSeen ClickOpenExpectingBox() {
        return pvtest::CloseNextBox([&] { QTest::mouseClick(w->btnOpen, Qt::LeftButton); });
    }
    void ExpectClosedLook(const std::string& what) {
        EXPECT_EQ(w->OpenTag(), 0) << what;
        EXPECT_FALSE(w->Session.IsOpen()) << what;
        EXPECT_FALSE(pvtest::LinkOpen(w->Session)) << what;
        EXPECT_EQ(w->btnOpen->text(), "Open Communication Port") << what;
        EXPECT_TRUE(w->pcPort->isEnabled()) << what;
        EXPECT_EQ(w->pcPort->currentWidget(), w->tsNet) << what;
        EXPECT_FALSE(w->PortPoll->IsOn()) << what;
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << what;
        EXPECT_NE(w->cursor().shape(), Qt::WaitCursor) << what;
    }
};

TEST_F(NetWindow, OpenShowsSendsTypesAndCloses) {
    pvtest::LoopbackServer server;
    OpenOn(server);
    EXPECT_EQ(w->btnOpen->text(), "Close Communication Port");
    EXPECT_FALSE(w->pcPort->isEnabled());
    // A TCP link carries no line control: flow control waits for the next serial open.
    EXPECT_FALSE(w->linePanel->flowMenu->isEnabled());

    ASSERT_TRUE(server.Send("AB\r"));
    PV_TRY_VERIFY(pvtest::Shown(w->moRecvHex) == "41 42 \n");
    EXPECT_EQ(pvtest::Shown(w->moRecv), "AB\n");

    QTest::mouseClick(w->btnSendHex, Qt::LeftButton);
    EXPECT_EQ(server.ReadExactly(3), (Bytes{0x42, 0x31, 0x0D}));
    QTest::mouseClick(w->btnSend, Qt::LeftButton);
    EXPECT_EQ(server.ReadExactly(2), (Bytes{0x41, 0x0D}));
    QTest::keyClick(w->moRecv, Qt::Key_Z);
    QTest::keyClick(w->moRecv, Qt::Key_Return);
    EXPECT_EQ(server.ReadExactly(2), (Bytes{'z', 0x0D}));
    EXPECT_EQ(w->OpenTag(), 1);  // Enter in the view went to the peer, not to Open

    QTest::mouseClick(w->btnOpen, Qt::LeftButton);
    EXPECT_EQ(w->OpenTag(), 0);
    EXPECT_FALSE(pvtest::LinkOpen(w->Session));
    EXPECT_TRUE(SeesEof(server.ClientFd(), 5000ms));
    EXPECT_EQ(w->btnOpen->text(), "Open Communication Port");
    EXPECT_TRUE(w->linePanel->flowMenu->isEnabled());
}

// Unreadable addresses and ports fail before any connect; a port nobody listens on is
// refused. Either way the box comes at once: with the connect bound at an hour, a refusal that
// waited for it would hang here until the test runner's timeout.
TEST_F(NetWindow, BadTargetsGiveTheBoxAndChangeNothing) {
    const QString refusing = QString::number(pvtest::RefusingPort());
    const QString badPort = QStringLiteral("\"%1\" is not a TCP port.\n");
    struct Case {
        const char* ip;
        QString port;
        QString detail;  // the start of the reason, when the case is about the text
    } cases[] = {
        {"", refusing, "\"\" is not an IPv4 address."},
        {"abc", refusing, "\"abc\" is not an IPv4 address."},
        {"999.1.1.1", refusing, "\"999.1.1.1\" is not an IPv4 address."},
        {"127.0.0.1", refusing, {}},
        {"127.0.0.1", "", badPort.arg("")},
        {"127.0.0.1", "0", badPort.arg("0")},
        {"127.0.0.1", "abc", badPort.arg("abc")},
        {"127.0.0.1", "5003abc", badPort.arg("5003abc")},
        {"127.0.0.1", "-1", badPort.arg("-1")},
        {"127.0.0.1", "70000", badPort.arg("70000")},
        {"127.0.0.1", "65536", badPort.arg("65536")},
    };
    w->Session.SetLinkMaker(pvtest::Tuned<pv::NetLink>(
        [](pv::NetLink& l) { l.SetConnectTimeout(std::chrono::hours(1)); }));
    for (const Case& c : cases) {
        const std::string what = std::string(c.ip) + ":" + c.port.toStdString();
        Target(QString::fromLatin1(c.ip), c.port);
        pvtest::BoxSeen box = ClickOpenExpectingBox();
        EXPECT_TRUE(box.shown) << what;
        EXPECT_EQ(box.title, "Error message") << what;
        EXPECT_EQ(box.text, "Open communication port error!") << what;
        EXPECT_TRUE(box.detail.startsWith(c.detail)) << what << ": " << box.detail.toStdString();
        ExpectClosedLook(what);
        EXPECT_EQ(w->edIP->text(), QString::fromLatin1(c.ip)) << what;
        EXPECT_EQ(w->edPort->text(), c.port) << what;
    }
}

// A port past 65535 is refused as typed, not cut to its low 16 bits (70000 would be 4464).
TEST_F(NetWindow, PortIsNotCutTo16Bits) {
    const int listener = HoldPort(4464, true);
    if (listener < 0) {
        GTEST_SKIP() << "127.0.0.1:4464 is in use";
    }
    Target(QStringLiteral("127.0.0.1"), QStringLiteral("70000"));
    EXPECT_TRUE(ClickOpenExpectingBox().shown);
    EXPECT_EQ(w->OpenTag(), 0);
    pollfd p{listener, POLLIN, 0};
    EXPECT_EQ(::poll(&p, 1, 0), 0);  // no connection waits to be accepted
    ::close(listener);
}

TEST_F(NetWindow, PeerThatNeverAnswersGivesTheBoxAndLeaksNothing) {
    // A first failed open, so whatever the box sets up once is not counted.
    Target(QStringLiteral("999.1.1.1"), QStringLiteral("1"));
    ASSERT_TRUE(ClickOpenExpectingBox().shown);

    pvtest::SilentListener silent;
    w->Session.SetLinkMaker(
        pvtest::Tuned<pv::NetLink>([](pv::NetLink& l) { l.SetConnectTimeout(300ms); }));
    Target(QStringLiteral("127.0.0.1"), QString::fromStdString(silent.PortText()));
    const int before = pvtest::OpenDescriptorCount();
    pvtest::BoxSeen box = ClickOpenExpectingBox();
    EXPECT_TRUE(box.shown);
    EXPECT_EQ(box.text, "Open communication port error!");
    EXPECT_EQ(pvtest::OpenDescriptorCount(), before);
    ExpectClosedLook("silent peer");
}

// A peer that goes away leaves the window open and quiet until the user closes it: what it
// sent before is shown, and the poll stops, since nothing more can come. Sends to it neither
// show anything nor kill the process, which keeps the default SIGPIPE action.
TEST_F(NetWindow, PeerGoneKeepsTheWindowOpenAndQuiet) {
    struct sigaction action {};
    ASSERT_EQ(::sigaction(SIGPIPE, nullptr, &action), 0);
    ASSERT_EQ(action.sa_handler, SIG_DFL);

    for (bool reset : {false, true}) {
        SCOPED_TRACE(reset ? "peer resets" : "peer closes");
        pvtest::LoopbackServer server;
        OpenOn(server);
        if (reset) {
            server.ResetClient();
        } else {
            ASSERT_TRUE(server.Send("bye\r"));
            server.CloseClient();
        }

        PV_TRY_VERIFY(!w->PortPoll->IsOn());
        QSignalSpy ticks(w->PortPoll, &pv::PollGate::tick);
        // The first send after a close is answered with a reset; the ones after it meet a
        // dead socket, where a plain send would raise SIGPIPE.
        QTest::mouseClick(w->btnSend, Qt::LeftButton);
        pollfd p{pvtest::LinkFd(w->Session), POLLOUT, 0};
        PV_TRY_VERIFY(::poll(&p, 1, 0) == 1 && (p.revents & (POLLHUP | POLLERR)));
        QTest::mouseClick(w->btnSend, Qt::LeftButton);
        QTest::mouseClick(w->btnSendHex, Qt::LeftButton);
        QTest::keyClick(w->moRecv, Qt::Key_X);

        EXPECT_FALSE(ticks.wait(50));
        EXPECT_EQ(ticks.count(), 0);
        EXPECT_EQ(w->OpenTag(), 1);
        EXPECT_TRUE(w->Session.IsOpen());
        EXPECT_EQ(w->btnOpen->text(), "Close Communication Port");
        EXPECT_TRUE(pvtest::LinkOpen(w->Session));
        // The views keep their text across a close: the reset added nothing to the "bye".
        EXPECT_EQ(pvtest::Shown(w->moRecv), "bye\n");
        EXPECT_EQ(pvtest::Shown(w->moRecvHex), "62 79 65 \n");

        QTest::mouseClick(w->btnOpen, Qt::LeftButton);
        EXPECT_EQ(w->OpenTag(), 0);
        EXPECT_FALSE(pvtest::LinkOpen(w->Session));
    }
}

// A peer sending as fast as it can: the window keeps taking 1 KiB a tick and stays
// responsive; what it has not taken waits in the kernel (and, through flow control, in the
// sender) rather than in our memory.
TEST_F(NetWindow, FloodLeavesTheWindowResponsiveAndMemoryFlat) {
    constexpr size_t kFlood = 50u * 1024 * 1024;
    pvtest::LoopbackServer server;
    OpenOn(server);
    const int ours = pvtest::LinkFd(w->Session);
    const int peer = server.ClientFd();
    const long rssBefore = pvtest::RssKiB();

    std::atomic<size_t> sent{0};
    std::atomic<bool> stop{false};
    // Ends when everything went out, the window closed the connection (false), or after a
    // bound.
    auto flood = std::async(std::launch::async, [&] {
        std::vector<char> chunk(64 * 1024);
        for (size_t i = 0; i < chunk.size(); ++i) {
            chunk[i] = static_cast<char>('A' + i % 26);
        }
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (sent < kFlood && !stop && std::chrono::steady_clock::now() < deadline) {
            pollfd p{peer, POLLOUT, 0};
            if (::poll(&p, 1, 20) <= 0) {
                continue;
            }
            ssize_t n = ::send(peer, chunk.data(), std::min(chunk.size(), kFlood - sent),
                               MSG_DONTWAIT | MSG_NOSIGNAL);
            if (n > 0) {
                sent += static_cast<size_t>(n);
            } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
                return false;
            }
        }
        return true;
    });
    struct StopFlood {
        std::atomic<bool>& stop;
        ~StopFlood() { stop = true; }
    } stopOnExit{stop};

    // What the window has taken so far: all that was sent, less what is still queued.
    auto taken = [&] {
        int outgoing = 0;
        ::ioctl(peer, TIOCOUTQ, &outgoing);
        return static_cast<long>(sent) - outgoing - pvtest::BytesWaiting(ours);
    };
    // 128 KiB is well past the point where both views trim on every tick.
    bool fired = false;
    QTimer::singleShot(10, [&] { fired = true; });
    PV_TRY_VERIFY_T(taken() >= 128 * 1024, 60000);
    EXPECT_TRUE(fired);
    EXPECT_GT(pvtest::BytesWaiting(ours), 0);  // a backlog the window has not read
    EXPECT_LT(sent, kFlood);                   // and the flood is still going on
    EXPECT_GT(ShownChars(w->moRecvHex), 0);

    const long rssDuring = pvtest::RssKiB();
    if (pvtest::kRssMeaningful) {
        EXPECT_LT(rssDuring - rssBefore, 4 * 1024) << rssBefore << " kB -> " << rssDuring << " kB";
    }

    QTest::mouseClick(w->btnOpen, Qt::LeftButton);
    EXPECT_EQ(w->OpenTag(), 0);
    EXPECT_FALSE(pvtest::LinkOpen(w->Session));
    // Closing with unread data resets the connection, which ends the flood.
    ASSERT_EQ(flood.wait_for(10s), std::future_status::ready);
    EXPECT_FALSE(flood.get());  // it ended on the reset, not on its bound
}

// One tick takes at most 1024 bytes; the rest waits for the next ticks.
TEST_F(NetWindow, ATickShowsAtMost1024Bytes) {
    pvtest::LoopbackServer server;
    OpenOn(server);
    ASSERT_TRUE(QObject::disconnect(w->PortPoll, &pv::PollGate::tick, &w->Session,
                                    &pv::SessionEngine::Tick));
    std::string block(3000, ' ');
    for (size_t i = 0; i < block.size(); ++i) {
        block[i] = static_cast<char>('A' + i % 26);
    }
    ASSERT_TRUE(server.Send(block));
    const int fd = pvtest::LinkFd(w->Session);
    PV_TRY_VERIFY(pvtest::BytesWaiting(fd) == 3000);

    for (int expected : {1024, 2048, 3000}) {
        w->tmrPortTimer();
        EXPECT_EQ(ShownChars(w->moRecv), expected);
        EXPECT_EQ(ShownChars(w->moRecvHex), expected * 3);
        EXPECT_EQ(pvtest::BytesWaiting(fd), 3000 - expected);
    }
    EXPECT_EQ(pvtest::Shown(w->moRecv).remove('\n').toStdString(), block);
}

}  // namespace
