/*
 * Exercises the listening and UDP links over loopback, driving the far side with raw sockets. Free
 * ports come from binding a loopback socket and reading back its port. Name builds the "host:port"
 * text that the transcript uses for a peer. Transcript stops the engine's log, so every line has
 * been written, then strips each line's time stamp so the tests can compare the text exactly.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <string>
#include <vector>

#include "session/session_engine.h"
#include "support/fd_read.h"
#include "support/loopback_server.h"
#include "support/wait.h"

namespace {

using namespace std::chrono_literals;
using pv::SessionEngine;

std::string Name(uint16_t port) {
    return "127.0.0.1:" + std::to_string(port);
}

// The transcript's lines without their time stamps.
QString Transcript(SessionEngine& e, const QString& path) {
    // The log is stopped before the file is read, so the reads see every line.
    e.Log().Stop();
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    // Removes the first 24 characters of each line when they are all digits, colons, spaces, dots
    // or hyphens.
    return QString::fromLatin1(f.readAll())
        .replace(QRegularExpression(QStringLiteral("^[0-9: .-]{24}"),
                                    QRegularExpression::MultilineOption),
                 QString());
}

// A client of a listening engine is noted when it comes and goes, its bytes are named by it,
// and what the engine writes reaches it.
TEST(NetworkModes, ListenerNotesItsClients) {
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("t.txt"));
    SessionEngine e;
    int error = 0;
    ASSERT_TRUE(e.Log().Start(log, pv::LogFormat::Transcript, &error));
    // The engine gets the port number; the socket is closed at once so the engine can listen
    // there.
    uint16_t port = 0;
    ::close(pvtest::BindLoopback(port, SOCK_STREAM));
    QSignalSpy noted(&e, &SessionEngine::linkNoted);
    e.Open(pv::ServerTarget{"127.0.0.1", std::to_string(port)});
    ASSERT_TRUE(e.IsOpen());
    EXPECT_EQ(e.CurrentLink()->State().clients, 0);

    // The client is bound before it connects, so its port is known and can be matched to the name
    // the transcript gives it.
    uint16_t clientPort = 0;
    const int client = pvtest::BindLoopback(clientPort, SOCK_STREAM);
    ASSERT_TRUE(pvtest::ConnectLoopback(client, port));
    ASSERT_EQ(::send(client, "AB", 2, 0), 2);
    PV_TRY_VERIFY(e.BytesReceived() == 2);
    EXPECT_GE(noted.count(), 1);
    EXPECT_EQ(e.CurrentLink()->State().clients, 1);
    const uint8_t reply[] = {'o', 'k'};
    EXPECT_EQ(e.Write(reply, 2), 2u);
    EXPECT_EQ(pvtest::ReadExactlyFrom(client, 2, 5s), std::vector<unsigned char>({'o', 'k'}));
    ::close(client);
    // The link stays open after its only client leaves, with the client count back to zero.
    PV_TRY_VERIFY(e.CurrentLink()->State().clients == 0);
    EXPECT_TRUE(e.IsOpen());

    const QString c = QString::fromStdString(Name(clientPort));
    EXPECT_EQ(Transcript(e, log),
              QStringLiteral("-- client %1 connected\nRX from %1 41 42\nTX 6F 6B\n"
                             "-- client %1 disconnected\n")
                  .arg(c));
}

// A datagram of the largest size comes out of one poll whole, however small the poll of other
// kinds; a peer with nothing listening is noted, and the link stays open and polled.
TEST(NetworkModes, UdpTakesWholeDatagramsAndOutlivesAnUnreachablePeer) {
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("t.txt"));
    uint16_t peerPort = 0;
    const int peer = pvtest::BindLoopback(peerPort, SOCK_DGRAM);
    // Bound and closed at once, so nothing listens on closedPort and a datagram sent there draws a
    // port-unreachable reply.
    uint16_t closedPort = 0;
    ::close(pvtest::BindLoopback(closedPort, SOCK_DGRAM));

    SessionEngine e;
    int error = 0;
    ASSERT_TRUE(e.Log().Start(log, pv::LogFormat::Transcript, &error));
    QSignalSpy received(&e, &SessionEngine::received);
    QSignalSpy hungUp(&e, &SessionEngine::hungUp);
    e.Open(pv::UdpTarget{"127.0.0.1", std::to_string(closedPort), ""});
    ASSERT_TRUE(e.IsOpen());
    const std::string local = e.CurrentLink()->State().local;
    // The local address is "host:port", so the port is the text after the colon.
    const uint16_t localPort = static_cast<uint16_t>(std::stoi(local.substr(local.find(':') + 1)));

    const uint8_t ping[] = {'?'};
    ASSERT_EQ(e.Write(ping, 1), 1u);
    // The ping to the closed port is what fills the unreachable note that the transcript shows
    // later.
    PV_TRY_VERIFY(!e.CurrentLink()->State().unreachable.empty());

    // 65507 is the largest UDP payload over IPv4: 65535 less the 20-byte IP header and the 8-byte
    // UDP header.
    QByteArray big(static_cast<int>(65507), '\0');
    for (int i = 0; i < big.size(); ++i) {
        // Counting modulo 251 makes the bytes start 00 01 02, which is what the RX line is checked
        // against.
        big[i] = static_cast<char>(i % 251);
    }
    const sockaddr_in to = pvtest::LoopbackAddress(localPort);
    ASSERT_EQ(::sendto(peer, big.constData(), static_cast<size_t>(big.size()), 0,
                       reinterpret_cast<const sockaddr*>(&to), sizeof to),
              big.size());
    PV_TRY_VERIFY(received.count() == 1);
    EXPECT_EQ(received.at(0).at(0).toByteArray(), big);
    EXPECT_TRUE(e.IsOpen());
    EXPECT_EQ(hungUp.count(), 0);

    const QStringList lines = Transcript(e, log).split(u'\n');
    // Four parts: TX, the unreachable note, RX and the empty text after the last newline.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], QStringLiteral("TX 3F"));
    EXPECT_EQ(lines[1], QStringLiteral("-- %1 port unreachable: nothing listens there")
                            .arg(QString::fromStdString(Name(closedPort))));
    EXPECT_TRUE(lines[2].startsWith(
        QStringLiteral("RX from %1 00 01 02").arg(QString::fromStdString(Name(peerPort)))));
    ::close(peer);
}

// With packets on, each datagram is a packet of its own however soon the next one comes; the
// rules may still split one.
TEST(NetworkModes, UdpDatagramsAreNeverJoinedIntoOnePacket) {
    const struct {
        const char* name;
        pv::PacketRules rules;
        std::vector<QByteArray> datagrams;
        std::vector<QByteArray> packets;
    } cases[] = {
        {"a gap far longer than the time between them",
         {1000, {}, 0},
         {"AB", "CDE"},
         {"AB", "CDE"}},
        {"a length shorter than the datagram", {0, {}, 4}, {"0123456789"}, {"0123", "4567", "89"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        uint16_t peerPort = 0;
        const int peer = pvtest::BindLoopback(peerPort, SOCK_DGRAM);
        SessionEngine e;
        e.Recv().SetPackets(c.rules);
        QSignalSpy packets(&e, &SessionEngine::packetEnded);
        e.Open(pv::UdpTarget{"127.0.0.1", std::to_string(peerPort), ""});
        ASSERT_TRUE(e.IsOpen());
        const std::string local = e.CurrentLink()->State().local;
        const sockaddr_in to = pvtest::LoopbackAddress(
            static_cast<uint16_t>(std::stoi(local.substr(local.find(':') + 1))));
        // All sent before the engine polls: its polls then read them back to back.
        for (const QByteArray& d : c.datagrams) {
            ASSERT_EQ(::sendto(peer, d.constData(), static_cast<size_t>(d.size()), 0,
                               reinterpret_cast<const sockaddr*>(&to), sizeof to),
                      d.size());
        }
        // First waits for at least as many packets as expected, then asserts exactly that many, so
        // an extra split still fails.
        PV_TRY_VERIFY(packets.count() >= static_cast<int>(c.packets.size()));
        ASSERT_EQ(packets.count(), static_cast<int>(c.packets.size()));
        // In the length case, "0123456789" with a length of 4 gives "0123" and "4567", and the
        // last "89" ends with its datagram.
        for (size_t i = 0; i < c.packets.size(); ++i) {
            EXPECT_EQ(packets.at(static_cast<int>(i)).at(0).toByteArray(), c.packets[i]);
        }
        ::close(peer);
    }
}

}  // namespace
