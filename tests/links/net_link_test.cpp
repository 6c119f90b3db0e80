#include "links/net_link.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/fd_read.h"
#include "support/loopback_server.h"
#include "support/memory.h"

namespace {

// Counts IPv4 connects seen by the override below; tests reset it to 0 just before the open they
// check.
std::atomic<int> g_connects{0};
// Connects aimed anywhere but loopback; it must still be 0 at the end of a test.
std::atomic<int> g_strayConnects{0};

}  // namespace

// Every IPv4 connect made in this test binary passes through here: it is counted, and any
// address other than 127.0.0.1 is refused before it reaches the network.
extern "C" int connect(int fd, const sockaddr* addr, socklen_t length) {
    // Only AF_INET is inspected; other families, such as AF_UNIX, pass straight through.
    if (addr != nullptr && addr->sa_family == AF_INET) {
        ++g_connects;
        // s_addr is in network byte order, so the loopback constant goes through htonl before the
        // comparison.
        if (reinterpret_cast<const sockaddr_in*>(addr)->sin_addr.s_addr != htonl(INADDR_LOOPBACK)) {
            ++g_strayConnects;
            errno = ENETUNREACH;
            return -1;
        }
    }
    // Enters the kernel by system call number, because calling connect here would recurse into
    // this function.
    return static_cast<int>(::syscall(SYS_connect, fd, addr, length));
}

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<unsigned char>;
using pv::NetLink;
using pvtest::LoopbackServer;

const std::string kLoopback = "127.0.0.1";

// The default period 251 does not divide 1024, so chunk and buffer boundaries don't line up with
// the pattern; byte 300, for example, is 49.
Bytes Pattern(size_t length, size_t period = 251) {
    Bytes bytes(length);
    for (size_t i = 0; i < length; ++i) {
        bytes[i] = static_cast<unsigned char>(i % period);
    }
    return bytes;
}

