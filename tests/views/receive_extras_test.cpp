// Time prefixes and frame marks on the lines of the receive model.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QStringList>

#include <vector>

#include "model_lines.h"
#include "views/receive_model.h"

namespace pv {
namespace {

// 10:20:30.456 local time: what the time of day shows is the clock's own.
const int64_t kT0 = QDateTime(QDate(2026, 12, 13), QTime(10, 20, 30, 456)).toMSecsSinceEpoch();

// One poll of a scenario: the timestamp mode set just before it, the bytes fed, and when they
// arrive, in ms after kT0. Steps run in vector order.
struct Step {
    Timestamps mode;
    QByteArray bytes;
    int64_t at;  // ms after kT0
};

// A timestamp scenario and what both views must show after it, prefixes included. The encoding
// defaults to Bytes, so only the cases that need a decoder name one.
struct StampCase {
    const char* name;
    std::vector<Step> steps;
    QStringList text;
    QStringList hex;
    int textChars;  // RecvCharCount after the steps
    TextEncoding encoding = TextEncoding::Bytes;
};

// Worked from the cases: kT0 ends in .456, so a step at 544 ms shows 10:20:31.000. Delta steps at
// 0, 250, 62250 and 187250 ms show +00.000 (no line before), +00.250, +62.000 and +125.000. With
// 82 'A', the text breaks after 81 characters and the hex after 54 bytes, and each new row carries
// the same first-byte time.
TEST(ReceiveExtrasTest, TimestampsBeginEachLineOfBothViews) {
    const QString a81(81, QChar('A'));
    const auto T = Timestamps::Time;
    const auto D = Timestamps::Delta;
    const std::vector<StampCase> cases = {
        {"time of the first byte, not of the line end",
         {{T, "AB", 0}, {T, "C\rD", 1000}},
         {"10:20:30.456 ABC", "10:20:31.456 D"},
         {"10:20:30.456 41 42 43 ", "10:20:31.456 44 "},
         1},
        {"a line of nothing but its end is timed too",
         {{T, "\r", 544}, {T, "\r", 60000}},
         {"10:20:31.000 ", "10:21:30.456 "},
         {"10:20:31.000 ", "10:21:30.456 "},
         0},
        {"since the line before, the first from nothing",
         {{D, "A\r", 0}, {D, "\r", 250}, {D, "B\r", 62250}, {D, "C", 187250}},
         {"+00.000 A", "+00.250 ", "+62.000 B", "+125.000 C"},
         {"+00.000 41 ", "+00.250 ", "+62.000 42 ", "+125.000 43 "},
         1},
        {"the prefix is no part of the 81 characters",
         {{T, QByteArray(82, 'A'), 0}},
         {"10:20:30.456 " + a81, "10:20:30.456 A"},
         {"10:20:30.456 " + QString("41 ").repeated(54),
          "10:20:30.456 " + QString("41 ").repeated(28)},
         1},
        {"each view times its own lines",
         {{D, QByteArray(60, 'A'), 0}, {D, "\r", 40}},
         {"+00.000 " + QString(60, QChar('A'))},
         {"+00.000 " + QString("41 ").repeated(54), "+00.000 " + QString("41 ").repeated(6)},
         0},
        {"turned on, from the next line on",
         {{Timestamps::Off, "AB", 0}, {T, "C\rD", 1000}},
         {"ABC", "10:20:31.456 D"},
         {"41 42 43 ", "10:20:31.456 44 "},
         1},
        {"turned off, the line under way keeps its time",
         {{T, "AB", 0}, {Timestamps::Off, "C\rD", 1000}},
         {"10:20:30.456 ABC", "D"},
         {"10:20:30.456 41 42 43 ", "44 "},
         1},
        {"characters of an encoding: 81 to a line all the same",
         {{T, QString(82, QChar(0xE9)).toUtf8(), 0}},
         {"10:20:30.456 " + QString(81, QChar(0xE9)), "10:20:30.456 " + QString(QChar(0xE9))},
         {"10:20:30.456 " + QString("C3 A9 ").repeated(27),
          "10:20:30.456 " + QString("C3 A9 ").repeated(27),
          "10:20:30.456 " + QString("C3 A9 ").repeated(27), "10:20:30.456 " + QString("C3 A9 ")},
         1,
         TextEncoding::Utf8},
        {"a mark the CR brings out ends the line: the CR's own line is timed too",
         {{T, QByteArray(80, 'A') + "\xC3\r", 0}},
         {"10:20:30.456 " + QString(80, QChar('A')) + QChar(0xFFFD), "10:20:30.456 "},
         {"10:20:30.456 " + QString("41 ").repeated(54),
          "10:20:30.456 " + QString("41 ").repeated(26) + "C3 "},
         0,
         TextEncoding::Utf8},
        {"delta after a time of day counts from that line",
         {{T, "A\r", 0}, {D, "B", 1500}},
         {"10:20:30.456 A", "+01.500 B"},
         {"10:20:30.456 41 ", "+01.500 42 "},
         1},
    };
    for (const StampCase& c : cases) {
        SCOPED_TRACE(c.name);
        ReceiveModel model;
        model.SetTextEncoding(c.encoding);
        // The clock lambda holds now by reference, so moving now before each feed changes what the
        // model reads for that step's bytes.
        int64_t now = kT0;
        model.SetClock([&now] { return now; });
        for (const Step& s : c.steps) {
            // The mode is set before the bytes arrive, so each step's bytes meet its own mode. The
            // turned-on and turned-off cases expect a change to take effect only from the next
            // line.
            model.SetTimestamps(s.mode);
            now = kT0 + s.at;
            Feed(model, s.bytes);
        }
        EXPECT_EQ(Lines(model, ReceiveModel::Text), c.text);
        EXPECT_EQ(Lines(model, ReceiveModel::Hex), c.hex);
        EXPECT_EQ(model.RecvCharCount, c.textChars);
        // Each line knows how much of it is the prefix: the rest is the line as shown without.
        ReceiveModel plain;
        // Fed the same bytes with no clock and no timestamp mode, this model shows each line bare.
        // Dropping Tag(i).prefix characters from the timed line must give exactly that line, so a
        // line with no prefix must report 0.
        plain.SetTextEncoding(c.encoding);
        for (const Step& s : c.steps) {
            Feed(plain, s.bytes);
        }
        for (ReceiveModel::View v : {ReceiveModel::Text, ReceiveModel::Hex}) {
            const QStringList lines = Lines(model, v);
            const QStringList plainLines = Lines(plain, v);
            // Equal sizes keep the index in the loop below within plainLines.
            ASSERT_EQ(lines.size(), plainLines.size());
            for (int i = 0; i < lines.size(); ++i) {
                EXPECT_EQ(lines[i].mid(model.Lines(v).Tag(i).prefix), plainLines[i])
                    << "line " << i << " of view " << v;
            }
        }
    }
}

// A frame scenario: the byte set as the frame's start, the polls fed, the expected mark of each
// text line, and the totals of right and wrong frames.
struct FrameCase {
    const char* name;
    uint8_t soh;
    // Polls in order; an empty one stands for the link closing and opening again.
    std::vector<QByteArray> polls;
    QString marks;  // per text line: R right, W wrong, . none
    int right;
    int wrong;
};

// The mark goes on the text line where the frame's CR arrives. In the last case SOH plus 85 'A'
// passes 81 characters, so the first line gets no mark and the second gets R. A frame with no CR
// yet, or with no matching start byte, gets no mark and no count.
TEST(ReceiveExtrasTest, FramesGetTheirMarkWhereTheyEnd) {
    const QByteArray soh("\x01");
    const std::vector<FrameCase> cases = {
        {"right", 0x01, {soh + "A40\r"}, "R", 1, 0},
        {"wrong block check", 0x01, {soh + "A41\r"}, "W", 0, 1},
        {"one digit only", 0x01, {soh + "0\r"}, "W", 0, 1},
        {"SOH and CR only", 0x01, {soh + "\r"}, "W", 0, 1},
        {"no SOH: no frame", 0x01, {"A40\r"}, ".", 0, 0},
        {"not ended yet", 0x01, {soh + "A40"}, ".", 0, 0},
        {"split over polls", 0x01, {soh + "A", "4", "0", "\r"}, "R", 1, 0},
        {"right then wrong in one poll", 0x01, {soh + "A40\r" + soh + "A41\r"}, "RW", 1, 1},
        {"lines around", 0x01, {"x\r" + soh + "A40\ry\r"}, ".R.", 1, 0},
        {"the SOH field's value",
         0x02,
         {"\x02"
          "ABC42\r"},
         "R",
         1,
         0},
        {"another SOH value is no frame",
         0x01,
         {"\x02"
          "ABC42\r"},
         ".",
         0,
         0},
        {"open when the link closed", 0x01, {soh + "A4", {}, "0\r"}, ".", 0, 0},
        // SOH, 85 A, digits, CR: the text line breaks after 81 characters, before the end.
        {"ends on the next text line", 0x01, {soh + QByteArray(85, 'A') + "40\r"}, ".R", 1, 0},
    };
    for (const FrameCase& c : cases) {
        SCOPED_TRACE(c.name);
        ReceiveModel model;
        // The second argument is the start byte looked for; the two 0x02 cases show a frame is
        // found only when it matches.
        model.SetFrameCheck(true, c.soh);
        for (const QByteArray& poll : c.polls) {
            // ForgetFrame comes before the empty poll is fed, so later bytes cannot finish a frame
            // begun before it; the open-when-the-link-closed case expects no mark and no count.
            if (poll.isEmpty()) {
                model.ForgetFrame();
            }
            Feed(model, poll);
        }
        // Marks gives one character per text line, so its length also checks the number of text
        // lines.
        EXPECT_EQ(Marks(model), c.marks);
        EXPECT_EQ(model.FramesRight, c.right);
        EXPECT_EQ(model.FramesWrong, c.wrong);
    }
}

}  // namespace
}  // namespace pv
