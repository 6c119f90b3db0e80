#include "links/link_factory.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <memory>
#include <string>

#include "support/loopback_server.h"
#include "support/pty_pair.h"

namespace {

using pv::OpenFailure;
using pv::OpenStep;

// A connect on the loopback ends almost at once; a Pending one is seen through here.
OpenStep Opened(pv::Link& link) {
    OpenStep step = link.StartOpen();
    while (step == OpenStep::Pending) {
        pollfd p{link.Fd(), POLLOUT, 0};
        if (::poll(&p, 1, 5000) != 1) {
            link.GiveUpOpen();
            return OpenStep::Failed;
        }
        step = link.FinishOpen();
    }
    return step;
}

// Each target gets the link of its kind, which opens what that target names; only the serial
// one carries line control, with the flow control its target asked for.
TEST(MakeLink, EachTargetOpensItsOwnKind) {
    pvtest::PtyPair pty;
    const auto serial =
        pv::MakeLink(pv::SerialTarget{pty.SlavePath(), "9600,n,8,1", pv::FlowControl::XonXoff});
    ASSERT_EQ(Opened(*serial), OpenStep::Opened);
    ASSERT_NE(serial->Lines(), nullptr);
    EXPECT_EQ(serial->Lines()->Flow(), pv::FlowControl::XonXoff);
    EXPECT_EQ(serial->Lines()->ModemBits(), -1);  // a pty has no modem lines
    const unsigned char ping[] = {'A'};
    EXPECT_EQ(serial->Write(ping, 1), 1u);
    EXPECT_EQ(pty.ReadExactly(1), std::vector<unsigned char>{'A'});

    pvtest::LoopbackServer server;
    const auto net = pv::MakeLink(pv::NetTarget{"127.0.0.1", server.PortText()});
    EXPECT_EQ(net->Lines(), nullptr);
    ASSERT_EQ(Opened(*net), OpenStep::Opened);
    ASSERT_TRUE(server.Accept());
    EXPECT_EQ(net->Write(ping, 1), 1u);
    EXPECT_EQ(server.ReadExactly(1), std::vector<unsigned char>{'A'});
}

// A failed open keeps its kind's reason, read before anything is touched where it can be.
TEST(MakeLink, FailuresKeepTheirKindsReasons) {
    pvtest::PtyPair pty;
    const struct {
        pv::LinkTarget target;
        OpenFailure::Kind kind;
    } cases[] = {
        {pv::SerialTarget{"/nonexistent/ttyUSB9", "9600,n,8,1"}, OpenFailure::Kind::NoDevice},
        {pv::SerialTarget{pty.SlavePath(), "9600,x,8,1"}, OpenFailure::Kind::BadSettings},
        {pv::NetTarget{"999.1.1.1", "5003"}, OpenFailure::Kind::BadAddress},
        {pv::NetTarget{"127.0.0.1", "70000"}, OpenFailure::Kind::BadPort},
        // A port on a device server is named as a serial port and read before any connect.
        {pv::SerialTarget{"rfc2217://999.1.1.1:5003", "9600,n,8,1"}, OpenFailure::Kind::BadAddress},
        {pv::SerialTarget{"RFC2217://127.0.0.1", "9600,n,8,1"}, OpenFailure::Kind::BadPort},
        {pv::SerialTarget{"rfc2217://127.0.0.1:5003", "9600,n,9,1"},
         OpenFailure::Kind::BadSettings},
    };
    for (const auto& c : cases) {
        const auto link = pv::MakeLink(c.target);
        const std::string what = pv::TargetName(c.target);
        EXPECT_EQ(link->StartOpen(), OpenStep::Failed) << what;
        EXPECT_EQ(link->LastOpenFailure().kind, c.kind) << what;
        EXPECT_FALSE(link->IsOpen()) << what;
    }
}

}  // namespace
