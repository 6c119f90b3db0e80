/*
 * Tests that a ServerLink listening on loopback accepts several clients, tags each incoming chunk
 * with its sender, copies every write to all clients, refuses clients past its limit, drops a
 * client that stops reading, and explains why an open fails. The Listening fixture opens the link
 * on a port found free and connects plain client sockets to it. Every wait goes through PollUntil,
 * which keeps calling the link's Poll, so counts and notes are checked only after polling has
 * caught up. Client sockets stay in the fixture's list so that its destructor closes them.
 */
#include "links/server_link.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/fd_read.h"
#include "support/loopback_server.h"

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<unsigned char>;
using pv::OpenFailure;
using pv::OpenStep;
using pv::ServerLink;

// A loopback port free a moment ago.
uint16_t FreePort() {
    // BindLoopback fills `port` with the port it bound; closing the socket at once leaves the
    // number free for the link to bind, though nothing holds it in the meantime.
    uint16_t port = 0;
    ::close(pvtest::BindLoopback(port));
    return port;
}

// A client connected to 127.0.0.1:`port`; -1 when the connect failed.
int Connect(uint16_t port) {
    // On a failed connect the socket is closed and -1 returned, so callers test for -1 rather than
    // for a dead descriptor.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (!pvtest::ConnectLoopback(fd, port)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The client's own address as the server sees it, in the form the link uses in its notes and in
// PollSource, so the tests can compare sender names directly.
std::string LocalName(int fd) {
    sockaddr_in a{};
    socklen_t size = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size);
    return "127.0.0.1:" + std::to_string(ntohs(a.sin_port));
}

// Opens a ServerLink on a fresh loopback port and keeps the client sockets connected to it.
struct Listening {
    // `port` is declared before `link`, so it is set first and `link` can be built from it.
    uint16_t port = FreePort();
    ServerLink link{pv::ServerTarget{"127.0.0.1", std::to_string(port)}};
    std::vector<int> clients;

    // Opening is expected to finish at once; a Failed or pending step is reported as a test
    // failure rather than stopping construction.
    Listening() { EXPECT_EQ(link.StartOpen(), OpenStep::Opened); }
    // Closes every client still in the list, so a test that closes one itself must also remove it
    // from `clients`.
    ~Listening() {
        for (int fd : clients) {
            ::close(fd);
        }
    }
    // Connects one client; a failed connect stores -1, which the caller gets back as well.
    int Add() {
        clients.push_back(Connect(port));
        return clients.back();
    }
    // Polls until `done` holds or five seconds pass; every poll's bytes go to `got`, by sender.
    template <class Done>
    bool PollUntil(Done done, std::vector<std::pair<std::string, Bytes>>* got = nullptr) {
        // The buffer is sized to kPollBufferSize because Poll takes only the buffer pointer, not
        // its length.
        uint8_t buffer[pv::kPollBufferSize];
        // Five seconds bounds every wait, so a link that never reaches the expected state fails
        // the test instead of hanging it.
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            // Poll returns the number of bytes read; PollSource names whoever sent them.
            const size_t n = link.Poll(buffer);
            // When bytes arrive and no `got` is given they are discarded and the loop polls again
            // at once, without sleeping.
            if (n > 0 && got) {
                got->push_back({link.PollSource(), Bytes(buffer, buffer + n)});
            } else if (n == 0) {
                // With nothing read, this waits up to 20 ms for the link's descriptor to become
                // readable, so the loop does not spin.
                pollfd p{link.Fd(), POLLIN, 0};
                ::poll(&p, 1, 20);
            }
        }
        return true;
    }
    std::vector<std::string> Notes() {
        std::vector<std::string> notes;
        std::string note;
        while (link.TakeNote(&note)) {
            notes.push_back(note);
        }
        return notes;
    }
};

