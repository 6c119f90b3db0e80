#include "links/rfc2217_link.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <termios.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <future>
#include <vector>

#include "links/link_factory.h"
#include "links/modem_control.h"
#include "support/pty_pair.h"
#include "support/rfc2217_peer.h"
#include "support/ser2net.h"

namespace {

using pv::OpenFailure;
using pv::OpenStep;
using pvtest::Rfc2217Peer;
using Bytes = std::vector<uint8_t>;
using Reply = Rfc2217Peer::Reply;
using Remote = OpenFailure::Remote;

// Sees an open through as the window's event loop would: on the descriptor it waits on, and on
// the recheck when nothing comes.
OpenStep OpenNow(pv::Link& link) {
    OpenStep step = link.StartOpen();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (step == OpenStep::Pending && std::chrono::steady_clock::now() < deadline) {
        pollfd p{link.Fd(), static_cast<short>(link.PendingOnRead() ? POLLIN : POLLOUT), 0};
        const auto recheck = link.PendingRecheck().count();
        ::poll(&p, 1, recheck > 0 ? static_cast<int>(recheck) : 1000);
        step = link.FinishOpen();
    }
    return step;
}

// Polls until `count` data bytes came, or `timeout` passed.
Bytes PollFor(pv::Link& link, size_t count,
              std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    Bytes got;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (got.size() < count && std::chrono::steady_clock::now() < deadline) {
        uint8_t buffer[pv::kPollBufferSize];
        const size_t n = link.Poll(buffer);
        got.insert(got.end(), buffer, buffer + n);
        if (n == 0 && !link.HasBuffered()) {
            pollfd p{link.Fd(), POLLIN, 0};
            ::poll(&p, 1, 10);
        }
    }
    return got;
}

std::unique_ptr<pv::Link> LinkTo(const Rfc2217Peer& peer, const std::string& settings,
                                 pv::FlowControl flow = pv::FlowControl::None) {
    return pv::MakeLink(pv::SerialTarget{peer.PortName(), settings, flow});
}

bool HasRequest(const Rfc2217Peer& peer, const Bytes& request) {
    for (const Bytes& r : peer.Requests()) {
        if (r == request) {
            return true;
        }
    }
    return false;
}

// The requests go as the settings and flow control say, and a server that confirms them all
// opens a port with every item of line control.
TEST(Rfc2217Link, ConfirmedSettingsOpen) {
    Rfc2217Peer peer({});
    const auto link = LinkTo(peer, "115200,e,7,1.5", pv::FlowControl::RtsCts);
    ASSERT_EQ(OpenNow(*link), OpenStep::Opened) << static_cast<int>(link->LastOpenFailure().kind);
    const Bytes opening{255, 251, 0, 255, 253, 0, 255, 251, 44};
    const Bytes received = peer.Received();
    EXPECT_EQ(Bytes(received.begin(), received.begin() + 9), opening);
    for (const Bytes& request :
         {Bytes{1, 0, 1, 0xC2, 0}, Bytes{2, 7}, Bytes{3, 3}, Bytes{4, 3}, Bytes{5, 3}}) {
        EXPECT_TRUE(HasRequest(peer, request)) << int(request[0]);
    }
    pv::LineControl* lines = link->Lines();
    ASSERT_NE(lines, nullptr);
    EXPECT_EQ(lines->Unconfirmed(), 0);
    EXPECT_EQ(lines->Flow(), pv::FlowControl::RtsCts);
    // The peer keeps DTR and RTS raised, and says so when asked.
    EXPECT_EQ(lines->ModemBits(), pv::modem::kDtr | pv::modem::kRts);
}

// A refusal fails the open and names what was refused.
TEST(Rfc2217Link, RefusalsFailTheOpen) {
    const struct {
        Reply Rfc2217Peer::Script::*field;
        Remote remote;
        const char* value;
    } cases[] = {
        {&Rfc2217Peer::Script::binaryToServer, Remote::Binary, ""},
        {&Rfc2217Peer::Script::binaryFromServer, Remote::Binary, ""},
        {&Rfc2217Peer::Script::comPort, Remote::ComPort, ""},
        {&Rfc2217Peer::Script::rate, Remote::Rate, "57600"},
        {&Rfc2217Peer::Script::dataSize, Remote::DataBits, "8"},
        {&Rfc2217Peer::Script::parity, Remote::Parity, "n"},
        {&Rfc2217Peer::Script::stopSize, Remote::StopBits, "2"},
        {&Rfc2217Peer::Script::flow, Remote::Flow, "XON/XOFF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.remote));
        Rfc2217Peer::Script script;
        script.*c.field = Reply::Refuse;
        Rfc2217Peer peer(script);
        const auto link = LinkTo(peer, "57600,n,8,2", pv::FlowControl::XonXoff);
        EXPECT_EQ(OpenNow(*link), OpenStep::Failed);
        const OpenFailure& f = link->LastOpenFailure();
        EXPECT_EQ(f.kind, OpenFailure::Kind::ServerRefused);
        EXPECT_EQ(f.remote, c.remote);
        EXPECT_EQ(f.remoteValue, c.value);
        EXPECT_EQ(f.address, "127.0.0.1");
        EXPECT_FALSE(link->IsOpen());
        EXPECT_EQ(link->Fd(), -1);
    }
}

// A server that keeps quiet about the options or the framing fails the open after a second;
// one that keeps quiet about line control opens, with those items unconfirmed.
TEST(Rfc2217Link, SilenceFailsTheFramingAndGreysLineControl) {
    using Field = Reply Rfc2217Peer::Script::*;
    const struct {
        std::vector<Field> silent;
        Remote remote;  // None: the port opens
        const char* value;
        int unconfirmed;
    } cases[] = {
        {{&Rfc2217Peer::Script::comPort}, Remote::ComPort, "", 0},
        {{&Rfc2217Peer::Script::rate}, Remote::Rate, "9600", 0},
        {{&Rfc2217Peer::Script::dtr, &Rfc2217Peer::Script::breakState, &Rfc2217Peer::Script::flow},
         Remote::None,
         "",
         pv::kItemDtr | pv::kItemBreak | pv::kItemFlow},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.remote));
        Rfc2217Peer::Script script;
        for (const Field f : c.silent) {
            script.*f = Reply::Silent;
        }
        Rfc2217Peer peer(script);
        const auto link = LinkTo(peer, "9600,n,8,1");
        const OpenStep step = OpenNow(*link);
        if (c.remote == Remote::None) {
            ASSERT_EQ(step, OpenStep::Opened);
            EXPECT_EQ(link->Lines()->Unconfirmed(), c.unconfirmed);
            continue;
        }
        EXPECT_EQ(step, OpenStep::Failed);
        const OpenFailure& f = link->LastOpenFailure();
        EXPECT_EQ(f.kind, OpenFailure::Kind::ServerNoAnswer);
        EXPECT_EQ(f.remote, c.remote);
        EXPECT_EQ(f.remoteValue, c.value);
        EXPECT_EQ(f.waitedMs, 1000);
    }
}

