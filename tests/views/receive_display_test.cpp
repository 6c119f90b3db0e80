/*
 * Tests ReceiveDisplay, which turns each poll of received bytes into a text view and a hex view
 * written through a ReceiveSink. It keeps counters of the characters on each view's current line
 * and of the lines ended. FakeSink rebuilds both views from the appended runs and line ends, and
 * refuses a run holding a line break, so lines end only through AppendLineEnd. The tests feed
 * fixed streams and compare the expected lines and counters. They also show that any split of a
 * stream into polls leaves the same views, and they check the byte-to-character map the text view
 * uses.
 */
#include "views/receive_display.h"

#include <gtest/gtest.h>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <random>
#include <vector>

namespace pv {
namespace {

// Models each view as a list of lines: text after the last line end is a line only if it is
// not empty. It also refuses any appended run that would break a line by itself.
class FakeSink : public ReceiveSink {
  public:
    // Lines must end only through AppendLineEnd, whose calls the display's line counters are
    // checked against, so any break character in a run is refused: CR, LF, U+2028, U+2029 and
    // U+0085.
    void Append(View view, const QString& chars) override {
        for (const QChar c : chars) {
            EXPECT_FALSE(c == u'\n' || c == u'\r' || c == QChar::LineSeparator ||
                         c == QChar::ParagraphSeparator || c == QChar(0x85))
                << "line break inside an append, U+" << std::hex << c.unicode();
        }
        views_[view].current += chars;
    }
    // An end with nothing appended still makes an empty line, so two CRs give two.
    void AppendLineEnd(View view) override {
        Model& m = views_[view];
        m.lines.append(m.current);
        m.current.clear();
        ++m.lineEnds;
    }

    QStringList Lines(View view) const {
        QStringList lines = views_[view].lines;
        if (!views_[view].current.isEmpty()) {
            lines.append(views_[view].current);
        }
        return lines;
    }
    int LineEnds(View view) const { return views_[view].lineEnds; }

