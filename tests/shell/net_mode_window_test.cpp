/*
 * Tests the network mode menu (TCP client, TCP server and UDP) and how the window stores, shows
 * and opens each mode. NetModeWindow puts the window on the network tab with a loopback address.
 * Its Open sets the port, clicks btnOpen and waits until OpenTag reads 1. Free ports are found by
 * binding a loopback socket and closing it before the window uses the port. Stored() is read to
 * check the keys the window saved.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "shell/line_panel.h"
#include "shell/net_mode_menu.h"
#include "shell/tfrmmodule.h"
#include "shown.h"
#include "support/loopback_server.h"
#include "support/modal_box.h"
#include "support/wait.h"
#include "window_fixture.h"

namespace {

using pv::TfrmModule;

class NetModeWindow : public pvtest::WindowTest {
  protected:
    void SetUp() override {
        Start();
        w->pcPort->setCurrentWidget(w->tsNet);
        w->edIP->setText(QStringLiteral("127.0.0.1"));
    }
    void Open(uint16_t port) {
        w->edPort->setText(QString::number(port));
        QTest::mouseClick(w->btnOpen, Qt::LeftButton);
        // The open finishes on the event loop, not inside the click, so the tag is waited for.
        PV_TRY_VERIFY(w->OpenTag() == 1);
    }
};

// The TCP client stays the default; the mode chosen is the window's, kept under its own key,
// and the fields' tips follow it. The settings' TYPE still says only "network".
TEST_F(NetModeWindow, ModeIsStoredAndTheFieldsSayWhatTheyMean) {
    EXPECT_EQ(w->netMode->Mode(), pv::kNetLink);
    EXPECT_TRUE(w->netMode->tcpClient->isChecked());
    const QString clientTip = w->edIP->toolTip();
    w->netMode->tcpServer->trigger();
    EXPECT_EQ(w->netMode->Mode(), pv::kServerLink);
    EXPECT_NE(w->edIP->toolTip(), clientTip);
    EXPECT_EQ(w->edIP->statusTip(), w->edIP->toolTip());
    // The mode is saved under NetMode, while TYPE still holds kNetLink after an open.
    EXPECT_EQ(Stored().value(QStringLiteral("NetMode")).toString(), QStringLiteral("TcpServer"));

    // BindLoopback fills `port` with a free one; the socket is closed at once so the window can
    // take the port.
    uint16_t port = 0;
    ::close(pvtest::BindLoopback(port, SOCK_STREAM));
    Open(port);
    EXPECT_EQ(Stored().value(QStringLiteral("TYPE")).toInt(), pv::kNetLink);
    EXPECT_EQ(w->PortType(), pv::kNetLink);
    QTest::mouseClick(w->btnOpen, Qt::LeftButton);

    // Start builds a new window from the stored settings, which comes back in server mode on the
    // network tab.
    Start();
    EXPECT_EQ(w->netMode->Mode(), pv::kServerLink);
    EXPECT_EQ(w->pcPort->currentWidget(), w->tsNet);
}

// Listening: the status bar counts the clients, and a client's bytes are shown.
TEST_F(NetModeWindow, ServerShowsItsClients) {
    w->netMode->tcpServer->trigger();
    uint16_t port = 0;
    ::close(pvtest::BindLoopback(port, SOCK_STREAM));
    Open(port);
    const QString listening = QStringLiteral("listening on 127.0.0.1:%1, clients: ").arg(port);
    // The count starts at 0, reads 1 while the client is connected, and goes back to 0 once the
    // client closes.
    EXPECT_EQ(w->linePanel->linkLabel->text(), listening + u'0');

    uint16_t clientPort = 0;
    const int client = pvtest::BindLoopback(clientPort, SOCK_STREAM);
    ASSERT_TRUE(pvtest::ConnectLoopback(client, port));
    ASSERT_EQ(::send(client, "hi\r", 3, 0), 3);
    PV_TRY_VERIFY(pvtest::Shown(w->moRecv) == "hi\n");
    EXPECT_EQ(w->linePanel->linkLabel->text(), listening + u'1');
    ::close(client);
    PV_TRY_VERIFY(w->linePanel->linkLabel->text() == listening + u'0');
}

// A port another socket listens on fails the open, and the box says so.
TEST_F(NetModeWindow, PortInUseSaysSo) {
    w->netMode->tcpServer->trigger();
    uint16_t port = 0;
    const int holder = pvtest::BindLoopback(port, SOCK_STREAM);
    // Because `holder` is already listening on the port, the window's own listen fails.
    ASSERT_EQ(::listen(holder, 1), 0);
    w->edPort->setText(QString::number(port));
    const pvtest::BoxSeen box =
        pvtest::CloseNextBox([&] { QTest::mouseClick(w->btnOpen, Qt::LeftButton); });
    ASSERT_TRUE(box.shown);
    EXPECT_TRUE(box.detail.startsWith(QStringLiteral("127.0.0.1:%1 is in use").arg(port)))
        << box.detail.toStdString();
    EXPECT_EQ(w->OpenTag(), 0);
    ::close(holder);
}

// UDP from the local port set in the dialog, shown on the status bar and kept.
TEST_F(NetModeWindow, UdpSendsFromTheLocalPortSet) {
    w->netMode->udp->trigger();
    uint16_t local = 0;
    ::close(pvtest::BindLoopback(local, SOCK_DGRAM));
    // askLocalPort answers in place of the dialog; it is offered an empty string because no local
    // port has been set yet.
    w->netMode->askLocalPort = [&](const QString& current) {
        EXPECT_EQ(current, QString());
        return std::optional<QString>(QString::number(local));
    };
    w->netMode->udpLocalPort->trigger();
    EXPECT_EQ(Stored().value(QStringLiteral("UdpLocalPort")).toString(), QString::number(local));

    uint16_t peerPort = 0;
    const int peer = pvtest::BindLoopback(peerPort, SOCK_DGRAM);
    Open(peerPort);
    EXPECT_EQ(w->linePanel->linkLabel->text(),
              QStringLiteral("UDP to 127.0.0.1:%1 from local port %2").arg(peerPort).arg(local));
    QTest::keyClick(w->moRecv, Qt::Key_Q);
    char got = 0;
    sockaddr_in from{};
    socklen_t size = sizeof from;
    pollfd p{peer, POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 5000), 1);
    ASSERT_EQ(::recvfrom(peer, &got, 1, 0, reinterpret_cast<sockaddr*>(&from), &size), 1);
    EXPECT_EQ(got, 'q');
    // The datagram's source port matches the local port that was set, so the window's socket is
    // bound there.
    EXPECT_EQ(ntohs(from.sin_port), local);
    ::close(peer);
}

}  // namespace