void Write(NetLink& link, const Bytes& bytes) {
    link.Write(bytes.data(), bytes.size());
}
void Write(NetLink& link, const std::string& text) {
    link.Write(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// Waits until the link's socket reports one of `events`; false when `timeout` passed first.
bool WaitForSocket(const NetLink& link, short events, std::chrono::milliseconds timeout) {
    pollfd p{link.Fd(), events, 0};
    // True only when poll reported one of the requested events; a timeout, an error, or an
    // unrequested event such as POLLHUP alone counts as false.
    return ::poll(&p, 1, static_cast<int>(timeout.count())) > 0 && (p.revents & events);
}

// Polls the link until `count` bytes came out or `timeout` passed.
Bytes PollFor(NetLink& link, size_t count, std::chrono::milliseconds timeout = 5s) {
    Bytes out;
    uint8_t buffer[pv::kPollBufferSize];
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (out.size() < count && std::chrono::steady_clock::now() < deadline) {
        // Poll gives 0 both when nothing waits and when the peer is gone, so the loop sleeps on
        // the socket briefly instead of spinning and ends at the deadline.
        size_t n = link.Poll(buffer);
        if (n == 0) {
            WaitForSocket(link, POLLIN, 20ms);
        }
        out.insert(out.end(), buffer, buffer + n);
    }
    return out;
}

// An open link with the server side accepted.
struct Connected {
    LoopbackServer server;
    NetLink link;
    // EXPECT rather than ASSERT, because a constructor cannot return early; a failed open surfaces
    // in the test's later checks.
    Connected() {
        EXPECT_TRUE(link.Open(kLoopback, server.PortText()));
        EXPECT_TRUE(server.Accept());
    }
};

TEST(NetLinkParse, PortIsDigitsFrom1To65535) {
    struct Case {
        std::string text;
        std::optional<uint16_t> port;
    };
    // Only plain ASCII digits with a value from 1 to 65535 are accepted, with no sign, space or
    // prefix. Leading zeros are allowed, so "007" is 7, but "00000" is 0 and is rejected.
    const Case cases[] = {
        {"5003", 5003},
        {"1", 1},
        {"65535", 65535},
        {"007", 7},
        {"0", std::nullopt},
        {"00000", std::nullopt},
        {"65536", std::nullopt},
        {"70000", std::nullopt},  // not its low 16 bits
        {"99999999999999999999999", std::nullopt},
        {"abc", std::nullopt},
        {"5003abc", std::nullopt},
        {"5003 7", std::nullopt},
        {"  5003", std::nullopt},
        {"5003 ", std::nullopt},
        {"+5003", std::nullopt},
        {"-1", std::nullopt},
        {"0x10", std::nullopt},
        {"", std::nullopt},
        {std::string("50\0"
                     "03",
                     5),
         std::nullopt},
        {"\xef\xbc\x95", std::nullopt},  // a full-width digit is no digit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("text \"" + c.text + "\"");
        EXPECT_EQ(pv::ParseNetPort(c.text), c.port);
    }
}

TEST(NetLinkParse, AddressIsWhatInetAddrGives) {
    struct Case {
        std::string text;
        uint32_t hostOrder;
    };
    const Case cases[] = {
        {"127.0.0.1", 0x7F000001},
        {"203.0.113.10", 0xCB00710A},
        {"1.2.3", 0x01020003},
        {"1.2", 0x01000002},
        {"1", 0x00000001},
        {"0x7f.1", 0x7F000001},
        {"0177.0.0.1", 0x7F000001},
        {"0.0.0.0", 0x00000000},
        {"1.2.3.4 trailing", 0x01020304},
        {"255.255.255.255", INADDR_NONE},
        {"999.1.1.1", INADDR_NONE},
        {"1.2.3.4.5", INADDR_NONE},
        {"08.1.1.1", INADDR_NONE},
        {" 127.0.0.1", INADDR_NONE},
        {"abc", INADDR_NONE},
        {"", INADDR_NONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("text \"" + c.text + "\"");
        // Expectations are written in host order and converted, since the parser returns network
        // order as inet_addr does.
        EXPECT_EQ(pv::ParseNetAddress(c.text), htonl(c.hostOrder));
    }
}

TEST(NetLink, OpensAndExchangesBytesBothWays) {
    LoopbackServer server;
    NetLink link;
    ASSERT_TRUE(link.Open(kLoopback, server.PortText()));
    ASSERT_TRUE(server.Accept());
    EXPECT_TRUE(link.IsOpen());
    // An opened socket must be non-blocking and close-on-exec.
    EXPECT_TRUE(fcntl(link.Fd(), F_GETFL) & O_NONBLOCK);
    EXPECT_TRUE(fcntl(link.Fd(), F_GETFD) & FD_CLOEXEC);

    Write(link, "hello\r");
    EXPECT_EQ(server.ReadExactly(6), Bytes({'h', 'e', 'l', 'l', 'o', '\r'}));

    const Bytes reply = {'o', 'k', 0x00, 0xFF, 0x80, '\n'};
    ASSERT_TRUE(server.Send(reply));
    EXPECT_EQ(PollFor(link, reply.size()), reply);

    link.Close();
    EXPECT_FALSE(link.IsOpen());
    EXPECT_EQ(link.Fd(), -1);
    link.Close();  // harmless a second time
}

TEST(NetLink, FailedOpensConnectOnlyWhenTheAddressIsReadable) {
    // Descriptors are counted before any open and compared at the end, which shows every failed
    // open closed its socket.
    const int before = pvtest::OpenDescriptorCount();
    NetLink link;

    // Unreadable addresses are rejected before any connect, shown by the counter staying 0.
    for (const char* ip : {"", "abc", "999.1.1.1", "1.2.3.4.5"}) {
        SCOPED_TRACE(std::string("ip \"") + ip + "\"");
        g_connects = 0;
        EXPECT_FALSE(link.Open(ip, "5003"));
        EXPECT_EQ(g_connects, 0);
        EXPECT_FALSE(link.IsOpen());
    }

    // So does a port that is not one: nothing is tried, and the port is named as typed.
    for (const char* port : {"70000", "abc", "5003abc", "0", ""}) {
        SCOPED_TRACE(std::string("port \"") + port + "\"");
        g_connects = 0;
        EXPECT_FALSE(link.Open(kLoopback, port));
        EXPECT_EQ(g_connects, 0);
        EXPECT_EQ(link.LastOpenFailure().kind, pv::OpenFailure::Kind::BadPort);
        EXPECT_EQ(link.LastOpenFailure().portText, port);
    }

    // A refused port is a real connect attempt that fails at once, even with the long bound.
    g_connects = 0;
    // RefusingPort names a loopback port with nothing behind it, so exactly one connect is made
    // and refused.
    EXPECT_FALSE(link.Open(kLoopback, std::to_string(pvtest::RefusingPort())));
    EXPECT_EQ(g_connects, 1);
    EXPECT_FALSE(link.IsOpen());

    EXPECT_EQ(pvtest::OpenDescriptorCount(), before);
    EXPECT_EQ(g_strayConnects, 0);
}

TEST(NetLink, PeerThatNeverAnswersTimesOutWithoutLeaking) {
    // The listener is made before the descriptor count, so its own socket isn't mistaken for a
    // leak.
    pvtest::SilentListener silent;
    const int before = pvtest::OpenDescriptorCount();
    NetLink link;
    // A short bound keeps the test quick; since the listener never answers, only this timeout ends
    // the open.
    link.SetConnectTimeout(300ms);
    EXPECT_FALSE(link.Open(kLoopback, silent.PortText()));
    EXPECT_FALSE(link.IsOpen());
    EXPECT_EQ(link.Fd(), -1);
    EXPECT_EQ(pvtest::OpenDescriptorCount(), before);
}

void IgnoreSignal(int) {}

TEST(NetLink, SignalDuringConnectWaitKeepsWaiting) {
    // The connect wait is cut short by a signal; the open must go on waiting and succeed
    // once the peer answers its retransmitted SYN.
    struct sigaction quiet {};
    // Left at its default action, SIGUSR1 would end the process; with this empty handler it only
    // interrupts the blocked call.
    quiet.sa_handler = IgnoreSignal;
    struct sigaction saved {};
    ASSERT_EQ(sigaction(SIGUSR1, &quiet, &saved), 0);

    pvtest::SilentListener silent;
    NetLink link;
    link.SetConnectTimeout(10s);
    const pthread_t opener = pthread_self();
    // The kernel thread id is needed to read this thread's current system call from /proc;
    // pthread_self cannot name it there.
    const long openerTid = ::syscall(SYS_gettid);
    std::atomic<bool> interrupted{false};

    std::thread helper([&] {
        // Wait until the opener sits in poll, interrupt it, then let the peer answer.
        const std::string path = "/proc/self/task/" + std::to_string(openerTid) + "/syscall";
        auto deadline = std::chrono::steady_clock::now() + 5s;
        while (std::chrono::steady_clock::now() < deadline) {
            std::ifstream file(path);
            long number = -1;
            file >> number;
            if (number == SYS_poll || number == SYS_ppoll) {
                pthread_kill(opener, SIGUSR1);
                interrupted = true;
                break;
            }
            std::this_thread::yield();
        }
        // The peer answers even if no interrupt happened, so the open can finish and join cannot
        // hang.
        silent.Answer();
    });
    const bool opened = link.Open(kLoopback, silent.PortText());
    helper.join();
    sigaction(SIGUSR1, &saved, nullptr);

    EXPECT_TRUE(interrupted);
    EXPECT_TRUE(opened);
}

TEST(NetLink, PollTakesAtMost1024AndLeavesTheRestWaiting) {
    Connected c;
    uint8_t buffer[pv::kPollBufferSize];
    EXPECT_EQ(c.link.Poll(buffer), 0u);  // nothing has arrived yet

    const Bytes sent = Pattern(3000);
    ASSERT_TRUE(c.server.Send(sent));
    auto deadline = std::chrono::steady_clock::now() + 5s;
    int waiting = 0;
    // Waits until all 3000 bytes sit in the receive queue, so the Poll sizes below don't depend on
    // arrival timing.
    while (ioctl(c.link.Fd(), FIONREAD, &waiting) == 0 && waiting < 3000 &&
           std::chrono::steady_clock::now() < deadline) {
        WaitForSocket(c.link, POLLIN, 10ms);
    }
    ASSERT_EQ(waiting, 3000);

    Bytes got;
    // 3000 bytes come out as 1024 + 1024 + 952 and then 0: each Poll takes at most a buffer's
    // worth and leaves the rest queued.
    for (size_t expected : {1024u, 1024u, 952u, 0u}) {
        size_t n = c.link.Poll(buffer);
        EXPECT_EQ(n, expected);
        got.insert(got.end(), buffer, buffer + n);
    }
    EXPECT_EQ(got, sent);
}

// After the peer closes or resets, polls give 0, writes return without SIGPIPE killing the
// process, and the link stays open until closed.
TEST(NetLink, PeerGoneLeavesTheLinkQuietButOpen) {
    for (bool reset : {false, true}) {
        SCOPED_TRACE(reset ? "peer resets" : "peer closes");
        Connected c;
        uint8_t buffer[pv::kPollBufferSize];
        EXPECT_FALSE(c.link.HungUp());
        if (reset) {
            // A reset ends in the hung-up state directly; a plain close first yields end of
            // stream.
            c.server.ResetClient();
        } else {
            c.server.CloseClient();
            // POLLRDHUP marks the peer's shutdown of its sending side, before any reset.
            ASSERT_TRUE(WaitForSocket(c.link, POLLRDHUP, 5s));
            EXPECT_EQ(c.link.Poll(buffer), 0u);
            EXPECT_TRUE(c.link.HungUp());  // end of stream: nothing more can come
            // The first write after a close is answered with a reset.
            Write(c.link, "x");
        }
        // Both paths now end with the socket hung up or in error.
        ASSERT_TRUE(WaitForSocket(c.link, POLLHUP | POLLERR, 5s));
        EXPECT_EQ(c.link.Poll(buffer), 0u);
        EXPECT_EQ(c.link.Poll(buffer), 0u);

        // The socket is now in the state where a plain send raises SIGPIPE.
        errno = 0;
        EXPECT_EQ(::send(c.link.Fd(), "x", 1, MSG_NOSIGNAL), -1);
        EXPECT_EQ(errno, EPIPE);
        // Written through the link in this state; had it raised SIGPIPE the process would have
        // died here, so reaching the checks below proves it didn't.
        Write(c.link, Pattern(4096));

        EXPECT_TRUE(c.link.IsOpen());
        EXPECT_EQ(c.link.Poll(buffer), 0u);
        EXPECT_TRUE(c.link.HungUp());
        c.link.Close();
        EXPECT_FALSE(c.link.IsOpen());
        // Close also clears the hung-up state.
        EXPECT_FALSE(c.link.HungUp());
    }
}

TEST(NetLink, LargeWriteArrivesWholeAndInOrder) {
    Connected c;
    const Bytes block = Pattern(100 * 1024);
    auto received =
        std::async(std::launch::async, [&] { return c.server.ReadExactly(block.size()); });
    Write(c.link, block);
    EXPECT_EQ(received.get(), block);
}

TEST(NetLink, ClosedLinkSendsNothingAndPollsNothing) {
    NetLink never;
    uint8_t buffer[pv::kPollBufferSize];
    Write(never, "x");
    EXPECT_EQ(never.Poll(buffer), 0u);
    never.Close();

    Connected c;
    // Data still unread when the link closes is dropped, not handed out by a later Poll.
    ASSERT_TRUE(c.server.Send("pending"));
    c.link.Close();
    Write(c.link, "x");
    EXPECT_EQ(c.link.Poll(buffer), 0u);
    EXPECT_TRUE(c.server.ReadExactly(1, 2s).empty());  // the peer sees only the connection end
}

TEST(NetLink, FloodingPeerIsDrainedInOrderWithoutGrowingMemory) {
    Connected c;
    // The sender repeats one small block so that its own memory stays flat too.
    const size_t period = 251;
    // 256 whole periods, so chunks join seamlessly and every byte equals its stream offset mod
    // 251.
    const Bytes chunk = Pattern(period * 256, period);
    // About 50 MiB, rounded down to whole chunks.
    const size_t chunks = 50 * 1024 * 1024 / chunk.size();
    const size_t total = chunks * chunk.size();

    const long rssBefore = pvtest::RssKiB();
    std::thread sender([&] {
        for (size_t i = 0; i < chunks && c.server.Send(chunk); ++i) {
        }
    });

    uint8_t buffer[pv::kPollBufferSize];
    size_t received = 0;
    size_t polls = 0;
    // SIZE_MAX means no mismatch yet; the loop stops at the first wrong offset.
    size_t firstWrong = SIZE_MAX;
    long rssPeak = rssBefore;
    auto deadline = std::chrono::steady_clock::now() + 60s;
    while (received < total && firstWrong == SIZE_MAX &&
           std::chrono::steady_clock::now() < deadline) {
        size_t n = c.link.Poll(buffer);
        if (n == 0) {
            WaitForSocket(c.link, POLLIN, 20ms);
            continue;
        }
        EXPECT_LE(n, pv::kPollBufferSize);
        for (size_t i = 0; i < n; ++i) {
            if (buffer[i] != static_cast<unsigned char>((received + i) % period)) {
                firstWrong = received + i;
                break;
            }
        }
        received += n;
        // Resident size is sampled only every 2048 polls, so sampling doesn't slow the drain.
        if (++polls % 2048 == 0) {
            rssPeak = std::max(rssPeak, pvtest::RssKiB());
        }
    }
    rssPeak = std::max(rssPeak, pvtest::RssKiB());
    c.link.Close();  // lets a sender still blocked in send fail out
    sender.join();

    EXPECT_EQ(firstWrong, SIZE_MAX);
    EXPECT_EQ(received, total);
    // Growth is checked only where resident-size readings mean something; 50 MiB passing through
    // must add less than 4 MiB.
    if (pvtest::kRssMeaningful) {
        EXPECT_LT(rssPeak - rssBefore, 4 * 1024) << "KiB grown while draining";
    }
}

}  // namespace
