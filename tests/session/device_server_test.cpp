#include <gtest/gtest.h>

#include <QSignalSpy>

#include <vector>

#include "links/line_control.h"
#include "links/modem_control.h"
#include "session/session_engine.h"
#include "support/rfc2217_peer.h"
#include "support/wait.h"

namespace {

using pv::SessionEngine;
using pvtest::Rfc2217Peer;
namespace modem = pv::modem;

bool HasRequest(const Rfc2217Peer& peer, const std::vector<uint8_t>& request) {
    for (const auto& r : peer.Requests()) {
        if (r == request) {
            return true;
        }
    }
    return false;
}

// The window waits for neither the connect nor the answers: the open ends in the event loop,
// a server that keeps DTR to itself leaves it unconfirmed, data that came with the answers
// (more than one poll takes) is all shown, the server's lines light up, and the break and 255
// reach the server.
TEST(DeviceServer, OpensInTheEventLoopAndCarriesLinesAndData) {
    Rfc2217Peer::Script script;
    script.dtr = Rfc2217Peer::Reply::Silent;
    // A greeting of data that comes before the answers.
    script.greeting.assign(5000, 'g');
    Rfc2217Peer peer(script);
    SessionEngine e;
    QSignalSpy opened(&e, &SessionEngine::opened);
    e.Open(pv::SerialTarget{peer.PortName(), "19200,n,8,1"});
    EXPECT_TRUE(e.IsOpening());
    PV_TRY_VERIFY(opened.count() == 1);
    ASSERT_NE(e.Lines(), nullptr);
    EXPECT_EQ(e.Lines()->Unconfirmed(), pv::kItemDtr);
    PV_TRY_VERIFY(e.BytesReceived() == 5000u);

    peer.SendModemState(0xB0);  // CTS, DSR and DCD
    PV_TRY_VERIFY((e.ModemBits() & modem::kInputs) == (modem::kCts | modem::kDsr | modem::kDcd));

    ASSERT_TRUE(e.SendBreak());
    PV_TRY_VERIFY(HasRequest(peer, {5, 6}));
    EXPECT_TRUE(HasRequest(peer, {5, 5}));

    const uint8_t bytes[] = {'a', 255, 'b'};
    EXPECT_EQ(e.Write(bytes, 3), 3u);
    PV_TRY_VERIFY(peer.Data() == std::vector<uint8_t>(bytes, bytes + 3));
    EXPECT_EQ(e.BytesSent(), 3u);
    e.Close();
}

TEST(DeviceServer, RefusedSettingFailsTheOpen) {
    Rfc2217Peer::Script script;
    script.parity = Rfc2217Peer::Reply::Refuse;
    Rfc2217Peer peer(script);
    SessionEngine e;
    QSignalSpy failed(&e, &SessionEngine::openFailed);
    e.Open(pv::SerialTarget{peer.PortName(), "9600,e,8,1"});
    PV_TRY_VERIFY(failed.count() == 1);
    EXPECT_EQ(e.LastOpenFailure().kind, pv::OpenFailure::Kind::ServerRefused);
    EXPECT_EQ(e.LastOpenFailure().remote, pv::OpenFailure::Remote::Parity);
    EXPECT_FALSE(e.IsOpen());
}

}  // namespace
