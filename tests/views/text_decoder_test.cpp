/*
 * Checks the streaming TextDecoder, the EncodeText function and CharColumns. The decoder is fed
 * one byte at a time for each encoding and read both mid-stream and after Finish, so bytes held
 * for an unfinished character show up only at the end. Invalid input is checked to come out as
 * replacement marks. Text sent through EncodeText is checked for exact bytes and for decoding back
 * to the same text. Display widths are checked for narrow, ambiguous, wide and fullwidth
 * characters.
 */
#include "views/text_decoder.h"

#include <gtest/gtest.h>
#include <QByteArray>
#include <QString>

#include <vector>

#include "views/char_width.h"
#include "views/text_encoder.h"

using namespace Qt::StringLiterals;

namespace pv {
namespace {

// U+FFFD, the Unicode replacement character the decoder emits for each byte it cannot use.
const QString kMark(QChar(0xFFFD));

// fromUcs4 turns code points above U+FFFF into surrogate pairs, so a decoded emoji compares equal
// to a QString built the same way.
QString Text(const std::vector<char32_t>& chars) {
    return QString::fromUcs4(chars.data(), static_cast<qsizetype>(chars.size()));
}

// Everything the decoder gives for the bytes, with what Finish gives at the end.
QString Decode(TextEncoding encoding, const QByteArray& bytes, bool finish) {
    // A fresh decoder per call, so no held bytes leak between cases or between the unfinished and
    // finished runs.
    TextDecoder decoder(encoding);
    std::vector<char32_t> chars;
    // One Feed or Finish writes at most kMaxChars characters, so this buffer is reused for every
    // call.
    char32_t out[TextDecoder::kMaxChars];
    for (const char b : bytes) {
        const int n = decoder.Feed(static_cast<uint8_t>(b), out);
        chars.insert(chars.end(), out, out + n);
    }
    // Without Finish the result is what a live view would show: for "A\xE4\xB8" only "A", because
    // the two lead bytes are still held.
    if (finish) {
        const int n = decoder.Finish(out);
        chars.insert(chars.end(), out, out + n);
        // After Finish the decoder must hold nothing, or the next stream would start
        // mid-character.
        EXPECT_FALSE(decoder.HasPending());
    }
    return Text(chars);
}

// shown and finished differ only for cases that end inside an unfinished character.
struct DecodeCase {
    const char* name;
    TextEncoding encoding;
    QByteArray bytes;
    QString shown;     // what the bytes give while the stream goes on
    QString finished;  // and once it has ended
};

// A byte that breaks a sequence is decoded again on its own rather than swallowed. For example,
// Gb18030 "\xD6 " gives a mark then the space, and "\x81\x35A" gives a mark, "5" and "A". A Big5
// pair missing from the table keeps an ASCII second byte, so "\x81\x41" gives a mark then "A", but
// marks a non-ASCII one.
TEST(TextDecoderTest, DecodesEachEncodingAndMarksWhatIsNotValid) {
    const QString emoji = QString::fromUcs4(U"\U0001F600");
    const QString m = kMark;
    const std::vector<DecodeCase> cases = {
        {"utf-8", TextEncoding::Utf8,
         "\xE4\xB8\xAD\xE6\x96\x87"
         "A",
         u"中文A"_s, u"中文A"_s},
        {"utf-8 past U+FFFF", TextEncoding::Utf8, "\xF0\x9F\x98\x80", emoji, emoji},
        {"utf-8 lone trail byte", TextEncoding::Utf8,
         "\x80"
         "A",
         m + "A", m + "A"},
        {"utf-8 broken off by ASCII", TextEncoding::Utf8,
         "\xE4\xB8"
         "A",
         m + m + "A", m + m + "A"},
        {"utf-8 overlong", TextEncoding::Utf8, "\xC0\xAF", m + m, m + m},
        {"utf-8 overlong three bytes", TextEncoding::Utf8, "\xE0\x80\x80", m + m + m, m + m + m},
        {"utf-8 surrogate", TextEncoding::Utf8, "\xED\xA0\x80", m + m + m, m + m + m},
        {"utf-8 past U+10FFFF", TextEncoding::Utf8, "\xF4\x90\x80\x80", m + m + m + m,
         m + m + m + m},
        {"utf-8 never a first byte", TextEncoding::Utf8, "\xFF\xF5", m + m, m + m},
        {"utf-8 unfinished", TextEncoding::Utf8, "A\xE4\xB8", "A", "A" + m + m},
        {"utf-8 cr inside", TextEncoding::Utf8, "\xE4\r", m + "\r", m + "\r"},
        {"gb18030", TextEncoding::Gb18030,
         "\xD6\xD0\xCE\xC4"
         "A",
         u"中文A"_s, u"中文A"_s},
        {"gb18030 four bytes", TextEncoding::Gb18030, "\x81\x30\x81\x30", QString(QChar(0x80)),
         QString(QChar(0x80))},
        {"gb18030 past U+FFFF", TextEncoding::Gb18030, "\x94\x39\xFC\x36", emoji, emoji},
        {"gb18030 never a first byte", TextEncoding::Gb18030, "\x80\xFF", m + m, m + m},
        {"gb18030 bad second byte", TextEncoding::Gb18030, "\xD6 ", m + " ", m + " "},
        {"gb18030 delete as second byte", TextEncoding::Gb18030, "\xD6\x7F", m + "\x7F",
         m + "\x7F"},
        {"gb18030 four bytes broken off", TextEncoding::Gb18030,
         "\x81\x35"
         "A",
         m + "5A", m + "5A"},
        {"gb18030 four bytes out of the table", TextEncoding::Gb18030, "\x84\x31\xA5\x30",
         m + m + m + m, m + m + m + m},
        {"gb18030 past U+10FFFF", TextEncoding::Gb18030, "\xE3\x32\x9A\x36", m + m + m + m,
         m + m + m + m},
        {"gb18030 unfinished", TextEncoding::Gb18030, "\x81\x30\x81", "", m + "0" + m},
        {"big5", TextEncoding::Big5,
         "\xA4\xA4\xA4\xE5"
         "A",
         u"中文A"_s, u"中文A"_s},
        {"big5 cr as second byte", TextEncoding::Big5, "\xA4\r", m + "\r", m + "\r"},
        {"big5 bad second byte", TextEncoding::Big5, "\xA4\x30", m + "0", m + "0"},
        {"big5 not in the table, ASCII second", TextEncoding::Big5, "\x81\x41", m + "A", m + "A"},
        {"big5 not in the table", TextEncoding::Big5, "\x81\xA1", m + m, m + m},
        {"big5 never a first byte", TextEncoding::Big5, "\x80\xFF", m + m, m + m},
        {"big5 unfinished", TextEncoding::Big5, "\xA4", "", m},
        {"bytes", TextEncoding::Bytes, "\xE4\x41", u"äA"_s, u"äA"_s},
    };
    // Each case runs twice, once left open and once finished.
    for (const DecodeCase& c : cases) {
        EXPECT_EQ(Decode(c.encoding, c.bytes, false), c.shown) << c.name;
        EXPECT_EQ(Decode(c.encoding, c.bytes, true), c.finished) << c.name;
    }
}

// The pending lead byte is dropped without a mark when the encoding changes, so the first Big5
// byte starts a new pair: it yields nothing and the second completes one character.
TEST(TextDecoderTest, ChangingTheEncodingDropsAnUnfinishedCharacter) {
    TextDecoder decoder(TextEncoding::Utf8);
    char32_t out[TextDecoder::kMaxChars];
    decoder.Feed(0xE4, out);
    decoder.SetEncoding(TextEncoding::Big5);
    EXPECT_FALSE(decoder.HasPending());
    // ASSERT so out[0] is read only when exactly one character came back.
    ASSERT_EQ(decoder.Feed(0xA4, out), 0);
    ASSERT_EQ(decoder.Feed(0xA4, out), 1);
    EXPECT_EQ(out[0], U'中');
}

struct EncodeCase {
    TextEncoding encoding;
    QString text;
    QByteArray bytes;
};

// Characters with no code in the target encoding become one '?' each. An emoji counts as one
// character even though it is two UTF-16 units.
TEST(TextEncoderTest, SendsTheBytesOfEachEncoding) {
    const QString emoji = QString::fromUcs4(U"\U0001F600");
    const std::vector<EncodeCase> cases = {
        {TextEncoding::Utf8, u"中文A"_s,
         "\xE4\xB8\xAD\xE6\x96\x87"
         "A"},
        {TextEncoding::Utf8, emoji, "\xF0\x9F\x98\x80"},
        {TextEncoding::Gb18030, u"串口调试"_s, "\xB4\xAE\xBF\xDA\xB5\xF7\xCA\xD4"},
        {TextEncoding::Gb18030, emoji + "\r", "\x94\x39\xFC\x36\r"},
        {TextEncoding::Big5, u"序列埠除錯"_s, "\xA7\xC7\xA6\x43\xB0\xF0\xB0\xA3\xBF\xF9"},
        // Simplified characters and emoji have no Big5 code.
        {TextEncoding::Big5, u"们"_s + emoji + u"們"_s, "??\xAD\xCC"},
    };
    for (const EncodeCase& c : cases) {
        // Comparing hex with spaces makes a failing case print readable bytes.
        EXPECT_EQ(EncodeText(c.text, c.encoding).toHex(' '), c.bytes.toHex(' ')) << c.text.toStdString();
    }
    // For Bytes the text goes out as the local 8-bit encoding.
    EXPECT_EQ(EncodeText(u"中"_s, TextEncoding::Bytes), u"中"_s.toLocal8Bit());
}

TEST(TextEncoderTest, WhatIsSentDecodesToTheSameText) {
    const QString simplified = u"串口调试助手：温度 25.5℃，湿度 60％。"_s;
    const QString traditional = u"序列埠除錯：溫度 25.5℃，濕度 60％。"_s;
    for (TextEncoding e : {TextEncoding::Utf8, TextEncoding::Gb18030, TextEncoding::Big5}) {
        for (const QString& text : {simplified, traditional}) {
            // Encoding simplified text as Big5 would give '?' bytes, so it cannot decode back to
            // the same text.
            if (e == TextEncoding::Big5 && text == simplified) {
                continue;
            }
            EXPECT_EQ(Decode(e, EncodeText(text, e), true), text) << static_cast<int>(e);
        }
    }
}

// Ambiguous-width characters count as narrow. Whole ideograph planes count as wide even where
// unassigned.
TEST(CharWidthTest, WideAndFullwidthCharactersTakeTwoColumns) {
    const std::vector<std::pair<char32_t, int>> cases = {
        {U'A', 1},    {U'é', 1},    {0x2400, 1},   // a control picture
        {U'○', 1},    {U'℃', 1},    {U'·', 1},     // ambiguous: narrow
        {U'ｱ', 1},    {U'中', 2},   {U'　', 2},    // halfwidth katakana, ideographic space
        {U'，', 2},   {U'Ａ', 2},   {U'가', 2},    // fullwidth comma and letter, hangul
        {U'ぁ', 2},   {0x1F600, 2}, {0x20000, 2},  // kana, emoji, extension B
        {0x2A6DF, 2}, {0x3FFFD, 2}, {0xE0001, 1},  // unassigned ideograph planes; a tag
    };
    for (const auto& [ch, columns] : cases) {
        // Prints the code point in hex on failure.
        EXPECT_EQ(CharColumns(ch), columns) << std::hex << static_cast<uint32_t>(ch);
    }
}

}  // namespace
}  // namespace pv
