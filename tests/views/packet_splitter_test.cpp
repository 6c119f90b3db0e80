// Cutting received bytes into packets on an injected clock.
#include <gtest/gtest.h>

#include <QStringList>

#include <vector>

#include "views/hex_text.h"
#include "views/packet_splitter.h"

namespace pv {
namespace {

// What the splitter reports, as "first ms: bytes" per packet.
class Record : public PacketSplitter::Sink {
  public:
    void PacketStarted(int64_t firstUs) override { starts.push_back(firstUs); }
    // Each ended packet must carry the firstUs of the start reported last, so starts and ends
    // alternate. The time is shown in whole milliseconds: 1,000,000 us gives "1000".
    void PacketEnded(const Packet& p) override {
        EXPECT_EQ(p.firstUs, starts.back());
        packets << QString::number(p.firstUs / 1000) + ": " + FormatHexLine(p.bytes).trimmed();
    }
    std::vector<int64_t> starts;
    QStringList packets;
};

// A read of `bytes` at `ms`, or with no bytes a look at the clock (a poll or a catch-up);
// `message` when the read is one whole datagram.
struct Event {
    int64_t ms;
    // Empty bytes turn the event into a CheckGap call instead of a Feed.
    QByteArray bytes;
    // A whole datagram is split by end bytes or length but never joined to the next, and its own
    // end ends its last part.
    bool message = false;
};

struct Case {
    const char* name;
    PacketRules rules;
    std::vector<Event> events;
    QStringList packets;  // those ended by the events
};

// A zero gap or length leaves that rule off; End("\x03") with gap 0 waits 6000 ms for its end byte
// and is not cut.
PacketRules Gap(int ms) {
    PacketRules r;
    r.gapMs = ms;
    return r;
}
// The cases that combine rules are built here, with the gap and the length after the end bytes.
PacketRules End(QByteArray end, int gapMs = 0, int length = 0) {
    PacketRules r;
    r.end = std::move(end);
    r.gapMs = gapMs;
    r.length = length;
    return r;
}
PacketRules Length(int n) {
    PacketRules r;
    r.length = n;
    return r;
}

// Only packets ended by the events are listed, and one still open is not. In the first case 28 -
// 18 = 10 ms ends "01 02 03 04" while 05 stays open. When the length equals the end bytes' size,
// both rules fire on one byte and end a single packet.
TEST(PacketSplitterTest, APacketEndsAtTheFirstRuleThatFires) {
    const std::vector<Case> cases = {
        {"gap: reads closer than the gap make one packet, split across reads",
         Gap(10),
         {{0, "\x01\x02"}, {9, "\x03"}, {18, "\x04"}, {28, "\x05"}},
         {"0: 01 02 03 04"}},
        {"gap: a look when the line has been quiet exactly the gap ends the packet",
         Gap(10),
         {{100, "A"}, {109, ""}, {110, ""}, {111, ""}},
         {"100: 41"}},
        {"gap: a look before it runs out ends nothing", Gap(10), {{0, "A"}, {5, ""}, {9, ""}}, {}},
        {"gap: the next read after the gap starts a packet of its own",
         Gap(2),
         {{0, "A"}, {2, "B"}, {3, "C"}, {5, "D"}},
         {"0: 41", "2: 42 43"}},
        {"end bytes: split across reads, several packets in one read",
         End("\r\n"),
         {{0, "ab\r"}, {1, "\ncd\r\nef\r"}, {2, "\n"}},
         {"0: 61 62 0D 0A", "1: 63 64 0D 0A", "1: 65 66 0D 0A"}},
        {"end bytes: a packet never waits for a gap it has no rule for",
         End("\x03"),
         {{0, "\x02x"}, {5000, ""}, {6000, "\x03"}},
         {"0: 02 78 03"}},
        {"length: every N bytes, across reads",
         Length(3),
         {{0, "abcd"}, {1, "efg"}},
         {"0: 61 62 63", "0: 64 65 66"}},
        {"end bytes and gap: the gap ends a packet whose end bytes never came",
         End("\r\n", 20),
         {{0, "ab\r\nc"}, {30, "d\r\n"}},
         {"0: 61 62 0D 0A", "0: 63", "30: 64 0D 0A"}},
        {"end bytes and length: whichever comes first",
         End("\n", 0, 4),
         {{0, "a\nbcdefg\n"}},
         {"0: 61 0A", "0: 62 63 64 65", "0: 66 67 0A"}},
        {"all three: the length cuts before the end bytes, the gap before both",
         End("\n", 10, 3),
         {{0, "ab"}, {15, "cdef\n"}},
         {"0: 61 62", "15: 63 64 65", "15: 66 0A"}},
        {"end bytes begun in earlier reads, after a false start",
         End("\r\r\n"),
         {{0, "a\r"}, {1, "\r"}, {2, "\r\nb\r"}, {3, "\r\n"}},
         {"0: 61 0D 0D 0D 0A", "2: 62 0D 0D 0A"}},
        {"end bytes as long as the length: both fire on one byte, one packet",
         End("\r\n", 0, 2),
         {{0, "\r\n\r\n"}},
         {"0: 0D 0A", "0: 0D 0A"}},
        {"datagrams: two read within the gap stay two packets",
         Gap(1000),
         {{0, "AB", true}, {1, "CDE", true}},
         {"0: 41 42", "1: 43 44 45"}},
        {"datagrams: the length rule splits one, its end ends the last part",
         Length(4),
         {{0, "0123456789", true}},
         {"0: 30 31 32 33", "0: 34 35 36 37", "0: 38 39"}},
        {"datagrams: end bytes within one split it, none join two",
         End("\n"),
         {{0, "a\nb", true}, {0, "c\n", true}},
         {"0: 61 0A", "0: 62", "0: 63 0A"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PacketSplitter s;
        s.SetRules(c.rules);
        Record r;
        for (const Event& e : c.events) {
            if (e.bytes.isEmpty()) {
                // Event times are in ms and the splitter's clock in microseconds, hence the factor
                // of 1000.
                s.CheckGap(e.ms * 1000, r);
            } else {
                s.Feed(reinterpret_cast<const uint8_t*>(e.bytes.constData()),
                       static_cast<size_t>(e.bytes.size()), e.ms * 1000, r, e.message);
            }
        }
        // No Finish is called, so a packet left open never shows here.
        EXPECT_EQ(r.packets, c.packets);
    }
}

// GapEndUs is the last byte's time plus the gap, 1,000,000 + 10,000 us. CheckGap returns true only
// when it ends a packet, and one microsecond early ends nothing.
TEST(PacketSplitterTest, TheGapEndsWhereItRunsOutToTheMicrosecond) {
    PacketSplitter s;
    s.SetRules(Gap(10));
    Record r;
    const uint8_t byte = 0x55;
    s.Feed(&byte, 1, 1'000'000, r);
    EXPECT_EQ(s.GapEndUs(), 1'010'000);
    EXPECT_FALSE(s.CheckGap(1'009'999, r));
    EXPECT_TRUE(s.CheckGap(1'010'000, r));
    EXPECT_EQ(s.GapEndUs(), -1);  // nothing under way: nothing to wait for
    EXPECT_EQ(r.packets, QStringList{"1000: 55"});
}

// kMaxBytes + 5 bytes read at one instant never let the gap run out, so a packet is cut at
// kMaxBytes. The last five bytes stay open until Finish ends them.
TEST(PacketSplitterTest, AStreamThatNeverGoesQuietIsCutAtTheLongestPacket) {
    PacketSplitter s;
    s.SetRules(Gap(10));
    Record r;
    const QByteArray stream(PacketSplitter::kMaxBytes + 5, 'x');
    s.Feed(reinterpret_cast<const uint8_t*>(stream.constData()), static_cast<size_t>(stream.size()),
           0, r);
    ASSERT_EQ(r.packets.size(), 1);
    EXPECT_TRUE(s.HasOpen());
    s.Finish(r);
    EXPECT_EQ(r.packets.size(), 2);
    EXPECT_EQ(r.packets[1], "0: 78 78 78 78 78");
}

// A gap is 0 or 2 to 10000 ms, and a length is at most 4096 and not negative. End bytes are hex
// pairs in either case, and a leftover single digit is refused.
TEST(PacketSplitterTest, RulesAreValidWithinTheirBounds) {
    EXPECT_TRUE(Gap(0).Valid());
    EXPECT_TRUE(Gap(2).Valid());
    EXPECT_TRUE(Gap(10000).Valid());
    EXPECT_FALSE(Gap(1).Valid());
    EXPECT_FALSE(Gap(10001).Valid());
    EXPECT_TRUE(Length(4096).Valid());
    EXPECT_FALSE(Length(4097).Valid());
    EXPECT_FALSE(Length(-1).Valid());
    QByteArray end;
    EXPECT_TRUE(ParseEndBytes("0d 0A", &end));
    EXPECT_EQ(end, QByteArray("\r\n"));
    EXPECT_FALSE(ParseEndBytes("0D 0", &end));
}

}  // namespace
}  // namespace pv
