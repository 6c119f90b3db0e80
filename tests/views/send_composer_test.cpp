/*
 * Tests for the send-frame helpers: the XOR check byte, the byte-to-hex conversion, frame building
 * from text and SOH/BCC/EOF options, and the hex line format and parser. BuildSendFrame puts an
 * optional SOH byte before the text, then optionally the XOR of everything so far as two uppercase
 * hex digits, then optionally a CR. FormatHexLine and ParseHexLine are tested as inverses, so a
 * line echoed by the send button can be typed back.
 */
#include "views/send_composer.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace pv {
namespace {

// Each int is cast to char, so values 0x80 to 0xFF go in as those raw bytes.
QByteArray Bytes(std::initializer_list<int> values) {
    QByteArray out;
    for (int v : values) {
        out.append(static_cast<char>(v));
    }
    return out;
}

// The default SOH text "01" is what the frame cases expect for a plain SOH of 0x01.
SendOptions Options(bool soh, bool bcc, bool eof, const QString& sohText = QStringLiteral("01")) {
    SendOptions o;
    o.soh = soh;
    o.bcc = bcc;
    o.eof = eof;
    o.sohText = sohText;
    return o;
}

TEST(SendComposerTest, CalcBCC) {
    const QByteArray digits = "123456789";
    const auto* data = reinterpret_cast<const uint8_t*>(digits.constData());
    // XOR of the nine digits runs 0x31, 0x03, 0x30, 0x04, 0x31, 0x07, 0x30, 0x08 and ends at 0x31.
    EXPECT_EQ(CalcBCC(data, 9), 0x31);
    EXPECT_EQ(CalcBCC(data, 2), 0x31 ^ 0x32);  // only the first count bytes
    EXPECT_EQ(CalcBCC(data, 0), 0);
    // A negative count acts like zero: no bytes are read and the result is 0.
    EXPECT_EQ(CalcBCC(data, -3), 0);
}

TEST(SendComposerTest, ByteToHexMatchesPrintfForEveryByte) {
    for (int v = 0; v < 256; ++v) {
        // No room for a terminator, since ByteToHex writes exactly two characters.
        char out[2];
        ByteToHex(static_cast<uint8_t>(v), out);
        EXPECT_EQ(QByteArray(out, 2), QString::asprintf("%02X", v).toLatin1()) << v;
    }
}

TEST(SendComposerTest, BuildSendFrame) {
    struct Case {
        const char* name;
        QByteArray text;
        SendOptions options;
        QByteArray frame;
    };
    const QByteArray han("\xE4\xB8\xAD");  // UTF-8 of one CJK character
    // The BCC covers the SOH byte and the text, not the CR: for "A" with all options, 0x01 ^ 0x41
    // = 0x40 gives the digits '4' '0'. For the three UTF-8 bytes, E4 ^ B8 ^ AD = F1, and with SOH
    // it becomes F0.
    const std::vector<Case> cases = {
        {"defaults: only eof", "A", SendOptions{}, Bytes({0x41, 0x0D})},
        {"soh bcc eof", "A", Options(true, true, true), Bytes({0x01, 0x41, 0x34, 0x30, 0x0D})},
        {"soh eof", "A", Options(true, false, true), Bytes({0x01, 0x41, 0x0D})},
        {"only bcc", "A", Options(false, true, false), Bytes({0x41, 0x34, 0x31})},
        {"bcc with letter digit", "Z", Options(false, true, false), Bytes({0x5A, 0x35, 0x41})},
        {"bcc eof", "AB", Options(false, true, true), Bytes({0x41, 0x42, 0x30, 0x33, 0x0D})},
        {"soh 02 covered by bcc", "ABC", Options(true, true, true, "02"),
         Bytes({0x02, 0x41, 0x42, 0x43, 0x34, 0x32, 0x0D})},
        {"empty, nothing", "", Options(false, false, false), QByteArray()},
        {"empty, only bcc", "", Options(false, true, false), Bytes({0x30, 0x30})},
        {"every utf-8 byte in bcc", han, Options(false, true, false),
         Bytes({0xE4, 0xB8, 0xAD, 0x46, 0x31})},
        {"soh and utf-8 in bcc", han, Options(true, true, false),
         Bytes({0x01, 0xE4, 0xB8, 0xAD, 0x46, 0x30})},
        {"cr inside text kept", "A\rB", Options(false, false, false), "A\rB"},
    };
    // Comparing hex dumps makes a failure print readable bytes instead of raw characters.
    for (const Case& c : cases) {
        EXPECT_EQ(BuildSendFrame(c.text, c.options).toHex(' '), c.frame.toHex(' ')) << c.name;
    }
}

// Only one or two ASCII hex digits, in either case, are taken. Anything else, including blanks, a
// "0x" form, three digits or full-width digits, falls back to 0x01, while "00" is kept as 0x00.
TEST(SendComposerTest, SohTextIsOneOrTwoHexDigits) {
    const std::vector<std::pair<QString, int>> cases = {
        {"ff", 0xFF},
        {"FF", 0xFF},
        {"7", 0x07},
        {"0a", 0x0A},
        {"00", 0x00},
        {"G", 0x01},
        {"", 0x01},
        {" 1", 0x01},
        {"1 ", 0x01},
        {"0x", 0x01},
        {"+1", 0x01},
        {"123", 0x01},
        {QString::fromUtf16(u"\uFF11"), 0x01},  // full-width 1
    };
    for (const auto& [sohText, value] : cases) {
        EXPECT_EQ(BuildSendFrame("A", Options(true, false, false, sohText)), Bytes({value, 0x41}))
            << "'" << sohText.toStdString() << "'";
    }
}

TEST(SendComposerTest, LongFrameIsNotTruncated) {
    QByteArray text(5000, 'q');
    text[4999] = 'r';
    const QByteArray frame = BuildSendFrame(text, Options(true, true, true));
    // One SOH byte, the 5000 text bytes, two BCC digits and one CR.
    ASSERT_EQ(frame.size(), 1 + 5000 + 2 + 1);
    EXPECT_EQ(frame.mid(1, 5000), text);
    // 5000 'q' cancel out; left are SOH and the 'q'^'r' difference.
    char bcc[2];
    ByteToHex(0x01 ^ 'q' ^ 'r', bcc);
    EXPECT_EQ(frame.mid(5001, 2), QByteArray(bcc, 2));
}

TEST(SendComposerTest, FormatHexLine) {
    // Each byte becomes two uppercase digits and a trailing space, so an empty input gives an
    // empty string.
    EXPECT_EQ(FormatHexLine(Bytes({0x41, 0x0D})), "41 0D ");
    EXPECT_EQ(FormatHexLine(Bytes({0x00, 0xab, 0xFF})), "00 AB FF ");
    EXPECT_EQ(FormatHexLine(QByteArray()), QString());
}

// Pairs may touch or be split by any mix of blanks, tabs, commas, dashes and colons. Blanks may
// also lead or trail the line.
TEST(SendComposerTest, ParseHexLineAccepts) {
    const std::vector<std::pair<QString, QByteArray>> cases = {
        {"4142", Bytes({0x41, 0x42})},
        {"41 42", Bytes({0x41, 0x42})},
        {"41  42", Bytes({0x41, 0x42})},
        {"41,42", Bytes({0x41, 0x42})},
        {"41-42", Bytes({0x41, 0x42})},
        {"41:42", Bytes({0x41, 0x42})},
        {"41 ,- :\t42", Bytes({0x41, 0x42})},
        {"A1B2C3", Bytes({0xA1, 0xB2, 0xC3})},
        {"ab Cd eF", Bytes({0xAB, 0xCD, 0xEF})},
        {"  0d\t", Bytes({0x0D})},
        {"42 31 0D ", Bytes({0x42, 0x31, 0x0D})},  // as the send button echoes a frame
        {"", QByteArray()},
        {"   ", QByteArray()},
    };
    for (const auto& [text, bytes] : cases) {
        const HexLineResult r = ParseHexLine(text);
        EXPECT_TRUE(r.ok) << "'" << text.toStdString() << "'";
        // On success errorIndex is -1.
        EXPECT_EQ(r.errorIndex, -1) << "'" << text.toStdString() << "'";
        EXPECT_EQ(r.bytes.toHex(' '), bytes.toHex(' ')) << "'" << text.toStdString() << "'";
    }
}

// Any bad character fails the whole line with no bytes. errorIndex is the first offending
// character, or the start of a lone digit, and commas and dashes at either end count as offending.
TEST(SendComposerTest, ParseHexLineRefusesTheWholeLine) {
    const std::vector<std::pair<QString, int>> cases = {
        {"zz", 0},
        {"GG 41", 0},
        {"41 GG", 3},
        {"4G", 1},
        {"4 1", 0},  // a lone digit, not the blank after it
        {"414", 2},  // the digit left over at the end
        {"41 4", 3},
        {"4", 0},
        {"0x41", 1},
        {",41", 0},  // separators belong between pairs only
        {"41,", 2},
        {"41 - ", 3},
        {" -41", 1},
        {"41;42", 2},
        {"41\n42", 2},
        {QString::fromUtf16(u"\uFF14\uFF11 41"), 0},  // full-width digits are not hex digits
        {QString::fromUtf16(u"41\u300042"), 2},       // nor is a full-width blank a blank
    };
    for (const auto& [text, index] : cases) {
        const HexLineResult r = ParseHexLine(text);
        EXPECT_FALSE(r.ok) << "'" << text.toStdString() << "'";
        EXPECT_EQ(r.errorIndex, index) << "'" << text.toStdString() << "'";
        EXPECT_TRUE(r.bytes.isEmpty()) << "'" << text.toStdString() << "'";
    }
}

TEST(SendComposerTest, FormattedLineParsesBack) {
    // Every byte value once, so each hex digit is checked in both places of a pair.
    QByteArray all(256, 0);
    for (int v = 0; v < 256; ++v) {
        all[v] = static_cast<char>(v);
    }
    EXPECT_EQ(ParseHexLine(FormatHexLine(all)).bytes, all);

    // A fixed seed keeps the random block the same on every run.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> byte(0, 255);
    QByteArray block(100 * 1024, 0);
    for (char& b : block) {
        b = static_cast<char>(byte(rng));
    }
    const QString line = FormatHexLine(block);
    // Three characters per byte, with no separator left out or added.
    EXPECT_EQ(line.size(), block.size() * 3);
    EXPECT_EQ(ParseHexLine(line).bytes, block);
}

}  // namespace
}  // namespace pv
