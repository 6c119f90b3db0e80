// Sent data in the receive model's views: lines of their own, marked and tagged as sent.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QStringList>

#include "model_lines.h"
#include "views/receive_model.h"

namespace pv {
namespace {

// 10:20:30.456 local time.
const int64_t kT0Us =
    QDateTime(QDate(2026, 12, 13), QTime(10, 20, 30, 456)).toMSecsSinceEpoch() * 1000;

std::vector<bool> SentTags(const ReceiveModel& m, ReceiveModel::View view) {
    std::vector<bool> tags;
    for (int i = 0; i < Lines(m, view).size(); ++i) {
        tags.push_back(m.Lines(view).Tag(i).sent);
    }
    return tags;
}

// Line mode: the received line under way ends, the sent bytes follow on a line of their own
// with the send's time, and what arrives next starts a new line.
TEST(ReceiveSentTest, SentBytesStandOnTheirOwnLinesBetweenReceivedOnes) {
    ReceiveModel m;
    int64_t now = kT0Us;
    m.SetMicroClock([&] { return now; });
    m.SetClock([&] { return now / 1000; });  // the received lines' times, in ms
    m.SetTimestamps(Timestamps::Time);
    Feed(m, "AB");
    m.ShowSent("P\r", kT0Us + 12'000);
    now += 20'000;
    Feed(m, "CD\r");
    EXPECT_EQ(Lines(m, ReceiveModel::Text),
              (QStringList{"10:20:30.456 AB", "10:20:30.468 \u2192 P\u240D", "10:20:30.476 CD"}));
    EXPECT_EQ(
        Lines(m, ReceiveModel::Hex),
        (QStringList{"10:20:30.456 41 42 ", "10:20:30.468 \u2192 50 0D ", "10:20:30.476 43 44 "}));
    EXPECT_EQ(SentTags(m, ReceiveModel::Text), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(m.Lines(ReceiveModel::Text).Tag(1).prefix, 15);  // the time and the arrow
    EXPECT_EQ(m.RecvLineCount, 3);
}

// A long block wraps by the usual rules, every row tagged as sent; received bytes in an
// encoding keep a character that a send came in the middle of; no sent byte is checked as a
// frame.
TEST(ReceiveSentTest, LongBlocksWrapAndTheReceivedStreamIsUndisturbed) {
    ReceiveModel m;
    m.SetTextEncoding(TextEncoding::Utf8);
    m.SetFrameCheck(true, 0x01);
    Feed(m, "\xE4\xB8");  // the first two bytes of 中
    m.ShowSent(QByteArray("\x01"
                          "AB*"
                          "\r") +
                   QByteArray(100, 'x'),
               kT0Us);
    Feed(m, "\xAD\r");
    const QStringList text = Lines(m, ReceiveModel::Text);
    ASSERT_EQ(text.size(), 3);
    EXPECT_TRUE(text[0].startsWith(u"\u2192 \u2401AB*\u240Dxx"));
    EXPECT_EQ(text[1], QStringLiteral("\u21B3 ") + QString(24, 'x'));
    EXPECT_EQ(text[2], QString::fromUtf8("中"));
    EXPECT_EQ(SentTags(m, ReceiveModel::Text), (std::vector<bool>{true, true, false}));
    EXPECT_EQ(m.FramesRight + m.FramesWrong, 0);
    const QStringList hex = Lines(m, ReceiveModel::Hex);
    // The hex line under way ends before the 105 sent bytes (54 and 51 cells).
    ASSERT_EQ(hex.size(), 4);
    EXPECT_EQ(hex[0], "E4 B8 ");
    EXPECT_EQ(hex[3], "AD ");
    EXPECT_EQ(SentTags(m, ReceiveModel::Hex), (std::vector<bool>{false, true, true, false}));
}

// Packet mode: a sent block is a line between the packets; the packet under way goes on.
TEST(ReceiveSentTest, InPacketModeASendLeavesThePacketUnderWayWhole) {
    ReceiveModel m;
    int64_t now = kT0Us;
    m.SetMicroClock([&] { return now; });
    PacketRules rules;
    rules.end = "\n";
    m.SetPackets(rules);
    Feed(m, "OK\n");
    Feed(m, "AB");
    m.ShowSent("Q", now);
    Feed(m, "C\n");
    EXPECT_EQ(Lines(m, ReceiveModel::Text),
              (QStringList{"[3] OK\u240A", "\u2192 Q", "[4] ABC\u240A"}));
    EXPECT_EQ(SentTags(m, ReceiveModel::Hex), (std::vector<bool>{false, true, false}));
}

}  // namespace
}  // namespace pv