// Several clients at once: each one's bytes arrive named by their sender, a send reaches every
// one, and one leaving is noted while the others stay.
TEST(ServerLink, ServesSeveralClients) {
    // Three clients connect before any poll, so the link learns of all of them only as PollUntil
    // drives it.
    Listening s;
    const int a = s.Add();
    const int b = s.Add();
    const int c = s.Add();
    // ClientCount changes only through polling, which is why the count is awaited rather than
    // checked right after the connects.
    ASSERT_TRUE(s.PollUntil([&] { return s.link.ClientCount() == 3; }));
    EXPECT_EQ(s.link.State().clients, 3);
    EXPECT_EQ(s.link.State().local, "127.0.0.1:" + std::to_string(s.port));
    // The connect notes come in the order the clients connected: a, b, then c.
    EXPECT_EQ(s.Notes(), (std::vector<std::string>{"client " + LocalName(a) + " connected",
                                                   "client " + LocalName(b) + " connected",
                                                   "client " + LocalName(c) + " connected"}));

    // Three sends of 3 bytes each make the 9 bytes that the wait below adds up.
    ASSERT_EQ(::send(a, "one", 3, 0), 3);
    ASSERT_EQ(::send(b, "two", 3, 0), 3);
    ASSERT_EQ(::send(c, "six", 3, 0), 3);
    // Each entry holds one poll's bytes and that poll's sender; the total is recounted from every
    // entry on each check, since one poll may bring any share of the 9 bytes.
    std::vector<std::pair<std::string, Bytes>> got;
    size_t total = 0;
    ASSERT_TRUE(s.PollUntil(
        [&] {
            total = 0;
            for (const auto& g : got) {
                total += g.second.size();
            }
            return total == 9;
        },
        &got));
    // The three clients' bytes may arrive in any order, so the sender and text pairs are compared
    // as a set.
    std::set<std::pair<std::string, std::string>> seen;
    for (const auto& [from, bytes] : got) {
        seen.insert({from, std::string(bytes.begin(), bytes.end())});
    }
    EXPECT_EQ(seen, (std::set<std::pair<std::string, std::string>>{
                        {LocalName(a), "one"}, {LocalName(b), "two"}, {LocalName(c), "six"}}));

    // 0xFF passes through untouched: each client reads back exactly these 3 bytes.
    const uint8_t ping[] = {'p', 0xFF, 'q'};
    // One Write reaches every client, and it returns 3, the length given, not 3 for each of the
    // three clients.
    EXPECT_EQ(s.link.Write(ping, 3), 3u);
    // Each client must receive the same 3 bytes within five seconds.
    for (int fd : {a, b, c}) {
        EXPECT_EQ(pvtest::ReadExactlyFrom(fd, 3, 5s), Bytes(ping, ping + 3));
    }

    // The name is taken before the close, since getsockname needs the socket to still be open.
    const std::string gone = LocalName(b);
    ::close(b);
    // b sat at index 1; removing it keeps the fixture's destructor from closing the same
    // descriptor a second time.
    s.clients.erase(s.clients.begin() + 1);
    // Only a poll notices the hang-up, so the drop to 2 clients is awaited.
    ASSERT_TRUE(s.PollUntil([&] { return s.link.ClientCount() == 2; }));
    EXPECT_EQ(s.Notes(), std::vector<std::string>{"client " + gone + " disconnected"});
    // The link as a whole is not hung up while other clients remain.
    EXPECT_FALSE(s.link.HungUp());
    // Writes still go to the remaining clients; c is checked to show the copy to it is complete.
    EXPECT_EQ(s.link.Write(ping, 3), 3u);
    EXPECT_EQ(pvtest::ReadExactlyFrom(c, 3, 5s), Bytes(ping, ping + 3));
}

// The ninth client is taken and closed at once; the eight keep their places. Close stops the
// listening and ends every client's connection.
TEST(ServerLink, RefusesTheNinthAndCloseDropsAll) {
    // Fills the link up to kMaxClients before the extra client connects.
    Listening s;
    for (size_t i = 0; i < ServerLink::kMaxClients; ++i) {
        s.Add();
    }
    // Waits until every one of the kMaxClients connections has been accepted.
    ASSERT_TRUE(s.PollUntil([&] { return s.link.ClientCount() == ServerLink::kMaxClients; }));
    // Drops the connect notes, so the first note that appears afterwards must come from the extra
    // client.
    s.Notes();
    // The connect itself succeeds because the link is still listening; it is the link that closes
    // the connection once accepted.
    const int ninth = s.Add();
    ASSERT_GE(ninth, 0);
    // Waits until polling has produced a note about the extra client.
    ASSERT_TRUE(s.PollUntil([&] { return !s.Notes().empty(); }));
    // An empty read within five seconds means end of stream, so the link closed this connection.
    EXPECT_EQ(pvtest::ReadExactlyFrom(ninth, 1, 5s), Bytes{});  // closed by the far end
    // Refusing the extra client leaves the count at the maximum, not one above it.
    EXPECT_EQ(s.link.ClientCount(), ServerLink::kMaxClients);

    // Close stops listening and ends every client's connection; Fd then reads -1.
    s.link.Close();
    EXPECT_EQ(s.link.Fd(), -1);
    // Each kept client now reads end of stream.
    for (size_t i = 0; i < ServerLink::kMaxClients; ++i) {
        EXPECT_EQ(pvtest::ReadExactlyFrom(s.clients[i], 1, 5s), Bytes{});
    }
    // A new connect to the same port now fails, so the listening socket is gone too.
    EXPECT_EQ(Connect(s.port), -1);  // nothing listens any more
}