// What the server says of its lines reaches the modem bits and wakes a wait on them; DTR, RTS
// and the break go to the server, whose answer is the state the line keeps.
TEST(Rfc2217Link, ModemStateBreakAndOutputLines) {
    Rfc2217Peer::Script script;
    script.rts = Reply::Refuse;
    Rfc2217Peer peer(script);
    const auto link = LinkTo(peer, "9600,n,8,1");
    ASSERT_EQ(OpenNow(*link), OpenStep::Opened);
    pv::LineControl& lines = *link->Lines();

    // A notification that comes before the wait begins is no change for it: notify until the
    // wait has seen one.
    auto wait = std::async(std::launch::async, [&lines] { return lines.WaitLineChange(); });
    bool woke = false;
    for (int i = 0; i < 100 && !woke; ++i) {
        peer.SendModemState(i % 2 == 0 ? 0x11 : 0x31);
        PollFor(*link, 1, std::chrono::milliseconds(20));  // nothing but the notification comes
        woke = wait.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    }
    if (!woke) {
        lines.WakeLineWait(pthread_self());
    }
    ASSERT_TRUE(woke);
    EXPECT_EQ(wait.get(), 0);
    peer.SendModemState(0x31);  // CTS and DSR, with a delta bit
    PollFor(*link, 1, std::chrono::milliseconds(100));
    EXPECT_EQ(lines.ModemBits() & pv::modem::kInputs, pv::modem::kCts | pv::modem::kDsr);

    EXPECT_TRUE(lines.SetBreak(true));
    EXPECT_TRUE(lines.SetBreak(false));
    EXPECT_TRUE(lines.SetOutputLine(pv::modem::kDtr, false));
    EXPECT_EQ(lines.ModemBits() & pv::modem::kDtr, 0);
    EXPECT_TRUE(lines.SetOutputLine(pv::modem::kRts, false));
    ASSERT_TRUE(peer.WaitUntil([](const Rfc2217Peer& p) { return HasRequest(p, {5, 12}); }));
    for (const Bytes& request : {Bytes{5, 5}, Bytes{5, 6}, Bytes{5, 9}, Bytes{5, 12}}) {
        EXPECT_TRUE(HasRequest(peer, request)) << int(request[1]);
    }
    // The peer keeps RTS up whatever is asked: the line shows what it kept.
    PollFor(*link, 1, std::chrono::milliseconds(200));
    EXPECT_NE(lines.ModemBits() & pv::modem::kRts, 0);

    // A wait ends when woken, and fails once the link is closed.
    lines.WakeLineWait(pthread_self());
    EXPECT_EQ(lines.WaitLineChange(), EINTR);
    link->Close();
    EXPECT_EQ(lines.WaitLineChange(), EBADF);
    EXPECT_EQ(lines.ModemBits(), -1);
}

