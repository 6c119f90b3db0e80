#include "links/udp_link.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/loopback_server.h"

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<unsigned char>;
using pv::OpenFailure;
using pv::OpenStep;
using pv::UdpLink;

// A UDP socket on 127.0.0.1 with a port the system picked: a peer of the link.
struct Peer {
    uint16_t port = 0;
    int fd = pvtest::BindLoopback(port, SOCK_DGRAM);
    Peer() {
        const int buffer = 1 << 20;
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    }
    ~Peer() { ::close(fd); }
    std::string Name() const { return "127.0.0.1:" + std::to_string(port); }
    void SendTo(uint16_t to, const Bytes& bytes) const {
        const sockaddr_in a = pvtest::LoopbackAddress(to);
        ASSERT_EQ(::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&a),
                           sizeof a),
                  static_cast<ssize_t>(bytes.size()));
    }
    // One datagram, or nothing after five seconds.
    Bytes Receive() const {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 5000) != 1) {
            return {};
        }
        Bytes bytes(70000);
        const ssize_t n = ::recv(fd, bytes.data(), bytes.size(), 0);
        bytes.resize(n > 0 ? static_cast<size_t>(n) : 0);
        return bytes;
    }
};

Bytes Pattern(size_t length) {
    Bytes bytes(length);
    for (size_t i = 0; i < length; ++i) {
        bytes[i] = static_cast<unsigned char>(i % 251);
    }
    return bytes;
}

// One datagram from the link, and who sent it; nothing after five seconds.
std::pair<std::string, Bytes> PollOne(UdpLink& link) {
    std::vector<uint8_t> buffer(link.PollCapacity());
    for (int i = 0; i < 250; ++i) {
        const size_t n = link.Poll(buffer.data());
        if (n > 0) {
            return {link.PollSource(), Bytes(buffer.begin(), buffer.begin() + n)};
        }
        pollfd p{link.Fd(), POLLIN, 0};
        ::poll(&p, 1, 20);
    }
    return {};
}

// Each write is one datagram, and each poll takes one whole, the largest an IPv4 datagram
// carries included; a datagram from another sender is taken too, named by its sender.
TEST(UdpLink, DatagramsGoAndComeWhole) {
    Peer peer;
    Peer other;
    UdpLink link(pv::UdpTarget{"127.0.0.1", std::to_string(peer.port), ""});
    ASSERT_EQ(link.StartOpen(), OpenStep::Opened);
    ASSERT_NE(link.LocalPort(), 0);
    EXPECT_EQ(link.State().local, "0.0.0.0:" + std::to_string(link.LocalPort()));

    for (const size_t size : {size_t(1), size_t(1500), pv::kMaxDatagram}) {
        SCOPED_TRACE(size);
        const Bytes bytes = Pattern(size);
        ASSERT_EQ(link.Write(bytes.data(), bytes.size()), size);
        EXPECT_EQ(peer.Receive(), bytes);
        peer.SendTo(link.LocalPort(), bytes);
        EXPECT_EQ(PollOne(link), std::make_pair(peer.Name(), bytes));
    }
    // Two datagrams from two senders stay two.
    peer.SendTo(link.LocalPort(), {'a', 'b'});
    other.SendTo(link.LocalPort(), {'c'});
    EXPECT_EQ(PollOne(link), std::make_pair(peer.Name(), Bytes{'a', 'b'}));
    EXPECT_EQ(PollOne(link), std::make_pair(other.Name(), Bytes{'c'}));
    std::string note;
    EXPECT_FALSE(link.TakeNote(&note));
}

// A peer with nothing listening answers "port unreachable": it is noted and shown, the link
// stays open, and the socket does not stay readable over it.
TEST(UdpLink, UnreachablePortIsShownNotClosed) {
    uint16_t closed = 0;
    {
        Peer gone;
        closed = gone.port;
    }
    UdpLink link(pv::UdpTarget{"127.0.0.1", std::to_string(closed), ""});
    ASSERT_EQ(link.StartOpen(), OpenStep::Opened);
    const uint8_t ping[] = {'?'};
    ASSERT_EQ(link.Write(ping, 1), 1u);
    pollfd p{link.Fd(), POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 5000), 1);
    uint8_t buffer[pv::kMaxDatagram];
    EXPECT_EQ(link.Poll(buffer), 0u);
    const std::string peer = "127.0.0.1:" + std::to_string(closed);
    std::string note;
    ASSERT_TRUE(link.TakeNote(&note));
    EXPECT_EQ(note, peer + " port unreachable: nothing listens there");
    EXPECT_EQ(link.State().unreachable, peer);
    EXPECT_TRUE(link.IsOpen());
    EXPECT_FALSE(link.HungUp());
    p.revents = 0;
    EXPECT_EQ(::poll(&p, 1, 0), 0);
    // The next send still goes.
    EXPECT_EQ(link.Write(ping, 1), 1u);
}

// A local port typed is the one sent from; one taken by another socket fails the open.
TEST(UdpLink, LocalPortIsTheOneTyped) {
    Peer peer;
    Peer taken;
    uint16_t free = 0;
    {
        Peer gone;
        free = gone.port;
    }
    UdpLink link(pv::UdpTarget{"127.0.0.1", std::to_string(peer.port), std::to_string(free)});
    ASSERT_EQ(link.StartOpen(), OpenStep::Opened);
    EXPECT_EQ(link.LocalPort(), free);
    const uint8_t ping[] = {'!'};
    ASSERT_EQ(link.Write(ping, 1), 1u);
    sockaddr_in from{};
    socklen_t size = sizeof from;
    uint8_t got = 0;
    pollfd p{peer.fd, POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 5000), 1);
    ASSERT_EQ(::recvfrom(peer.fd, &got, 1, 0, reinterpret_cast<sockaddr*>(&from), &size), 1);
    EXPECT_EQ(ntohs(from.sin_port), free);

    struct Case {
        std::string local;
        OpenFailure::Kind kind;
    } cases[] = {
        {std::to_string(taken.port), OpenFailure::Kind::AddressInUse},
        {"70000", OpenFailure::Kind::BadPort},
        {"x", OpenFailure::Kind::BadPort},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.local);
        UdpLink refused(pv::UdpTarget{"127.0.0.1", std::to_string(peer.port), c.local});
        EXPECT_EQ(refused.StartOpen(), OpenStep::Failed);
        EXPECT_EQ(refused.LastOpenFailure().kind, c.kind);
        EXPECT_FALSE(refused.IsOpen());
    }
}

}  // namespace