// A client that takes nothing is dropped after the stall, with a note, while the one that
// reads gets every byte of every send.
TEST(ServerLink, DropsAStuckClientAndKeepsTheOthers) {
    // Two clients: one never reads, the other is drained by a thread.
    Listening s;
    const int stuck = s.Add();
    const int reader = s.Add();
    // The setsockopt just below shrinks the stuck client's receive buffer to 4096 bytes, so the
    // data it leaves unread fills the path soon and the link's sends to it stop making progress.
    int small = 4096;
    ::setsockopt(stuck, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    ASSERT_TRUE(s.PollUntil([&] { return s.link.ClientCount() == 2; }));
    s.Notes();
    // The stall limit is set after both connect, so it governs every write below; 300 ms appears
    // as 0.3 s in the drop note.
    s.link.SetWriteStall(300ms);

    // 64 KiB blocks, 200 at most, about 12.5 MiB in all, far beyond what the stuck client's
    // buffers hold.
    const Bytes block(64 * 1024, 0x5A);
    size_t sent = 0;
    // The reader is drained on its own thread while this thread writes, so it never stalls; it
    // asks for all 200 blocks with a 20 s limit.
    std::thread drain([&] { (void)pvtest::ReadExactlyFrom(reader, 64 * 1024 * 200, 20s); });
    // The loop stops as soon as the stuck client is dropped, which is what keeps `sent` below the
    // full 200 blocks.
    for (int i = 0; i < 200 && s.link.ClientCount() == 2; ++i) {
        // Write reports the whole block as taken even while one client is stalled or being
        // dropped.
        ASSERT_EQ(s.link.Write(block.data(), block.size()), block.size());
        sent += block.size();
    }
    ::shutdown(reader, SHUT_RDWR);
    // The shutdown just above ends the drainer's read early, since fewer than 200 blocks may have
    // been sent, and the join then returns without waiting out the 20 s.
    drain.join();
    EXPECT_EQ(s.link.ClientCount(), 1u);
    EXPECT_EQ(s.Notes(), std::vector<std::string>{"client " + LocalName(stuck) +
                                                  " took nothing for 0.3 s and was dropped"});
    // Fewer than 200 blocks sent shows that the drop happened during the writes.
    EXPECT_LT(sent, 200u * block.size());
}

// The port another program listens on is refused, naming that program; an address of another
// machine cannot be listened on; a text that is no address or port is refused before binding.
TEST(ServerLink, FailuresSayWhy) {
    // The port another process will hold while the open is tried.
    const uint16_t port = FreePort();
    // The pipe lets the child signal that it is bound and listening, so the parent tries its opens
    // only after that.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    // The child process holds the port, so the link must name a process other than itself.
    const pid_t holder = ::fork();
    // Child branch: bind, listen, signal ready, then sleep until killed.
    if (holder == 0) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd, 1);
        // If the ready byte cannot be written the child exits with 1, and the parent's read then
        // gets end of file instead of a byte.
        if (::write(ready[1], "x", 1) != 1) {
            ::_exit(1);
        }
        ::pause();
        ::_exit(0);
    }
    // Blocks until the child has written its byte, that is, until it is listening.
    char x;
    ASSERT_EQ(::read(ready[0], &x, 1), 1);
    ::close(ready[0]);
    ::close(ready[1]);

    // Each case pairs an address and port text with the kind of failure the open must report.
    struct Case {
        std::string address, port;
        OpenFailure::Kind kind;
    } cases[] = {
        {"127.0.0.1", std::to_string(port), OpenFailure::Kind::AddressInUse},
        {"0.0.0.0", std::to_string(port), OpenFailure::Kind::AddressInUse},
        {"192.0.2.1", "5003", OpenFailure::Kind::NotLocal},
        {"999.1.1.1", "5003", OpenFailure::Kind::BadAddress},
        {"127.0.0.1", "0", OpenFailure::Kind::BadPort},
    };
    // Each case builds a fresh link, so no failure carries over from the one before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address + ":" + c.port);
        ServerLink link(pv::ServerTarget{c.address, c.port});
        // Every case fails in StartOpen itself, and the link does not count as open afterwards.
        EXPECT_EQ(link.StartOpen(), OpenStep::Failed);
        EXPECT_FALSE(link.IsOpen());
        EXPECT_EQ(link.LastOpenFailure().kind, c.kind);
        // Only an address already in use reports the port and the process that holds it.
        if (c.kind == OpenFailure::Kind::AddressInUse) {
            EXPECT_EQ(link.LastOpenFailure().port, port);
            // The holder's pid is the forked child's, and its name must not be empty.
            EXPECT_EQ(link.LastOpenFailure().holderPid, holder);
            EXPECT_FALSE(link.LastOpenFailure().holderName.empty());
        }
    }
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
}

}  // namespace