// Every byte value passes both ways unchanged, 255 included.
TEST(Rfc2217Link, EveryByteBothWays) {
    Rfc2217Peer peer({});
    const auto link = LinkTo(peer, "9600,n,8,1");
    ASSERT_EQ(OpenNow(*link), OpenStep::Opened);
    Bytes all;
    for (int repeat = 0; repeat < 8; ++repeat) {
        for (int b = 0; b < 256; ++b) {
            all.push_back(static_cast<uint8_t>(b));
        }
    }
    EXPECT_EQ(link->Write(all.data(), all.size()), all.size());
    ASSERT_TRUE(
        peer.WaitUntil([&](const Rfc2217Peer& p) { return p.Data().size() >= all.size(); }));
    EXPECT_EQ(peer.Data(), all);

    peer.SendData(all);
    EXPECT_EQ(PollFor(*link, all.size()), all);
}

// Options the client does not know are refused, and data that comes before the answers waits
// for the first polls; a server that hangs up while the port is set up fails the open.
TEST(Rfc2217Link, UnknownOptionsEarlyDataAndHangUp) {
    Rfc2217Peer::Script script;
    script.greeting = {255, 251, 1, 255, 253, 24, 'h', 'i', 255, 255};
    Rfc2217Peer peer(script);
    const auto link = LinkTo(peer, "9600,n,8,1");
    ASSERT_EQ(OpenNow(*link), OpenStep::Opened);
    EXPECT_EQ(PollFor(*link, 3), (Bytes{'h', 'i', 255}));
    const Bytes received = peer.Received();
    const Bytes refusals{255, 254, 1, 255, 252, 24};
    EXPECT_NE(std::search(received.begin(), received.end(), refusals.begin(), refusals.end()),
              received.end());

    Rfc2217Peer::Script silent;
    silent.comPort = Reply::Silent;
    Rfc2217Peer leaving(silent);
    const auto second = LinkTo(leaving, "9600,n,8,1");
    auto hangUp = std::async(std::launch::async, [&leaving] {
        leaving.WaitUntil([](const Rfc2217Peer& p) { return p.Received().size() >= 9; });
        leaving.CloseClient();
    });
    EXPECT_EQ(OpenNow(*second), OpenStep::Failed);
    hangUp.get();
    EXPECT_EQ(second->LastOpenFailure().kind, OpenFailure::Kind::ServerClosed);
}

// A server that floods the client with requests and never reads the answers holds up
// neither the polls nor the data that follows.
TEST(Rfc2217Link, AServerThatNeverReadsItsAnswersStopsNothing) {
    Rfc2217Peer peer({});
    const auto link = LinkTo(peer, "9600,n,8,1");
    ASSERT_EQ(OpenNow(*link), OpenStep::Opened);
    peer.StopReading();
    Bytes flood;
    for (int i = 0; i < 8'000'000; ++i) {
        flood.insert(flood.end(), {255, 253, 200});  // each asks for an answer
    }
    flood.push_back('z');
    auto sending = std::async(std::launch::async, [&] { peer.SendRaw(flood); });
    EXPECT_EQ(PollFor(*link, 1, std::chrono::seconds(60)), Bytes{'z'});
    link->Close();  // a send still blocked ends
    sending.get();
}

}  // namespace

namespace {

// ser2net in front of a pty: the speed typed reaches the line, and every byte value, CR and
// CR LF among them, passes both ways unchanged. A pty keeps 8 bits and no parity whatever is
// confirmed, so the speed is what can be read back.
TEST(Rfc2217Ser2net, SpeedAndEveryByteBothWays) {
    pvtest::PtyPair pty;
    pvtest::Ser2net server(pty.SlavePath());
    if (!server.Why().empty()) {
        GTEST_SKIP() << server.Why();
    }
    const auto link = pv::MakeLink(pv::SerialTarget{server.PortName(), "115200,n,8,1"});
    ASSERT_EQ(OpenNow(*link), OpenStep::Opened)
        << static_cast<int>(link->LastOpenFailure().kind) << " "
        << static_cast<int>(link->LastOpenFailure().remote);
    EXPECT_EQ(pty.Speed(), static_cast<unsigned>(B115200));

    Bytes all;
    for (int b = 0; b < 256; ++b) {
        all.push_back(static_cast<uint8_t>(b));
    }
    for (const char* text : {"\r", "\r\n", "a\rb", "\r\r\n\n"}) {
        all.insert(all.end(), text, text + std::strlen(text));
    }
    all.insert(all.end(), {'\r', 0, 255, 255, '\r'});
    EXPECT_EQ(link->Write(all.data(), all.size()), all.size());
    EXPECT_EQ(pty.ReadExactly(all.size()), all);

    pty.Write(all);
    EXPECT_EQ(PollFor(*link, all.size()), all);
}

}  // namespace
