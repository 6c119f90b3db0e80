// Packet mode of the receive model: a packet per line, with its time, length and answer time.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QStringList>

#include <vector>

#include "model_lines.h"
#include "views/receive_model.h"

namespace pv {
namespace {

// 10:20:30.456 local time.
const int64_t kT0Us =
    QDateTime(QDate(2026, 12, 13), QTime(10, 20, 30, 456)).toMSecsSinceEpoch() * 1000;

// A model in packet mode on a clock the test moves.
struct Packets {
    // The clock lambda captures this, so it reads this object's now. The timestamp mode is set
    // before packet mode is turned on.
    explicit Packets(PacketRules rules, Timestamps stamps = Timestamps::Off) {
        model.SetMicroClock([this] { return now; });
        model.SetTimestamps(stamps);
        model.SetPackets(rules);
    }
    // `bytes` read `us` after the start; nothing but a look at the clock when empty.
    void At(int64_t us, const QByteArray& bytes = {}) {
        // now is moved first, so the feed or the look sees the new time.
        now = kT0Us + us;
        if (bytes.isEmpty()) {
            model.LookAtClock();
        } else {
            model.ShowReceived(reinterpret_cast<const uint8_t*>(bytes.constData()),
                               static_cast<size_t>(bytes.size()));
        }
    }
    ReceiveModel model;
    int64_t now = kT0Us;
};

// Rules with only the gap set; every other field keeps its default.
PacketRules Gap(int ms) {
    PacketRules r;
    r.gapMs = ms;
    return r;
}

// Traced: "A\r" at 0 and "B\n" at 20 ms form one 4-byte packet, ended by LF and timed at 0. "C" at
// 30 ms and its LF at 40 ms form the second packet, timed 10:20:30.486 or +00.030. "D" stays under
// way.
TEST(ReceivePacketsTest, EachPacketIsALineOfBothViewsWithItsFirstBytesTimeAndLength) {
    PacketRules endLf;
    endLf.end = "\n";
    struct Case {
        const char* name;
        PacketRules rules;
        Timestamps stamps;
        QStringList text, hex;
    };
    const std::vector<Case> cases = {
        {"no time when the timestamps are off; byte 13 is a control byte like any other",
         endLf,
         Timestamps::Off,
         {"[4] A\u240DB\u240A", "[2] C\u240A"},
         {"[4] 41 0D 42 0A ", "[2] 43 0A "}},
        {"the time of the first byte, not of the last",
         endLf,
         Timestamps::Time,
         {"10:20:30.456 [4] A\u240DB\u240A", "10:20:30.486 [2] C\u240A"},
         {"10:20:30.456 [4] 41 0D 42 0A ", "10:20:30.486 [2] 43 0A "}},
        {"delta: since the first byte of the packet before",
         endLf,
         Timestamps::Delta,
         {"+00.000 [4] A\u240DB\u240A", "+00.030 [2] C\u240A"},
         {"+00.000 [4] 41 0D 42 0A ", "+00.030 [2] 43 0A "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Packets p(c.rules, c.stamps);
        p.At(0, "A\r");
        p.At(20'000, "B\n");
        p.At(30'000, "C");
        p.At(40'000, "\nD");  // under way: not shown yet
        EXPECT_EQ(Lines(p.model, ReceiveModel::Text), c.text);
        EXPECT_EQ(Lines(p.model, ReceiveModel::Hex), c.hex);
        EXPECT_EQ(p.model.RecvLineCount, 2);
        // The prefix runs through "] ", so it covers both the time and the length field; "[4] "
        // alone is 4 characters.
        EXPECT_EQ(p.model.Lines(ReceiveModel::Text).Tag(0).prefix,
                  c.text[0].indexOf(QChar(']')) + 2);
    }
}

// 100 bytes in one packet: text rows of 81 give 81 + 19, and hex rows of 54 give 54 + 46. The
// first row's prefix is "[100] " (6 characters), and a following row's is "↳ " (2).
TEST(ReceivePacketsTest, ALongPacketGoesOnInMarkedRowsByTheLineRules) {
    Packets p(Gap(10));
    p.At(0, QByteArray(100, 'x'));
    // The look at 10 ms is when the gap runs out, and it ends the packet.
    p.At(10'000);
    const QStringList text = Lines(p.model, ReceiveModel::Text);
    ASSERT_EQ(text.size(), 2);
    EXPECT_EQ(text[0], "[100] " + QString(81, 'x'));
    EXPECT_EQ(text[1], QString("\u21B3 ") + QString(19, 'x'));
    const QStringList hex = Lines(p.model, ReceiveModel::Hex);
    ASSERT_EQ(hex.size(), 2);
    EXPECT_EQ(hex[0].size(), 6 + 54 * 3);
    EXPECT_EQ(hex[1].size(), 2 + 46 * 3);
    EXPECT_EQ(p.model.Lines(ReceiveModel::Hex).Tag(1).prefix, 2);

    // Exactly a row's worth opens no empty row.
    Packets q(Gap(10));
    q.At(0, QByteArray(81, 'y'));
    q.At(20'000);
    EXPECT_EQ(Lines(q.model, ReceiveModel::Text).size(), 1);
}

// While a packet is under way, LookAtClock returns the ms left before the gap ends it. Once the
// packet has ended, or when nothing is under way, it returns -1.
TEST(ReceivePacketsTest, AQuietLinesLastPacketEndsAtTheLookWhenItsGapHasRunOut) {
    Packets p(Gap(10));
    p.At(0, "AB");
    p.At(3'000, "C");
    EXPECT_EQ(p.model.LookAtClock(), 10);  // quiet since 3 ms: the gap runs out at 13
    p.now = kT0Us + 12'999;
    // 1 µs before the gap runs out it still returns 1, so part of a ms counts as one, and the
    // packet is not shown yet.
    EXPECT_EQ(p.model.LookAtClock(), 1);
    EXPECT_TRUE(Lines(p.model, ReceiveModel::Text).isEmpty());
    p.now = kT0Us + 13'000;
    EXPECT_EQ(p.model.LookAtClock(), -1);
    EXPECT_EQ(Lines(p.model, ReceiveModel::Text), QStringList{"[3] ABC"});
    EXPECT_EQ(p.model.LookAtClock(), -1);  // nothing under way
}

// The answer time runs from the last NoteSent before a packet to that packet's first byte, and
// only the first packet after a send gets one. A: 13.449 − 1 = 12.449 ms, shown to one decimal. C:
// 40 − 35 = 5.0. D: 70 − 45 = 25.0, since the send during C counts for the next packet.
TEST(ReceivePacketsTest, TheFirstPacketAfterASendHasTheTimeFromItsLastByte) {
    Packets p(Gap(10));
    std::vector<std::pair<Packet, int64_t>> hooked;
    // The hook gets each packet as it ends, with its answer time in µs, or -1 when it has none.
    p.model.SetPacketHook([&](const Packet& pk, int64_t answer) {
        hooked.push_back({pk, answer});
    });
    p.model.NoteSent(kT0Us + 1'000);
    p.At(13'449, "A");  // 12.449 ms after the send
    p.At(30'000, "B");  // no send since: no answer time
    p.model.NoteSent(kT0Us + 35'000);
    p.At(40'000, "C");                 // ends B; C is 5 ms after the send
    p.model.NoteSent(kT0Us + 45'000);  // sent while C is under way: the next packet's
    // At 50 ms the gap after C runs out and ends C.
    p.At(50'000);
    p.At(70'000, "D");
    p.At(80'000);
    EXPECT_EQ(
        Lines(p.model, ReceiveModel::Text),
        (QStringList{"[1] \u21A912.4 ms A", "[1] B", "[1] \u21A95.0 ms C", "[1] \u21A925.0 ms D"}));
    EXPECT_EQ(p.model.LastAnswerUs, 25'000);
    EXPECT_EQ(p.model.Answers, 3);
    ASSERT_EQ(hooked.size(), 4u);
    EXPECT_EQ(hooked[0].second, 12'449);
    EXPECT_EQ(hooked[1].second, -1);
    EXPECT_EQ(hooked[3].first.firstUs, kT0Us + 70'000);
}

// Switching modes ends whatever is under way in the old mode, so bytes never join a line or packet
// of the other mode. "half" becomes its own line, and empty PacketRules return to line mode, with
// P shown as "[1] P".
TEST(ReceivePacketsTest, TurningPacketsOnAndOffNeverLosesOrMergesBytes) {
    ReceiveModel m;
    int64_t now = kT0Us;
    m.SetMicroClock([&] { return now; });
    auto feed = [&](const QByteArray& b) {
        m.ShowReceived(reinterpret_cast<const uint8_t*>(b.constData()),
                       static_cast<size_t>(b.size()));
    };
    feed("line\rhalf");
    m.SetPackets(Gap(10));  // the line under way ends
    feed("P");
    m.SetPackets(PacketRules{});  // the packet under way shows as it is
    feed("x\r");
    EXPECT_EQ(Lines(m, ReceiveModel::Text), (QStringList{"line", "half", "[1] P", "x"}));
    EXPECT_EQ(Lines(m, ReceiveModel::Hex),
              (QStringList{"6C 69 6E 65 ", "68 61 6C 66 ", "[1] 50 ", "78 "}));
    EXPECT_EQ(m.RecvLineCount, 4);

    // The link closing shows the packet under way.
    m.SetPackets(Gap(10));
    feed("end");
    // FinishText also ends a packet that is under way.
    m.FinishText();
    EXPECT_EQ(Lines(m, ReceiveModel::Text).last(), "[3] end");
}

// Each packet ends by the 10 ms gap, or earlier by its end bytes. The check covers the bytes
// before the check field, and the end bytes are neither covered nor part of it. One-byte packets
// get W under both a one-byte and a two-byte check. FramesRight and FramesWrong count the packet
// checks.
TEST(ReceivePacketsTest, WithACheckEachPacketIsMarkedByWhetherItEndsWithItsRightCheck) {
    const QByteArray modbus = QByteArray::fromHex("01030000000A");  // its CRC: C5 CD
    const QByteArray digits("123456789");
    PacketRules endCrLf;
    endCrLf.end = "\r\n";
    struct Case {
        const char* name;
        PacketRules rules;
        const char* check;
        ByteOrder order;
        std::vector<QByteArray> packets;  // each ended by the gap unless the rules end it
        QString marks;
    };
    const std::vector<Case> cases = {
        {"right, then one bit off",
         Gap(10),
         "crc16-modbus",
         ByteOrder::LittleFirst,
         {modbus + "\xC5\xCD", modbus + "\xC5\xCC"},
         "RW"},
        {"high byte first",
         Gap(10),
         "crc16-modbus",
         ByteOrder::BigFirst,
         {modbus + "\xC5\xCD", modbus + "\xCD\xC5"},
         "WR"},
        {"CRC-16/CCITT-FALSE either way round",
         Gap(10),
         "crc16-ccitt-false",
         ByteOrder::BigFirst,
         {digits + "\x29\xB1", digits + "\xB1\x29"},
         "RW"},
        {"CRC-32 low byte first",
         Gap(10),
         "crc32",
         ByteOrder::LittleFirst,
         {digits + "\x26\x39\xF4\xCB"},
         "R"},
        {"too short: a check alone or less",
         Gap(10),
         "sum8",
         ByteOrder::BigFirst,
         {QByteArray(1, 0), "\xDD"},
         "WW"},
        {"too short for two bytes", Gap(10), "crc16-xmodem", ByteOrder::BigFirst, {"\x31"}, "W"},
        {"before the end bytes that ended it",
         endCrLf,
         "sum8",
         ByteOrder::BigFirst,
         {digits + "\xDD\r\n", digits + "\xDC\r\n"},
         "RW"},
        {"the end bytes are not covered",
         endCrLf,
         "xor8",
         ByteOrder::BigFirst,
         {digits + "\x31\r\n", digits + "\r\n"},
         "RW"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PacketRules rules = c.rules;
        rules.gapMs = 10;  // ends a packet the other rules leave open
        Packets p(rules);
        p.model.SetPacketCheck({FindBlockCheck(c.check), c.order});
        // Frames are not looked for in packets that have a check of their own.
        p.model.SetFrameCheck(true, 0x01);
        int64_t at = 0;
        for (const QByteArray& packet : c.packets) {
            p.At(at, packet);
            // at is moved before the look, so the look comes 20 ms after the packet, past the 10
            // ms gap, and the next packet starts then.
            p.At(at += 20'000);
        }
        EXPECT_EQ(Marks(p.model), c.marks);
        EXPECT_EQ(p.model.FramesRight, c.marks.count('R'));
        EXPECT_EQ(p.model.FramesWrong, c.marks.count('W'));
    }
}

// A packet with no check chosen is checked as a frame, so SOH, "A40", CR gives R. In line mode a
// packet check alone leaves MarksLines false, and frame checking then marks only the frame's line.
TEST(ReceivePacketsTest, WithoutACheckPacketsAreCheckedAsFramesAndLinesKeepTheFrameRule) {
    const QByteArray frame(
        "\x01"
        "A40\r");
    Packets p(Gap(10));
    p.model.SetFrameCheck(true, 0x01);
    p.At(0, frame);
    p.At(20'000);
    EXPECT_EQ(Marks(p.model), "R");

    // A check chosen changes nothing in line mode.
    ReceiveModel lines;
    lines.SetPacketCheck({FindBlockCheck("sum8"), ByteOrder::BigFirst});
    EXPECT_FALSE(lines.MarksLines());
    lines.SetFrameCheck(true, 0x01);
    Feed(lines, frame + "x\r");
    EXPECT_EQ(Marks(lines), "R.");
}

}  // namespace
}  // namespace pv
