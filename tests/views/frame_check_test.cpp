/*
 * Tests the frame rule behind CheckFrame: a frame is the SOH byte, the text, two hex digits and
 * CR, and it is Right when the digits match the check over SOH and text. Every Right case here
 * fits the XOR of those bytes, for example 01 ^ 41 = 40. FindRightFrame finds the first right
 * frame in a buffer from a given offset. FrameScanner reaches its verdicts a byte at a time, and a
 * random test checks those verdicts against CheckFrame run on every candidate. Every frame
 * BuildSendFrame makes with all framing on must be Right.
 */
#include "views/frame_check.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "views/send_composer.h"

namespace pv {
namespace {

// CheckFrame takes raw bytes and a length, so the QByteArray's data is viewed as uint8_t.
const uint8_t* Data(const QByteArray& b) {
    return reinterpret_cast<const uint8_t*>(b.constData());
}

// Digits are read in either case ("5b" is 01 ^ 5A), an empty text gives 01, and a frame missing a
// digit, the SOH or the CR is Wrong.
TEST(FrameCheckTest, OneFrame) {
    struct Case {
        const char* name;
        QByteArray frame;
        uint8_t soh;
        FrameVerdict verdict;
    };
    const std::vector<Case> cases = {
        {"as the composer builds it",
         QByteArray("\x01"
                    "A40\r"),
         0x01, FrameVerdict::Right},
        {"lower-case digits",
         QByteArray("\x01"
                    "Z5b\r"),
         0x01, FrameVerdict::Right},
        {"no text",
         QByteArray("\x01"
                    "01\r"),
         0x01, FrameVerdict::Right},
        {"other SOH value",
         QByteArray("\x02"
                    "ABC"
                    "42\r"),
         0x02, FrameVerdict::Right},
        {"check off by one",
         QByteArray("\x01"
                    "A41\r"),
         0x01, FrameVerdict::Wrong},
        {"digits not hex",
         QByteArray("\x01"
                    "AG0\r"),
         0x01, FrameVerdict::Wrong},
        {"one digit only",
         QByteArray("\x01"
                    "0\r"),
         0x01, FrameVerdict::Wrong},
        {"SOH and CR only", QByteArray("\x01\r"), 0x01, FrameVerdict::Wrong},
        {"no SOH at the start", QByteArray("A40\r"), 0x01, FrameVerdict::Wrong},
        {"no CR at the end",
         QByteArray("\x01"
                    "A40"),
         0x01, FrameVerdict::Wrong},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CheckFrame(Data(c.frame), c.frame.size(), c.soh), c.verdict) << c.name;
    }
}

// The SOH value is taken from the built frame's first byte, so each sohText, up to FF, is checked
// as the composer turns it into a byte. The texts include an empty one, one holding an SOH byte,
// and non-ASCII bytes.
TEST(FrameCheckTest, EveryFrameTheComposerBuildsIsRight) {
    SendOptions options;
    options.soh = options.bcc = options.eof = true;
    for (const char* text : {"", "PING", "V1.02 \x01 inside", "\xE4\xB8\xAD"}) {
        for (const char* sohText : {"01", "02", "7F", "FF"}) {
            options.sohText = QString::fromLatin1(sohText);
            const QByteArray frame = BuildSendFrame(QByteArray(text), options);
            EXPECT_EQ(CheckFrame(Data(frame), frame.size(), static_cast<uint8_t>(frame[0])),
                      FrameVerdict::Right)
                << text << " " << sohText;
        }
    }
}

// start is the SOH and end is one past the CR, so "xy" followed by a five-byte frame gives 2 and
// 7. A frame whose CR never came, or whose check is wrong, is passed over, and from skips frames
// that begin earlier.
TEST(FrameCheckTest, FindRightFrameInAStream) {
    struct Case {
        const char* name;
        QByteArray bytes;
        qsizetype from;
        qsizetype start;
        qsizetype end;
    };
    const std::vector<Case> cases = {
        {"noise around",
         QByteArray("xy\x01"
                    "A40\rzz"),
         0, 2, 7},
        {"a cut-off frame before",
         QByteArray("\x01"
                    "BR\x01"
                    "A40\r"),
         0, 3, 8},
        {"a wrong frame first",
         QByteArray("\x01"
                    "A41\r\x01"
                    "A40\r"),
         0, 5, 10},
        {"unterminated",
         QByteArray("\x01"
                    "A40"),
         0, -1, -1},
        {"CR without SOH", QByteArray("A40\r"), 0, -1, -1},
        {"from past the first",
         QByteArray("\x01"
                    "A40\r\x01"
                    "B43\r"),
         1, 5, 10},
        {"SOH inside the text",
         QByteArray("\x01"
                    "A\x01"
                    "B03\r"),
         0, 0, 7},
    };
    for (const Case& c : cases) {
        // In the last case the whole span from 0 checks (01 ^ 41 ^ 01 ^ 42 = 03), while the frame
        // from the inner SOH would need 43, so the outer start wins.
        const FrameMatch m = FindRightFrame(c.bytes, 0x01, c.from);
        EXPECT_EQ(m.start, c.start) << c.name;
        EXPECT_EQ(m.end, c.end) << c.name;
    }
}

// The scanner against the plain rule, tried on every SOH between two CRs: random streams over
// a small alphabet make many near frames, right and wrong.
TEST(FrameCheckTest, ScannerAgreesWithCheckingEveryCandidate) {
    const char alphabet[] = {'\x01', '\r', 'A', '4', '0', '1', '5', 'b', 'Z'};
    std::mt19937 random(7);
    for (int round = 0; round < 2000; ++round) {
        QByteArray stream;
        // Lengths run from 0 to 23 bytes, so empty streams and streams without a CR are tried too.
        const int length = static_cast<int>(random() % 24);
        for (int i = 0; i < length; ++i) {
            stream.append(alphabet[random() % sizeof alphabet]);
        }
        FrameScanner scanner;
        qsizetype lineStart = 0;
        for (qsizetype c = 0; c < stream.size(); ++c) {
            FrameScanner::Found found{};
            const bool ended = scanner.Feed(static_cast<uint8_t>(stream[c]), &found);
            if (stream[c] != '\r') {
                ASSERT_FALSE(ended);
                continue;
            }
            qsizetype right = -1;
            qsizetype latest = -1;
            // The plain rule: among the SOHs since the last CR, the earliest whose span to this CR
            // checks Right is reported, and failing that the latest SOH is reported as Wrong.
            for (qsizetype s = lineStart; s < c; ++s) {
                if (stream[s] != '\x01') {
                    continue;
                }
                latest = s;
                if (right < 0 &&
                    CheckFrame(Data(stream) + s, c - s + 1, 0x01) == FrameVerdict::Right) {
                    right = s;
                }
            }
            // A CR with no SOH between it and the previous CR ends nothing.
            ASSERT_EQ(ended, latest >= 0) << stream.toHex().constData();
            if (ended) {
                EXPECT_EQ(found.verdict == FrameVerdict::Right, right >= 0)
                    << stream.toHex().constData();
                EXPECT_EQ(found.start, static_cast<uint64_t>(right >= 0 ? right : latest))
                    << stream.toHex().constData();
                EXPECT_EQ(found.end, static_cast<uint64_t>(c + 1));
            }
            // A CR closes every candidate, so the next search starts after it.
            lineStart = c + 1;
        }
    }
}

}  // namespace
}  // namespace pv
