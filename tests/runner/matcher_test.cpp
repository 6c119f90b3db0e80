/*
 * Tests the matching side of the runner: Inbox keeps, for each pending byte, the time of the poll
 * that brought it; Expectation finds a step's match in bytes that arrive in pieces; PacketMatches
 * checks one received packet against an expect step that has a block check. Steps come from
 * ReadScript, the same parser that reads scripts. Expectation keeps no more than the step it was
 * built from, and each Find is given the whole pending buffer, which grows with every piece.
 */
#include "runner/matcher.h"

#include <gtest/gtest.h>

namespace pv::run {
namespace {

// Parses a one-line script and returns its first step; a parse error fails the test and names the
// line.
Step One(const char* line) {
    Script s = ReadScript(line);
    EXPECT_TRUE(s.errors.empty()) << line;
    return s.steps.at(0);
}

// Each byte keeps the time of the Add that brought it, including after bytes ahead of it are
// consumed.
TEST(InboxTest, EachByteKeepsTheTimeItsPollBroughtIt) {
    const Clock::time_point t0 = Clock::now();
    const auto t1 = t0 + std::chrono::milliseconds(5);
    Inbox inbox;
    inbox.Add("AB", t0);
    // An empty Add brings no byte, so no byte gets time t1 from it.
    inbox.Add("", t1);  // an empty poll adds nothing
    inbox.Add("CD", t1);
    // Index 1 is 'B' from the first Add; index 2 is 'C' from the third.
    EXPECT_EQ(inbox.ArrivalOf(1), t0);
    EXPECT_EQ(inbox.ArrivalOf(2), t1);
    // Consuming three bytes leaves "D", which is now at index 0 and still keeps t1.
    inbox.Consume(3);
    EXPECT_EQ(inbox.Pending(), QByteArray("D"));
    EXPECT_EQ(inbox.ArrivalOf(0), t1);
    // "E" goes after "D", at index 1, with its own time.
    inbox.Add("E", t0 + std::chrono::milliseconds(9));
    EXPECT_EQ(inbox.ArrivalOf(1), t0 + std::chrono::milliseconds(9));
}

// Bytes come in pieces; each kind must find a match that straddles two of them, and only once
// the whole of it is there.
TEST(ExpectationTest, FindsAMatchSplitAcrossPolls) {
    // start and end are byte offsets into the joined pieces, with end just past the match.
    struct Case {
        const char* step;
        std::vector<QByteArray> pieces;
        qsizetype start;
        qsizetype end;
    };
    const std::vector<Case> cases = {
        {"expect PONG", {"xxPO", "N", "Gyy"}, 2, 6},
        {"expect \"\"", {"x"}, 0, 0},
        {"expect hex 06 15", {"\x06", "\x15"}, 0, 2},
        {"expect hex 01 03 ?? ?? 0D", {"\x05\x01\x03", "\xAA", "\x01\x0D"}, 1, 6},
        {"expect hex 01 ?? 02", {"\x01\x01", "\x01\x02"}, 1, 4},
        {"expect /V[0-9]+\\.[0-9]/", {"ok V1", "2.", "5\r"}, 3, 8},
        {"expect frame",
         {"\x01"
          "A4",
          "0", "\r"},
         0,
         5},
        {"expect frame",
         {"\x01"
          "A41\r\x01"
          "B",
          "43\r"},
         5,
         10},
    };
    // Each case uses a new Expectation fed a growing buffer, the way the runner's pending bytes
    // grow from poll to poll.
    for (const Case& c : cases) {
        const Step step = One(c.step);
        Expectation e(step);
        QByteArray pending;
        std::optional<Match> m;
        // Find runs after every piece, so a match that comes too early is caught at the piece
        // where it happens.
        for (size_t i = 0; i < c.pieces.size(); ++i) {
            pending += c.pieces[i];
            // Find is given all the bytes so far, not just the newest piece.
            m = e.Find(pending);
            if (i + 1 < c.pieces.size()) {
                EXPECT_FALSE(m) << c.step << " matched early, after piece " << i;
            }
        }
        ASSERT_TRUE(m) << c.step;
        // The match is taken from the last Find, once every piece is in.
        EXPECT_EQ(m->start, c.start) << c.step;
        EXPECT_EQ(m->end, c.end) << c.step;
    }
}

// A frame that does not match is reported separately from no match at all.
TEST(ExpectationTest, TellsAWrongFrame) {
    const Step step = One("expect frame");
    Expectation e(step);
    EXPECT_FALSE(
        e.Find(QByteArray("\x01"
                          "A41\r")));
    EXPECT_TRUE(e.SawWrongFrame());
}

// A block check ends the packet, but for the end bytes that ended it; the bytes before it are
// those of the step, "??" any byte.
TEST(PacketMatchesTest, ChecksAloneOrAfterTheBytes) {
    // A seven-byte answer that the check must cover; `right` adds its CRC in the order the step
    // expects.
    const QByteArray answer = QByteArray::fromHex("010304000A0014");  // its CRC: DA 3E
    const QByteArray right = answer + QByteArray::fromHex("DA3E");
    const QByteArray crlf("\r\n");
    struct Case {
        const char* step;
        QByteArray packet;
        QByteArray end;  // the end rule's bytes
        bool matches;
    };
    const Case cases[] = {
        {"expect check crc16-modbus", right, {}, true},
        {"expect check crc16-modbus", answer + QByteArray::fromHex("DA3F"), {}, false},
        {"expect check crc16-modbus be", right, {}, false},
        {"expect check crc16-modbus", QByteArray::fromHex("FFFF"), {}, false},  // a check alone
        {"expect check crc16-modbus", right + crlf, crlf, true},
        {"expect check crc16-modbus", right + crlf, {}, false},  // no end rule: CR LF is data
        {"expect hex 01 03 04 ?? ?? ?? ?? check crc16-modbus", right, {}, true},
        {"expect hex 01 03 04 ?? ?? ?? ?? check crc16-modbus", right + crlf, crlf, true},
        {"expect hex 01 03 04 00 0A 00 15 check crc16-modbus", right, {}, false},
        {"expect hex 01 03 04 ?? ?? ?? check crc16-modbus", right, {}, false},  // one short
        {"expect hex 01 03 04 ?? ?? ?? ?? ?? check crc16-modbus", right, {}, false},
        {"expect hex 01 03 04 ?? ?? ?? ?? check crc16-modbus",
         answer + QByteArray::fromHex("3EDA"),
         {},
         false},
        {"expect hex 31 32 check sum8 within 5", "12c", {}, true},
        {"expect hex 31 32 check sum8", "12d", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        // The "packet gap" line comes first, so the expect under test is step 1.
        Script s = ReadScript(QByteArray("packet gap 20\n") + c.step);
        ASSERT_TRUE(s.errors.empty()) << s.errors[0].message.toStdString();
        // `end` is given only where the end rule supplies the CR LF; without it those two bytes
        // count as packet data and the check fails.
        EXPECT_EQ(PacketMatches(s.steps.at(1), c.packet, c.end), c.matches);
    }
}

}  // namespace
}  // namespace pv::run
