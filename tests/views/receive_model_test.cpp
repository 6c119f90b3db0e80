/*
 * Feeds bytes to the receive model in line mode and checks its text and hex views, its four
 * counters and its byte-to-character mapping. Small helpers count the '\n' a view holds, look for
 * break characters that no byte may produce, and bundle the counters so they compare in one
 * expectation. ShowInPolls replays one stream cut at given offsets into a fresh model, so any
 * split can be checked against a single feed of the same bytes. The encoding tests set the decoder
 * before feeding and call FinishText to show bytes still held at the end.
 */
#include "views/receive_model.h"

#include <gtest/gtest.h>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <random>
#include <vector>

#include "model_lines.h"
#include "views/text_encoder.h"

using namespace Qt::StringLiterals;

namespace pv {
namespace {

// Counts '\n' in the view's document. The tests expect this to equal the matching line counter, so
// each line end the model counts, whether by CR or by length, is one '\n'.
int LineEnds(const ReceiveModel& m, ReceiveModel::View view) {
    return static_cast<int>(m.Lines(view).Text().count(QChar('\n')));
}

// Nothing that a text document would take as a line break may come from a byte.
void ExpectNoStrayBreaks(const ReceiveModel& m) {
    for (ReceiveModel::View v : {ReceiveModel::Text, ReceiveModel::Hex}) {
        for (const QChar c : m.Lines(v).Text()) {
            // Only the model's own '\n' may break a line: CR, LS, PS and NEL (U+0085) must never
            // reach either view, whatever the bytes or encoding.
            EXPECT_FALSE(c == u'\r' || c == QChar::LineSeparator ||
                         c == QChar::ParagraphSeparator || c == QChar(0x85))
                << "line break from a byte, U+" << std::hex << c.unicode();
        }
    }
}

// chars and hexChars are the lengths of the text and hex lines in progress; lines and hexLines
// count line ends so far. "AB" gives {2, 6, 0, 0}. 81 'A' gives {0, 81, 1, 1}: the text line is
// ended by length, and the hex line holds 27 bytes of three characters each.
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

Counters CountersOf(const ReceiveModel& d) {
    return {d.RecvCharCount, d.RecvHexCharCount, d.RecvLineCount, d.RecvHexLineCount};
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

// Worked from "cr lf": the CR ends the first line of each view, then LF shows as U+240A and, with
// X, leaves 2 text and 6 hex characters under way. With 80 'A' and a CR, the hex view has two line
// ends: one by length after 54 bytes and one from the CR.
TEST(ReceiveModelTest, ShowsBytesAsTextAndHexLines) {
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
         {QString::fromUtf16(u"\u2409\u2400\u2421\u20AC\u00FF")},
         {"09 00 7F 80 FF "},
         {5, 15, 0, 0}},
    };
    for (const ShowCase& c : cases) {
        SCOPED_TRACE(c.name);
        ReceiveModel model;
        Feed(model, c.input);
        EXPECT_EQ(Lines(model, ReceiveModel::Text), c.text);
        EXPECT_EQ(Lines(model, ReceiveModel::Hex), c.hex);
        EXPECT_EQ(CountersOf(model), c.counters);
        EXPECT_EQ(LineEnds(model, ReceiveModel::Text), model.RecvLineCount);
        EXPECT_EQ(LineEnds(model, ReceiveModel::Hex), model.RecvHexLineCount);
        ExpectNoStrayBreaks(model);
    }
}

// A null pointer with zero length is a poll with nothing in it: no view gets pending text, and
// RecvCharCount, set by hand, stays 5.
TEST(ReceiveModelTest, EmptyPollTouchesNothing) {
    ReceiveModel model;
    model.RecvCharCount = 5;
    model.ShowReceived(nullptr, 0);
    EXPECT_FALSE(model.Lines(ReceiveModel::Text).Pending());
    EXPECT_FALSE(model.Lines(ReceiveModel::Hex).Pending());
    EXPECT_EQ(model.RecvCharCount, 5);
}

// Zeroing the counters also restarts the count toward the 81-character break, so the break comes
// 81 characters after the reset, not after the line's start.
TEST(ReceiveModelTest, ResetCountersRestartsTheLineLength) {
    ReceiveModel model;
    Feed(model, QByteArray(70, 'A'));
    model.ResetCounters();
    EXPECT_EQ(CountersOf(model), (Counters{0, 0, 0, 0}));
    // 70 + 70 would pass the limit, but the count starts over: no line end yet.
    Feed(model, QByteArray(70, 'A'));
    EXPECT_EQ(LineEnds(model, ReceiveModel::Text), 0);
    EXPECT_EQ(model.RecvCharCount, 70);
}

// 101 lines, L0 to L100, each ended by CR, trim to L1..L100 with both counts at 100.
TEST(ReceiveModelTest, TrimKeepsAboutTheLastHundredLines) {
    ReceiveModel model;
    QByteArray lines;
    for (int i = 0; i < 101; ++i) {
        lines += "L" + QByteArray::number(i) + "\r";
    }
    Feed(model, lines);
    model.Trim();
    // 101 line ends, the view empty at the open: the first line goes, the counter is the
    // number of lines the view holds.
    EXPECT_EQ(Lines(model, ReceiveModel::Text).first(), "L1");
    EXPECT_EQ(model.RecvLineCount, 100);
    EXPECT_EQ(model.RecvHexLineCount, 100);

    // A line in progress counts as a line of the view once the counter is taken from it.
    Feed(model,
         "x\r"
         "partial");
    // The view held L1..L100, x and the partial line. Trimmed, it starts at L2, and the count of
    // 101 is L2..L100, x and partial.
    model.Trim();
    EXPECT_EQ(Lines(model, ReceiveModel::Text).first(), "L2");
    EXPECT_EQ(model.RecvLineCount, 101);
    Feed(model, "\r");
    // Once the CR ends partial, Trim starts the view at L4, leaving 99: L4..L100, x and partial.
    model.Trim();
    EXPECT_EQ(Lines(model, ReceiveModel::Text).first(), "L4");
    EXPECT_EQ(model.RecvLineCount, 99);

    // Under the bound nothing goes.
    const QStringList before = Lines(model, ReceiveModel::Hex);
    // A second Trim right after one leaves the view as it was.
    model.Trim();
    EXPECT_EQ(Lines(model, ReceiveModel::Hex), before);
}

// A double click in the middle of a line of 30: one view empties, the other stays, and the
// next text line is ended by length after 51 more characters.
TEST(ReceiveModelTest, ClearingOneViewLeavesTheOtherAndTheLineCount) {
    // Clearing the text view zeroes only RecvLineCount. RecvCharCount keeps the 30 'B' of the
    // cleared line, so the next length break comes after 81 − 30 = 51 'C' and the 52nd starts a
    // new line. The hex view keeps both of its lines.
    ReceiveModel model;
    Feed(model, QByteArray("one\r") + QByteArray(30, 'B'));
    model.ClearView(ReceiveModel::Text);
    EXPECT_EQ(model.Lines(ReceiveModel::Text).Text(), "");
    EXPECT_EQ(model.RecvLineCount, 0);
    EXPECT_EQ(model.RecvHexLineCount, 1);
    EXPECT_EQ(model.RecvCharCount, 30);
    EXPECT_EQ(Lines(model, ReceiveModel::Hex),
              (QStringList{"6F 6E 65 ", QString("42 ").repeated(30)}));
    Feed(model, QByteArray(52, 'C'));
    EXPECT_EQ(Lines(model, ReceiveModel::Text), (QStringList{QString(51, 'C'), "C"}));
    EXPECT_EQ(model.RecvLineCount, 1);
}

// Returns size bytes. Each is a CR with a crPercent-in-100 chance, otherwise a uniform byte with a
// drawn 13 turned into 'x', so CRs come only from the percent draw.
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

// cuts are ascending offsets into the stream. Each poll is the bytes between one cut and the next,
// the last poll is the rest, and equal cuts or a cut at 0 or at the end give empty polls. No cuts
// gives one poll of the whole stream.
Result ShowInPolls(const QByteArray& stream, const std::vector<int>& cuts) {
    ReceiveModel model;
    int from = 0;
    for (int cut : cuts) {
        Feed(model, stream.mid(from, cut - from));
        from = cut;
    }
    Feed(model, stream.mid(from));
    return {Lines(model, ReceiveModel::Text), Lines(model, ReceiveModel::Hex), CountersOf(model)};
}

void ExpectSame(const Result& got, const Result& want) {
    EXPECT_EQ(got.text, want.text);
    EXPECT_EQ(got.hex, want.hex);
    EXPECT_EQ(got.counters, want.counters);
}

// Whole-stream facts that do not depend on the line rules in detail.
void ExpectConsistent(const QByteArray& stream, const Result& r) {
    // Assumes the default Bytes encoding, one character per byte. The joined lines must equal each
    // non-CR byte's character and "%02X " text in order, and no line may pass 81 characters, or
    // 162 for 54 hex bytes of three.
    QString shown;
    QString hex;
    for (char c : stream) {
        if (c != '\r') {
            shown += ReceiveModel::TextCharFor(static_cast<uint8_t>(c));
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

// For a stream of n bytes there are n − 1 gaps, and bit g of mask cuts after byte g + 1. So
// "AB\r\nCD" is tried in 32 splits and the 12 'Z' in 2048.
TEST(ReceiveModelTest, EverySplitIntoPollsGivesTheSameViews) {
    // Short streams: every way to cut them.
    const std::vector<QByteArray> shortStreams = {"AB\r\nCD", QByteArray("\r\r\x00\xff\r", 5),
                                                  "\tx\ry\r\r\n\x7f", QByteArray(12, 'Z')};
    for (const QByteArray& stream : shortStreams) {
        SCOPED_TRACE(stream.toHex().toStdString());
        const Result whole = ShowInPolls(stream, {});
        ExpectConsistent(stream, whole);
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
    // The seed is fixed, so a failing round repeats. The last stream joins a run of length breaks,
    // a run of empty lines and a run of high bytes.
    const std::vector<QByteArray> longStreams = {
        RandomStream(rng, 5000, 0), RandomStream(rng, 5000, 1), RandomStream(rng, 5000, 30),
        QByteArray(1000, 'A') + QByteArray(50, '\r') + QByteArray(700, '\x80')};
    for (const QByteArray& stream : longStreams) {
        const Result whole = ShowInPolls(stream, {});
        ExpectConsistent(stream, whole);
        std::uniform_int_distribution<int> pos(0, static_cast<int>(stream.size()));
        for (int round = 0; round < 60; ++round) {
            // Rounds use 1 to 40 cuts drawn from 0 to the stream size inclusive; after sorting,
            // repeated values and cuts at either end give empty polls.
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

// Controls show as their Unicode control pictures: U+2400 plus the byte, and U+2421 for DEL. High
// bytes mostly follow the Windows-1252 table. Bytes that table leaves unassigned get visible
// shapes, and so do 0xA0 and 0xAD, which would otherwise show as a no-break space or a soft
// hyphen.
TEST(ReceiveModelTest, TextCharForKnownBytes) {
    const std::vector<std::pair<int, char16_t>> cases = {
        {9, 0x2409},    {10, 0x240A},   {0, 0x2400},    {31, 0x241F},   {127, 0x2421},
        {'A', u'A'},    {' ', u' '},    {'~', u'~'},    {0x80, 0x20AC}, {0x85, 0x2026},
        {0x9F, 0x0178}, {0xA1, 0x00A1}, {0xE9, 0x00E9}, {0xFF, 0x00FF}, {0x81, 0x25A1},
        {0x8D, 0x25C7}, {0x8F, 0x25B3}, {0x90, 0x25BD}, {0x9D, 0x25CB}, {0xA0, 0x237D},
        {0xAD, 0x25AD},
    };
    for (const auto& [byte, expected] : cases) {
        EXPECT_EQ(ReceiveModel::TextCharFor(static_cast<uint8_t>(byte)).unicode(), expected)
            << "byte " << byte;
    }
}

// For bytes 128 to 255, each character must be a single visible BMP code unit. It may not be a
// surrogate half, space, separator, combining mark, format or control character, an ASCII
// character, or U+FFFD.
TEST(ReceiveModelTest, HighBytesAreSingleVisibleCharacters) {
    for (int byte = 128; byte <= 255; ++byte) {
        SCOPED_TRACE(byte);
        const QChar c = ReceiveModel::TextCharFor(static_cast<uint8_t>(byte));
        // The two calls must agree, so the mapping gives one fixed character per byte.
        EXPECT_EQ(c, ReceiveModel::TextCharFor(static_cast<uint8_t>(byte)));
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
        EXPECT_NE(c.unicode(), 0xFFFD) << "the replacement mark tells no byte from another";
    }
}

// Every byte but 13 shows a character no other byte shows, and none of them is a control
// character or, but for byte 32, a blank.
TEST(ReceiveModelTest, EveryByteShowsADistinctCharacter) {
    // Byte 13 is skipped because a CR never shows as a character; the other 255 bytes must give
    // 255 different characters.
    QSet<char16_t> seen;
    for (int byte = 0; byte <= 255; ++byte) {
        if (byte == 13) {
            continue;
        }
        const QChar c = ReceiveModel::TextCharFor(static_cast<uint8_t>(byte));
        EXPECT_FALSE(seen.contains(c.unicode()))
            << "byte " << byte << " shares U+" << std::hex << c.unicode();
        seen.insert(c.unicode());
        EXPECT_NE(c.category(), QChar::Other_Control) << "byte " << byte;
        EXPECT_EQ(c.isSpace(), byte == 32) << "byte " << byte;
    }
}

// The same sentence in each encoding: wherever a poll ends, even inside a character, the text
// view shows the sentence once, whole, and the hex view every byte as always.
TEST(ReceiveModelTest, EncodedTextShowsWholeWhereverAPollEnds) {
    const QString sentence = u"温度 25℃ 濕度 60％ \U00020000"_s;  // a character past U+FFFF too
    // The Big5 case has its own sentence, without the character past U+FFFF.
    const struct {
        TextEncoding encoding;
        QByteArray bytes;
        QString text;
    } cases[] = {
        {TextEncoding::Utf8, sentence.toUtf8(), sentence},
        {TextEncoding::Gb18030, EncodeText(sentence, TextEncoding::Gb18030), sentence},
        {TextEncoding::Big5, EncodeText(u"溫度 25℃ 濕度 60％"_s, TextEncoding::Big5),
         u"溫度 25℃ 濕度 60％"_s},
    };
    for (const auto& c : cases) {
        ReceiveModel whole;
        whole.SetTextEncoding(c.encoding);
        Feed(whole, c.bytes);
        EXPECT_EQ(whole.Lines(ReceiveModel::Text).Text(), c.text);
        // Each cut from 1 to size − 1 splits the bytes into two polls, so a cut can fall inside a
        // multi-byte character. The text, hex and counters must all equal those of the single-feed
        // model.
        for (int cut = 1; cut < c.bytes.size(); ++cut) {
            SCOPED_TRACE(cut);
            ReceiveModel model;
            model.SetTextEncoding(c.encoding);
            Feed(model, c.bytes.left(cut));
            Feed(model, c.bytes.mid(cut));
            EXPECT_EQ(model.Lines(ReceiveModel::Text).Text(), c.text);
            EXPECT_EQ(model.Lines(ReceiveModel::Hex).Text(), whole.Lines(ReceiveModel::Hex).Text());
            EXPECT_EQ(CountersOf(model), CountersOf(whole));
        }
    }
}

// chars is taken before FinishText, so bytes the decoder still holds are not counted in it. For
// example, Big5 "A\xA4" counts 1, and its held lead byte shows as a mark only after FinishText.
struct EncodedCase {
    const char* name;
    TextEncoding encoding;
    QByteArray input;
    QStringList text;  // after FinishText
    int chars;         // RecvCharCount before it
};

// A CR inside E4 B8 AD shows each broken byte as U+FFFD: two before the CR and one after it. With
// 80 'A', the broken E4 B8 is split: its first mark is the 81st character, and its second starts
// the next line beside B, giving RecvCharCount 2. A decoded U+0085 shows as a mark, never as a
// break.
TEST(ReceiveModelTest, EncodedLinesEndAtCrAndAfter81Characters) {
    const QString m(QChar(0xFFFD));
    const QString wide81 = QString(u"中"_s).repeated(81);
    const QByteArray utf8Wide81 = wide81.toUtf8();
    const QString pair = u"\U00020000"_s;
    const std::vector<EncodedCase> cases = {
        {"cr between characters",
         TextEncoding::Utf8,
         "\xE4\xB8\xAD\r\xE6\x96\x87",
         {u"中"_s, u"文"_s},
         1},
        {"cr inside a character", TextEncoding::Utf8, "\xE4\xB8\r\xAD", {m + m, m}, 1},
        {"cr after a lone lead byte", TextEncoding::Gb18030, "\xD6\rA", {m, "A"}, 1},
        {"81 wide characters end the line",
         TextEncoding::Utf8,
         utf8Wide81 + "\xE4\xB8\xAD",
         {wide81, u"中"_s},
         1},
        {"a character past U+FFFF is one",
         TextEncoding::Utf8,
         QByteArray(80, 'A') + pair.toUtf8() + "B",
         {QString(80, 'A') + pair, "B"},
         1},
        {"unfinished at the end shows as marks", TextEncoding::Big5, "A\xA4", {"A" + m}, 1},
        {"the 81st character is a broken one",
         TextEncoding::Utf8,
         QByteArray(80, 'A') + "\xE4\xB8"
                               "B",
         {QString(80, 'A') + m, m + "B"},
         2},
        {"controls keep their marks",
         TextEncoding::Utf8,
         "\t\n\x7F\xC2\x85",
         {QString::fromUtf16(u"\u2409\u240A\u2421") + m},
         4},
    };
    for (const EncodedCase& c : cases) {
        SCOPED_TRACE(c.name);
        ReceiveModel model;
        model.SetTextEncoding(c.encoding);
        Feed(model, c.input);
        EXPECT_EQ(model.RecvCharCount, c.chars);
        // FinishText shows the bytes the decoder still holds as marks, so the expected lines
        // include them.
        model.FinishText();
        EXPECT_EQ(Lines(model, ReceiveModel::Text), c.text);
        EXPECT_EQ(LineEnds(model, ReceiveModel::Text), model.RecvLineCount);
        ExpectNoStrayBreaks(model);
    }
}

// Switching to Bytes with E4 B8 held shows both as U+FFFD at once. The AD after them is read by
// the byte rule and does not complete the character.
TEST(ReceiveModelTest, ChangingTheEncodingShowsAnUnfinishedCharacter) {
    ReceiveModel model;
    model.SetTextEncoding(TextEncoding::Utf8);
    Feed(model, "\xE4\xB8");
    model.SetTextEncoding(TextEncoding::Bytes);
    EXPECT_EQ(model.Lines(ReceiveModel::Text).Text(), QString(2, QChar(0xFFFD)));
    Feed(model, "\xAD");  // the byte rule from here on
    EXPECT_EQ(model.Lines(ReceiveModel::Text).Text(),
              QString(2, QChar(0xFFFD)) + ReceiveModel::TextCharFor(0xAD));
}

}  // namespace
}  // namespace pv