  private:
    struct Model {
        QStringList lines;
        QString current;
        int lineEnds = 0;
    };
    Model views_[2];
};

// chars and hexChars count the characters on each view's current line, and lines and hexLines
// count the line ends; "AB" alone gives 2 and 6, three per hex byte.
struct Counters {
    int chars, hexChars, lines, hexLines;
    bool operator==(const Counters& o) const {
        return chars == o.chars && hexChars == o.hexChars && lines == o.lines &&
               hexLines == o.hexLines;
    }
};

std::ostream& operator<<(std::ostream& os, const Counters& c) {
    return os << "{chars " << c.chars << ", hexChars " << c.hexChars << ", lines " << c.lines
              << ", hexLines " << c.hexLines << "}";
}

Counters CountersOf(const ReceiveDisplay& d) {
    return {d.RecvCharCount, d.RecvHexCharCount, d.RecvLineCount, d.RecvHexLineCount};
}

void Feed(ReceiveDisplay& display, FakeSink& sink, const QByteArray& bytes) {
    display.ShowReceived(reinterpret_cast<const uint8_t*>(bytes.constData()),
                         static_cast<size_t>(bytes.size()), sink);
}

QString Rep(const QString& s, int n) {
    return s.repeated(n);
}

struct ShowCase {
    const char* name;
    QByteArray input;
    QStringList text;
    QStringList hex;
    Counters counters;
};

// A text line ends after its 81st character and a hex line after 54 bytes (162 characters). So 82
// A's leave one A in text (chars 1) and 28 bytes, 84 characters, on the second hex line. A CR ends
// both current lines and shows in neither, while an LF is shown as U+240A.
TEST(ReceiveDisplayTest, ShowsBytesAsTextAndHexLines) {
    const QString a81 = Rep("A", 81);
    const std::vector<ShowCase> cases = {
        {"cr ends both lines", "AB\r", {"AB"}, {"41 42 "}, {0, 0, 1, 1}},
        {"line in progress", "AB", {"AB"}, {"41 42 "}, {2, 6, 0, 0}},
        {"two cr", "\r\r", {"", ""}, {"", ""}, {0, 0, 2, 2}},
        {"81 chars break the text line",
         QByteArray(81, 'A'),
         {a81},
         {Rep("41 ", 54), Rep("41 ", 27)},
         {0, 81, 1, 1}},
        {"82nd char starts a new line",
         QByteArray(82, 'A'),
         {a81, "A"},
         {Rep("41 ", 54), Rep("41 ", 28)},
         {1, 84, 1, 1}},
        {"80 chars and cr end one line",
         QByteArray(80, 'A') + '\r',
         {Rep("A", 80)},
         {Rep("41 ", 54), Rep("41 ", 26)},
         {0, 0, 1, 2}},
        {"cr lf", "\r\nX", {"", QString(QChar(0x240A)) + "X"}, {"", "0A 58 "}, {2, 6, 1, 1}},
        {"controls and high bytes",
         QByteArray("\t\x00\x7F\x80\xFF", 5),
         {QString::fromUtf16(u"\t\u2400\u2421\u20AC\u00FF")},
         {"09 00 7F 80 FF "},
         {5, 15, 0, 0}},
    };
    for (const ShowCase& c : cases) {
        SCOPED_TRACE(c.name);
        ReceiveDisplay display;
        FakeSink sink;
        Feed(display, sink, c.input);
        EXPECT_EQ(sink.Lines(ReceiveSink::Text), c.text);
        EXPECT_EQ(sink.Lines(ReceiveSink::Hex), c.hex);
        EXPECT_EQ(CountersOf(display), c.counters);
        // Each line end the sink saw is one counted by the display, for CRs and length breaks
        // alike.
        EXPECT_EQ(sink.LineEnds(ReceiveSink::Text), display.RecvLineCount);
        EXPECT_EQ(sink.LineEnds(ReceiveSink::Hex), display.RecvHexLineCount);
    }
}

// A poll with no bytes, even with a null pointer, makes no sink call and leaves the counters as
// they were.
TEST(ReceiveDisplayTest, EmptyPollTouchesNothing) {
    struct CountingSink : ReceiveSink {
        int calls = 0;
        void Append(View, const QString&) override { ++calls; }
        void AppendLineEnd(View) override { ++calls; }
    } sink;
    ReceiveDisplay display;
    display.RecvCharCount = 5;
    display.ShowReceived(nullptr, 0, sink);
    EXPECT_EQ(sink.calls, 0);
    EXPECT_EQ(display.RecvCharCount, 5);
}

TEST(ReceiveDisplayTest, ResetCountersRestartsTheLineLength) {
    ReceiveDisplay display;
    FakeSink sink;
    Feed(display, sink, QByteArray(70, 'A'));
    display.ResetCounters();
    EXPECT_EQ(CountersOf(display), (Counters{0, 0, 0, 0}));
    // 70 + 70 would pass the limit, but the count starts over: no line end yet.
    Feed(display, sink, QByteArray(70, 'A'));
    EXPECT_EQ(sink.LineEnds(ReceiveSink::Text), 0);
    EXPECT_EQ(display.RecvCharCount, 70);
}

QByteArray RandomStream(std::mt19937& rng, int size, int crPercent) {
    QByteArray bytes(size, 0);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> percent(0, 99);
    for (char& b : bytes) {
        const int value = byte(rng);
        // CR only at the chosen rate, so a rate of 0 gives pure length breaks.
        b = static_cast<char>(percent(rng) < crPercent ? 13 : (value == 13 ? 'x' : value));
    }
    return bytes;
}

struct Result {
    QStringList text;
    QStringList hex;
    Counters counters;
};

// cuts are ascending positions. Each slice between two cuts becomes one poll and the tail after
// the last cut a final poll, so a repeated cut gives an empty poll.
Result ShowInPolls(const QByteArray& stream, const std::vector<int>& cuts) {
    ReceiveDisplay display;
    FakeSink sink;
    int from = 0;
    for (int cut : cuts) {
        Feed(display, sink, stream.mid(from, cut - from));
        from = cut;
    }
    Feed(display, sink, stream.mid(from));
    return {sink.Lines(ReceiveSink::Text), sink.Lines(ReceiveSink::Hex), CountersOf(display)};
}

void ExpectSame(const Result& got, const Result& want) {
    EXPECT_EQ(got.text, want.text);
    EXPECT_EQ(got.hex, want.hex);
    EXPECT_EQ(got.counters, want.counters);
}

// Whole-stream facts that do not depend on the line rules in detail.
void ExpectConsistent(const QByteArray& stream, const Result& r) {
    QString shown;
    QString hex;
    // Joined, the views are the stream without its CRs, mapped byte by byte through TextCharFor
    // and as "%02X " per byte. No line may pass 81 characters or 54 hex bytes, which is 162
    // characters.
    for (char c : stream) {
        if (c != '\r') {
            shown += ReceiveDisplay::TextCharFor(static_cast<uint8_t>(c));
            hex += QString::asprintf("%02X ", static_cast<uint8_t>(c));
        }
    }
    EXPECT_EQ(r.text.join(QString()), shown);
    EXPECT_EQ(r.hex.join(QString()), hex);
    for (const QString& line : r.text) {
        EXPECT_LE(line.size(), 81);
    }
    for (const QString& line : r.hex) {
        EXPECT_LE(line.size(), 162);
    }
}

TEST(ReceiveDisplayTest, EverySplitIntoPollsGivesTheSameViews) {
    // Short streams: every way to cut them.
    const std::vector<QByteArray> shortStreams = {"AB\r\nCD", QByteArray("\r\r\x00\xff\r", 5),
                                                  "\tx\ry\r\r\n\x7f", QByteArray(12, 'Z')};
    for (const QByteArray& stream : shortStreams) {
        SCOPED_TRACE(stream.toHex().toStdString());
        const Result whole = ShowInPolls(stream, {});
        ExpectConsistent(stream, whole);
        // A stream of n bytes has n - 1 places to cut, and each bit of mask picks one, with g + 1
        // cutting after byte g; the 12-byte stream alone gives 2048 splits.
        const int gaps = static_cast<int>(stream.size()) - 1;
        for (int mask = 0; mask < (1 << gaps); ++mask) {
            std::vector<int> cuts;
            for (int g = 0; g < gaps; ++g) {
                if (mask & (1 << g)) {
                    cuts.push_back(g + 1);
                }
            }
            ExpectSame(ShowInPolls(stream, cuts), whole);
        }
    }

    // Long streams, with CRs rare enough that length breaks happen too: random cuts,
    // empty polls included.
    std::mt19937 rng(20261212);
    // The last stream's 1000 A's force length breaks, its 50 CRs make a run of empty lines, and
    // its 700 high bytes test the map at length.
    const std::vector<QByteArray> longStreams = {
        RandomStream(rng, 5000, 0), RandomStream(rng, 5000, 1), RandomStream(rng, 5000, 30),
        QByteArray(1000, 'A') + QByteArray(50, '\r') + QByteArray(700, '\x80')};
    for (const QByteArray& stream : longStreams) {
        const Result whole = ShowInPolls(stream, {});
        ExpectConsistent(stream, whole);
        // Positions run from 0 to the stream's size, so empty first and last polls happen, and the
        // sort below keeps each slice's length from going negative.
        std::uniform_int_distribution<int> pos(0, static_cast<int>(stream.size()));
        for (int round = 0; round < 60; ++round) {
            // Each round uses between 1 and 40 cuts.
            std::vector<int> cuts(1 + round % 40);
            for (int& c : cuts) {
                c = pos(rng);
            }
            std::sort(cuts.begin(), cuts.end());
            SCOPED_TRACE(round);
            ExpectSame(ShowInPolls(stream, cuts), whole);
        }
    }
}

// Controls show as symbols (0 gives 2400, 31 gives 241F, DEL gives 2421, LF gives 240A), tab stays
// itself, and printable ASCII stays itself. The high bytes listed with FFFD share the replacement
// character.
TEST(ReceiveDisplayTest, TextCharForKnownBytes) {
    const std::vector<std::pair<int, char16_t>> cases = {
        {9, 0x0009},    {10, 0x240A},   {0, 0x2400},    {31, 0x241F},   {127, 0x2421},
        {'A', u'A'},    {' ', u' '},    {'~', u'~'},    {0x80, 0x20AC}, {0x85, 0x2026},
        {0x9F, 0x0178}, {0xA1, 0x00A1}, {0xE9, 0x00E9}, {0xFF, 0x00FF}, {0x81, 0xFFFD},
        {0x8D, 0xFFFD}, {0x8F, 0xFFFD}, {0x90, 0xFFFD}, {0x9D, 0xFFFD}, {0xA0, 0xFFFD},
        {0xAD, 0xFFFD},
    };
    for (const auto& [byte, expected] : cases) {
        EXPECT_EQ(ReceiveDisplay::TextCharFor(static_cast<uint8_t>(byte)).unicode(), expected)
            << "byte " << byte;
    }
}

// Each of the 128 high bytes must give the same character every time: never whitespace, a
// separator, a mark, a format or control character, or anything below 0x80.
TEST(ReceiveDisplayTest, HighBytesAreSingleVisibleCharacters) {
    QSet<char16_t> seen;
    for (int byte = 128; byte <= 255; ++byte) {
        SCOPED_TRACE(byte);
        const QChar c = ReceiveDisplay::TextCharFor(static_cast<uint8_t>(byte));
        EXPECT_EQ(c, ReceiveDisplay::TextCharFor(static_cast<uint8_t>(byte)));
        EXPECT_FALSE(c.isSpace());
        EXPECT_FALSE(c.isSurrogate());
        EXPECT_NE(c, QChar::LineSeparator);
        EXPECT_NE(c, QChar::ParagraphSeparator);
        const QChar::Category cat = c.category();
        EXPECT_NE(cat, QChar::Separator_Space);
        EXPECT_NE(cat, QChar::Separator_Line);
        EXPECT_NE(cat, QChar::Separator_Paragraph);
        EXPECT_NE(cat, QChar::Mark_NonSpacing);
        EXPECT_NE(cat, QChar::Mark_SpacingCombining);
        EXPECT_NE(cat, QChar::Mark_Enclosing);
        EXPECT_NE(cat, QChar::Other_Format);
        EXPECT_NE(cat, QChar::Other_Control);
        EXPECT_GE(c.unicode(), 0x80) << "high byte shown as ASCII";
        // Distinct bytes stay distinguishable, except the shared replacement character.
        if (c.unicode() != 0xFFFD) {
            EXPECT_FALSE(seen.contains(c.unicode())) << "duplicate U+" << std::hex << c.unicode();
            seen.insert(c.unicode());
        }
    }
    // 121 distinct characters means exactly seven bytes share U+FFFD: 0x81, 0x8D, 0x8F, 0x90,
    // 0x9D, 0xA0 and 0xAD, as listed in the known-bytes test.
    EXPECT_EQ(seen.size(), 128 - 7);
}

}  // namespace
}  // namespace pv
