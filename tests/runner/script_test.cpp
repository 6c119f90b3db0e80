/*
 * Tests pin down how ReadScript turns script text into a Script whose steps and errors lists are
 * then checked, and how CheckLineSteps and FormatScriptError work on that result. Each Step
 * carries its kind, its 1-based line, the bytes to send or expect, a time in ms, and a shortened
 * copy of its source text. A frame line changes how the text sends after it are built, and
 * repeat/end steps point at each other through jump indices. Packet statements decide whether an
 * expect of a check is allowed on each pass through a loop. Errors are gathered for every bad
 * line, in line order, rather than stopping at the first.
 */
#include "runner/script.h"

#include <gtest/gtest.h>

#include <vector>

namespace pv::run {
namespace {

using Kind = Step::Kind;

// Returns the single step of a script that should parse cleanly, while still recording a failure
// if there are errors or more than one step.
const Step& Only(const Script& s) {
    // The streamed text is built only when the expectation fails, and the ternary keeps errors[0]
    // from being read when the list is empty.
    EXPECT_TRUE(s.errors.empty()) << (s.errors.empty() ? "" : s.errors[0].message.toStdString());
    EXPECT_EQ(s.steps.size(), 1u);
    return s.steps.at(0);
}

TEST(ScriptTest, EveryStepKindAsWritten) {
    const Script s = ReadScript(
        "# a rig's first exchange\n"
        "frame soh=01 bcc cr        # framing of the text sends that follow\n"
        "send PING\n"
        "  sendhex 01 03 0D\r\n"
        "expect PONG within 500\n"
        "\n"
        "expect /V[0-9]+\\.[0-9]+/\n"
        "expect hex 06 within 200\n"
        "expect frame\n"
        "wait 100\n"
        "repeat 3\n"
        "\tsend \"  two \\\"words\\\" # \\x41\\r\\n\\t\\\\\"   # quoted\n"
        "end\n");
    // gtest evaluates the streamed message only on failure, so errors[0] is read only when the
    // list is not empty.
    ASSERT_TRUE(s.errors.empty()) << s.errors[0].message.toStdString();
    ASSERT_EQ(s.steps.size(), 10u);
    // Indexing through a raw pointer is valid only because the size was asserted to be 10 just
    // above.
    const Step* st = s.steps.data();
    EXPECT_EQ(st[0].kind, Kind::Send);
    EXPECT_EQ(st[0].line, 3);
    // Worked check: 0x01^0x50=0x51, ^0x49=0x18, ^0x4E=0x56, ^0x47=0x11; the check is written as
    // the two ASCII hex digits "11", not as one raw byte.
    EXPECT_EQ(st[0].bytes, QByteArray("\x01PING11\r"));  // 01^P^I^N^G = 0x11
    EXPECT_EQ(st[1].kind, Kind::SendHex);
    EXPECT_EQ(st[1].bytes, QByteArray("\x01\x03\x0D"));
    // The source keeps the step as written but drops the leading blanks and the trailing \r.
    EXPECT_EQ(st[1].source, QStringLiteral("sendhex 01 03 0D"));
    EXPECT_EQ(st[2].kind, Kind::ExpectText);
    EXPECT_EQ(st[2].bytes, QByteArray("PONG"));
    EXPECT_EQ(st[2].ms, 500);
    EXPECT_EQ(st[3].kind, Kind::ExpectRegex);
    EXPECT_EQ(st[3].regex.pattern(), QStringLiteral("V[0-9]+\\.[0-9]+"));
    // With no within clause, the step takes kDefaultWithinMs.
    EXPECT_EQ(st[3].ms, kDefaultWithinMs);
    EXPECT_EQ(st[4].kind, Kind::ExpectHex);
    EXPECT_EQ(st[4].bytes, QByteArray("\x06"));
    EXPECT_EQ(st[4].ms, 200);
    EXPECT_EQ(st[5].kind, Kind::ExpectFrame);
    // An expect of a frame takes its SOH from the framing in force, here soh=01 from the frame
    // line.
    EXPECT_EQ(st[5].soh, 0x01);
    EXPECT_EQ(st[6].kind, Kind::Wait);
    EXPECT_EQ(st[6].ms, 100);
    EXPECT_EQ(st[7].kind, Kind::Repeat);
    EXPECT_EQ(st[7].count, 3);
    // Steps are 0 send, 1 sendhex, 2 to 5 expects, 6 wait, 7 repeat, 8 send, 9 end; repeat points
    // forward to its end and end points back to its repeat.
    EXPECT_EQ(st[7].jump, 9);
    const QByteArray text("  two \"words\" # A\r\n\t\\");
    // The four extra bytes are SOH, the two hex digits of the BCC, and CR.
    EXPECT_EQ(st[8].bytes.size(), text.size() + 4);  // framed: SOH, text, BCC, CR
    EXPECT_EQ(st[8].bytes.mid(1, text.size()), text);
    // The source keeps the quotes and the escapes as written but loses the leading tab and the
    // trailing comment.
    EXPECT_EQ(st[8].source, QStringLiteral("send \"  two \\\"words\\\" # \\x41\\r\\n\\t\\\\\""));
    EXPECT_EQ(st[9].kind, Kind::End);
    EXPECT_EQ(st[9].jump, 7);
}

TEST(ScriptTest, TextsAndWithin) {
    struct Case {
        const char* line;
        QByteArray bytes;
        int ms;
    };
    // Cases: outer blanks are trimmed while inner ones stay; within counts only as the last word
    // before a number; # needs no blank before it; quotes keep within and # as text; a bare
    // within, or one glued to a word, stays text; tabs separate words; UTF-8 bytes pass through;
    // "" gives an empty text.
    const std::vector<Case> cases = {
        {"expect   PONG   ", "PONG", kDefaultWithinMs},
        {"expect PONG OK within 20 # comment", "PONG OK", 20},
        {"expect PONG#no blank before the comment", "PONG", kDefaultWithinMs},
        {"expect \"done within 5\"", "done within 5", kDefaultWithinMs},
        {"expect \" a # b \" within 0", " a # b ", 0},
        {"expect PONG within", "PONG within", kDefaultWithinMs},
        {"expect sent\twithin\t7", "sent", 7},
        {"expect notwithin 5", "notwithin 5", kDefaultWithinMs},
        {"expect \xE4\xB8\xAD", "\xE4\xB8\xAD", kDefaultWithinMs},
        {"expect \"\"", "", kDefaultWithinMs},
    };
    for (const Case& c : cases) {
        const Script s = ReadScript(c.line);
        const Step& step = Only(s);
        EXPECT_EQ(step.kind, Kind::ExpectText) << c.line;
        EXPECT_EQ(step.bytes, c.bytes) << c.line;
        EXPECT_EQ(step.ms, c.ms) << c.line;
    }
}

TEST(ScriptTest, FramingAppliesToTheSendsThatFollow) {
    const Script s = ReadScript(
        "send A\n"
        "frame cr\n"
        "send A\n"
        "frame soh=2 bcc\n"
        "send A\n"
        "expect frame within 50\n"
        "frame none\n"
        "send A\n"
        "expect frame\n"
        "sendhex 41\n");
    ASSERT_TRUE(s.errors.empty());
    // Frame lines make no steps, so ten lines give seven steps.
    ASSERT_EQ(s.steps.size(), 7u);
    // Before any frame line, a send carries only its text.
    EXPECT_EQ(s.steps[0].bytes, QByteArray("A"));
    EXPECT_EQ(s.steps[1].bytes, QByteArray("A\r"));
    // soh=2 with bcc and no cr: 0x02^0x41=0x43, written as "43". The new frame line replaced the
    // earlier cr, so no CR follows.
    EXPECT_EQ(s.steps[2].bytes, QByteArray("\x02"
                                           "A43"));
    // The expect of a frame picks up soh=2 from the frame line in force.
    EXPECT_EQ(s.steps[3].soh, 0x02);
    EXPECT_EQ(s.steps[3].ms, 50);
    EXPECT_EQ(s.steps[4].bytes, QByteArray("A"));
    // After frame none, an expect of a frame falls back to SOH 0x01.
    EXPECT_EQ(s.steps[5].soh, 0x01);
    EXPECT_EQ(s.steps[6].bytes, QByteArray("A"));  // hex lines are never framed
}

TEST(ScriptTest, RegexMatchesBytesOneCharacterEach) {
    // Inside the slashes \/ is a slash in the pattern; the # comment after within holds another
    // slash, which must not be taken as part of the pattern.
    const Script s = ReadScript("expect /\xE4\xB8\xAD[0-9]\\/x/ within 9 # a/b");
    const Step& step = Only(s);
    EXPECT_EQ(step.ms, 9);
    // The source is decoded as UTF-8 and cut before the comment.
    EXPECT_EQ(step.source, QString::fromUtf8("expect /\xE4\xB8\xAD[0-9]\\/x/ within 9"));
    const QByteArray data(
        "..\xE4\xB8\xAD"
        "7/x");
    // The data is widened byte by byte with fromLatin1, so this match shows that the three UTF-8
    // bytes of the pattern's character are matched as three separate one-byte characters.
    EXPECT_TRUE(step.regex.match(QString::fromLatin1(data)).hasMatch());
}

TEST(ScriptTest, NestedRepeatsKnowTheirEnds) {
    // Steps are 0 repeat 2, 1 repeat 0, 2 wait, 3 inner end, 4 outer end; each end pairs with the
    // nearest open repeat, and a count of 0 is accepted.
    const Script s = ReadScript("repeat 2\nrepeat 0\nwait 1\nend\nend\n");
    ASSERT_TRUE(s.errors.empty());
    EXPECT_EQ(s.steps[0].jump, 4);
    EXPECT_EQ(s.steps[1].jump, 3);
    EXPECT_EQ(s.steps[3].jump, 1);
    EXPECT_EQ(s.steps[4].jump, 0);
}

// Bare words become line steps; after expect, the same words are plain text to wait for.
TEST(ScriptTest, LineStepsAndFlush) {
    const Script s = ReadScript(
        "flush\n"
        "dtr off   # reset\n"
        "dtr on\n"
        "rts off\n"
        "break\n"
        "expect flush\n"  // the words are step words only
        "expect break within 5\n");
    ASSERT_TRUE(s.errors.empty()) << s.errors[0].message.toStdString();
    ASSERT_EQ(s.steps.size(), 7u);
    EXPECT_EQ(s.steps[0].kind, Kind::Flush);
    EXPECT_EQ(s.steps[1].kind, Kind::Dtr);
    EXPECT_FALSE(s.steps[1].on);
    // The source drops the trailing comment and the blanks before it.
    EXPECT_EQ(s.steps[1].source, QStringLiteral("dtr off"));
    EXPECT_TRUE(s.steps[2].on);
    EXPECT_EQ(s.steps[3].kind, Kind::Rts);
    EXPECT_EQ(s.steps[4].kind, Kind::Break);
    EXPECT_EQ(s.steps[5].kind, Kind::ExpectText);
    EXPECT_EQ(s.steps[5].bytes, QByteArray("flush"));
    EXPECT_EQ(s.steps[6].bytes, QByteArray("break"));
    EXPECT_EQ(s.steps[6].ms, 5);
}

// "??" is any byte in an expect's hex line and nowhere else.
TEST(ScriptTest, AnyByteOnlyInExpectHex) {
    const Script wild = ReadScript("expect hex 01 03 ?? ?? 0D within 9");
    const Step& step = Only(wild);
    EXPECT_EQ(step.bytes, QByteArray("\x01\x03\0\0\x0D", 5));
    EXPECT_EQ(step.anyByte, QByteArray("\0\0\1\1\0", 5));
    EXPECT_EQ(step.ms, 9);
    EXPECT_EQ(Only(ReadScript("expect hex 01,?"
                              "?-02"))
                  .anyByte,
              QByteArray("\0\1\0", 3));
    // With no wildcard at all, anyByte stays empty rather than holding a row of zeros.
    EXPECT_TRUE(Only(ReadScript("expect hex 0102")).anyByte.isEmpty());
    for (const char* refused : {"sendhex 01 ?? 02", "expect hex 0? 02", "expect hex 01 ?0",
                                "expect hex ??? 01", "expect hex 01 ?"}) {
        const Script s = ReadScript(refused);
        ASSERT_EQ(s.errors.size(), 1u) << refused;
        EXPECT_TRUE(s.errors[0].message.startsWith(QStringLiteral("bad hex line: '?'")))
            << refused << " gave: " << s.errors[0].message.toStdString();
    }
}

// A link without modem lines refuses every step that sets one; RTS/CTS flow refuses rts.
TEST(ScriptTest, LineStepsTheLinkCannotCarryOut) {
    // Each network kind is named as its option opens it.
    const struct {
        LinkKind kind;
        const char* message;
    } kinds[] = {
        {kNetLink, "dtr needs a serial port: a TCP link has no modem lines"},
        {kServerLink, "dtr needs a serial port: a TCP server link has no modem lines"},
        {kUdpLink, "dtr needs a serial port: a UDP link has no modem lines"},
    };
    for (const auto& k : kinds) {
        Script net = ReadScript("send A\ndtr on\nbogus\nrts off\nbreak\n");
        // The third argument turns on RTS/CTS flow, as the flow case below shows.
        CheckLineSteps(net, k.kind, false);
        ASSERT_EQ(net.errors.size(), 4u) << k.message;
        EXPECT_EQ(net.errors[0].line, 2);
        EXPECT_EQ(net.errors[0].message, QString::fromUtf8(k.message));
        EXPECT_EQ(net.errors[1].line, 3);  // in line order among the others
        EXPECT_EQ(net.errors[3].line, 5);
    }

    Script flow = ReadScript("dtr on\nrts on\nbreak\n");
    CheckLineSteps(flow, kSerialLink, true);
    ASSERT_EQ(flow.errors.size(), 1u);
    EXPECT_EQ(flow.errors[0].line, 2);
    EXPECT_TRUE(flow.errors[0].message.contains(QStringLiteral("--flow rtscts")));
    Script serial = ReadScript("dtr on\nrts on\nbreak\n");
    CheckLineSteps(serial, kSerialLink, false);
    EXPECT_TRUE(serial.errors.empty());
}

// A byte order mark is skipped; bytes that are not UTF-8 are refused wherever they stand.
TEST(ScriptTest, ScriptsAreUtf8) {
    // The three-byte mark before send is dropped, and the step text keeps its UTF-8 bytes
    // unchanged.
    const Script marked = ReadScript("\xEF\xBB\xBFsend \xE4\xB8\xAD\n");
    const Step& step = Only(marked);
    EXPECT_EQ(step.kind, Kind::Send);
    EXPECT_EQ(step.bytes, QByteArray("\xE4\xB8\xAD"));

    // Every bad line yields its own error, comment lines included, and parsing goes on after each
    // one.
    const Script s = ReadScript(
        "send caf\xE9\n"       // Latin-1
        "# r\xE9sum\xE9\n"     // in a comment too
        "send \xED\xA0\x80\n"  // a surrogate
        "send \xC0\xAF\n"      // an overlong form
        "send \xE4\xB8\n"      // cut short
        "send ok\n");
    ASSERT_EQ(s.errors.size(), 5u);
    // Columns count bytes from 1: s, e, n, d, the blank and c, a, f fill columns 1 to 8, so \xE9
    // stands at 9.
    EXPECT_EQ(s.errors[0].message,
              QStringLiteral("byte \\xE9 at column 9 is not UTF-8 (a script is UTF-8 text)"));
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(s.errors[i].line, i + 1);
    }
    EXPECT_EQ(s.errors[1].message.left(16), QStringLiteral("byte \\xE9 at col"));
}

// A step's text is quoted up to 80 characters, then "..." and how many bytes it sends; so is
// the input an error message quotes.
TEST(ScriptTest, LongTextsAreQuotedShort) {
    // 1 << 20 is 1048576 bytes of x, far past the 80-character limit on quoted text.
    const QByteArray longText(1 << 20, 'x');
    const Script sendScript = ReadScript("send " + longText);
    const Step& send = Only(sendScript);
    EXPECT_EQ(send.bytes.size(), longText.size());
    // "send " takes 5 of the 80 characters, leaving 75 x before the "..." and the count of bytes
    // sent.
    EXPECT_EQ(send.source,
              QStringLiteral("send ") + QString(75, u'x') + QStringLiteral("... (1048576 bytes)"));
    const QByteArray wide = QByteArray("\xF0\x9F\x98\x80").repeated(100);  // 100 characters
    const Script expectScript = ReadScript("expect " + wide);
    const Step& expect = Only(expectScript);
    // "expect " is 7 characters, so 73 four-byte characters fill the 80; the count given is 400
    // bytes, not 100 characters.
    EXPECT_EQ(expect.source, QStringLiteral("expect ") + QString::fromUtf8(wide.left(73 * 4)) +
                                 QStringLiteral("... (400 bytes)"));
    // At exactly 80 characters nothing is cut and no count is added.
    const QByteArray exact = "send " + QByteArray(75, 'y');  // 80 characters: shown whole
    EXPECT_EQ(Only(ReadScript(exact)).source, QString::fromLatin1(exact));

    // The first line is a million-byte unknown step name; the second is a wait with a million-byte
    // number.
    const Script bad = ReadScript(longText + "\nwait " + longText + "\n");
    ASSERT_EQ(bad.errors.size(), 2u);
    // The quoted name is cut to 80 characters followed by "...", with no byte count, so the
    // message is exactly 80 longer than its text with an empty name.
    EXPECT_EQ(bad.errors[0].message.size(), 80 + QStringLiteral("unknown step ''... (known: "
                                                                "frame, send, sendhex, expect, "
                                                                "wait, repeat, end, flush, dtr, "
                                                                "rts, break, packet)")
                                                     .size());
    EXPECT_TRUE(bad.errors[1].message.startsWith(
        QStringLiteral("bad number '") + QString(80, u'x') + QStringLiteral("...' for wait")));
}

// A block check follows the hex bytes, in the order written or the check's usual one.
TEST(ScriptTest, SendHexAppendsTheCheckNamed) {
    struct Case {
        const char* step;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"sendhex 01 03 00 00 00 0A check crc16-modbus", QByteArray::fromHex("01030000000AC5CD")},
        {"sendhex 01 03 00 00 00 0A check crc16-modbus be # high byte first",
         QByteArray::fromHex("01030000000ACDC5")},
        {"sendhex 31 32 33 34 35 36 37 38 39 check CRC32",
         QByteArray::fromHex("3132333435363738392639F4CB")},
        {"sendhex 31 32 33 34 35 36 37 38 39   check   crc16-ccitt-false  le",
         QByteArray::fromHex("313233343536373839B129")},
        {"sendhex 01,02 check sum8", QByteArray::fromHex("010203")},
    };
    for (const Case& c : cases) {
        const Script s = ReadScript(c.step);
        ASSERT_TRUE(s.errors.empty()) << c.step << ": " << s.errors[0].message.toStdString();
        ASSERT_EQ(s.steps.size(), 1u);
        EXPECT_EQ(s.steps[0].kind, Step::Kind::SendHex);
        EXPECT_EQ(s.steps[0].bytes.toHex(), c.bytes.toHex()) << c.step;
    }
}

TEST(ScriptTest, ExpectsOfACheck) {
    const Script s = ReadScript(
        "packet gap 20\n"
        "expect check crc16-modbus\n"
        "expect check CRC16-CCITT-FALSE le within 50 # low byte first\n"
        "expect hex 01 03 04 ?? ?? check crc16-modbus be within 9\n"
        "expect hex 01 03 04\n");
    ASSERT_TRUE(s.errors.empty()) << s.errors[0].message.toStdString();
    ASSERT_EQ(s.steps.size(), 5u);
    const Step& modbus = s.steps[1];
    EXPECT_EQ(modbus.kind, Kind::ExpectCheck);
    // With no byte order given, the check's usual order is used.
    EXPECT_EQ(modbus.check, HexLineCheck::Usual(FindBlockCheck("crc16-modbus")));
    EXPECT_EQ(modbus.ms, kDefaultWithinMs);
    EXPECT_EQ(s.steps[2].check,
              (HexLineCheck{FindBlockCheck("crc16-ccitt-false"), ByteOrder::LittleFirst}));
    EXPECT_EQ(s.steps[2].ms, 50);
    EXPECT_EQ(s.steps[2].source, "expect check CRC16-CCITT-FALSE le within 50");
    const Step& hex = s.steps[3];
    EXPECT_EQ(hex.kind, Kind::ExpectHex);
    EXPECT_EQ(hex.bytes, QByteArray("\x01\x03\x04\0\0", 5));
    EXPECT_EQ(hex.anyByte, QByteArray("\0\0\0\1\1", 5));
    // Wildcard bytes and a check combine in one expect of hex; be sets high byte first.
    EXPECT_EQ(hex.check, (HexLineCheck{FindBlockCheck("crc16-modbus"), ByteOrder::BigFirst}));
    EXPECT_EQ(hex.ms, 9);
    // An expect of hex without a check word leaves the check pointer null.
    EXPECT_EQ(s.steps[4].check.check, nullptr);
}

// An expect of a check needs packets on every time it runs, loops included; quoted, the word
// is text again.
TEST(ScriptTest, ExpectsOfACheckRunOnlyWithPackets) {
    struct Case {
        const char* script;
        int errorLine;  // 0: none
    };
    // Each pass of a loop is traced: a packet statement later in the body, or a packet off before
    // the end, decides whether the check has packets on the next pass; repeat 1 has no second
    // pass, and a repeat 0 body never runs, so its packet off does not count.
    const Case cases[] = {
        {"packet end 0D\nrepeat 3\nexpect check crc8\nend\n", 0},
        {"repeat 2\nexpect check crc8\npacket gap 20\nend\n", 2},  // the first run has none
        {"packet gap 20\nrepeat 2\nexpect check crc8\npacket off\nend\n", 3},  // the second
        {"packet gap 20\nrepeat 1\nexpect check crc8\npacket off\nend\n", 0},
        {"packet gap 20\nrepeat 0\npacket off\nend\nexpect check crc8\n", 0},
        {"repeat 2\nrepeat 2\npacket length 4\nend\nexpect hex 01 check xor8\npacket off\n"
         "end\n",
         0},
        {"repeat 2\nrepeat 2\nexpect hex 01 check xor8\npacket length 4\nend\npacket off\n"
         "end\n",
         3},
        {"expect \"check crc8\"\nexpect hex 01\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const Script s = ReadScript(c.script);
        if (c.errorLine == 0) {
            EXPECT_TRUE(s.errors.empty()) << s.errors[0].message.toStdString();
            continue;
        }
        ASSERT_EQ(s.errors.size(), 1u);
        EXPECT_EQ(s.errors[0].line, c.errorLine);
    }
}

TEST(ScriptTest, ErrorsNameTheirLine) {
    struct Case {
        const char* script;
        int line;
        const char* message;  // a part of it
    };
    // Each message is a part of the first error only; later errors on other lines may follow.
    const std::vector<Case> cases = {
        {"wait 1\nping\n", 2, "unknown step 'ping'"},
        {"sendhex 41 4\n", 1, "bad hex line: '4' at position 4"},
        {"\n\nexpect hex zz\n", 3, "bad hex line: 'z' at position 1"},
        {"sendhex\n", 1, "missing hex bytes"},
        {"sendhex check crc8\n", 1, "missing hex bytes"},
        {"sendhex 01 check\n", 1, "check needs a name (known: crc16-modbus, crc16-ccitt-false"},
        {"wait 1\nsendhex 01 check crc16\n", 2, "unknown check 'crc16' (known: crc16-modbus"},
        {"sendhex 01 check crc32 little\n", 1, "unknown byte order 'little' (known: le, be)"},
        {"sendhex 01 check crc32 le now\n", 1, "unexpected 'now' after the check"},
        {"sendhex 01 0 check crc8\n", 1, "bad hex line: '0' at position 4"},
        {"wait x\n", 1, "bad number 'x' for wait"},
        {"wait -1\n", 1, "bad number '-1'"},
        {"wait 2147483648\n", 1, "bad number"},
        {"wait\n", 1, "wait needs a time"},
        {"repeat 2.5\n", 1, "bad number '2.5' for repeat"},
        {"expect PONG within 1e3\n", 1, "bad number '1e3' for within"},
        {"expect \"PONG\" within\n", 1, "within needs a time"},
        {"expect within\n", 1, "within needs a time"},
        {"expect within 5\n", 1, "missing text"},
        {"send\n", 1, "missing text"},
        {"send \"abc\n", 1, "missing closing quote"},
        {"send \"a\\q\"\n", 1, "unknown escape \\q"},
        {"send \"\\x4\"\n", 1, "\\x needs two hex digits"},
        {"send \"a\" b\n", 1, "unexpected 'b' after the end of the text"},
        {"send \"a\" within 5\n", 1, "unexpected 'within 5'"},
        {"expect /a(/\n", 1, "bad regular expression"},
        {"expect /abc\n", 1, "missing closing /"},
        {"expect frame soon\n", 1, "unexpected 'soon'"},
        {"frame soh=123\n", 1, "bad SOH value '123'"},
        {"frame lf\n", 1, "unknown frame part 'lf'"},
        {"wait 1\nend\n", 2, "end without repeat"},
        {"repeat 2\nend now\nend\n", 2, "unexpected 'now' after end"},
        {"wait 1\nrepeat 2\nwait 1\n", 2, "repeat without end"},
        {"dtr\n", 1, "dtr needs on or off"},
        {"rts high\n", 1, "bad 'high' for rts: on or off is expected"},
        {"break 500\n", 1, "unexpected '500' after break"},
        {"flush all\n", 1, "unexpected 'all' after flush"},
        {"packet\n", 1, "packet needs its rules"},
        {"packet gap\n", 1, "packet gap needs a number"},
        {"packet gap 1\n", 1, "packet gap must be 2 to 10000 ms"},
        {"packet gap 10001\n", 1, "packet gap must be 2 to 10000 ms"},
        {"packet length 0\n", 1, "packet length must be 1 to 4096 bytes"},
        {"packet end\n", 1, "packet end needs hex bytes"},
        {"packet end 0D 0\n", 1, "packet end needs hex bytes"},
        {"packet gap 5 gap 6\n", 1, "packet sets gap twice"},
        {"packet off gap 5\n", 1, "packet off stands alone"},
        {"packet quiet 5\n", 1, "unknown packet rule 'quiet'"},
        {"expect packet 3\n", 1, "packet is a reserved word after expect"},
        {"packet gap 20\nexpect check\n", 2, "check needs a name (known: crc16-modbus"},
        {"packet gap 20\nexpect check this\n", 2,
         "unknown check 'this' (known: crc16-modbus, crc16-ccitt-false, crc16-xmodem, crc8, "
         "crc32, sum8, lrc, xor8); check is a reserved word after expect"},
        {"packet gap 20\nexpect check crc8 big\n", 2, "unknown byte order 'big'"},
        {"packet gap 20\nexpect check crc8 within\n", 2, "within needs a time"},
        {"packet gap 20\nexpect hex check crc8\n", 2, "missing hex bytes"},
        {"packet gap 20\nexpect hex 01 check crc8 be 5\n", 2, "unexpected '5' after the check"},
        {"expect check crc8\n", 1, "a check is looked for in packets: put a packet statement"},
        {"packet gap 20\npacket off\nexpect hex 01 check crc8\n", 3,
         "a check is looked for in packets"},
    };
    for (const Case& c : cases) {
        const Script s = ReadScript(c.script);
        ASSERT_FALSE(s.errors.empty()) << c.script;
        EXPECT_EQ(s.errors[0].line, c.line) << c.script;
        EXPECT_TRUE(s.errors[0].message.contains(QString::fromUtf8(c.message)))
            << c.script << " gave: " << s.errors[0].message.toStdString();
    }
}

TEST(ScriptTest, EveryErrorIsReportedInLineOrder) {
    const Script s = ReadScript("repeat 1\nbogus\nwait 1\nend\nend\nrepeat 3\n");
    ASSERT_EQ(s.errors.size(), 3u);
    EXPECT_EQ(s.errors[0].line, 2);
    EXPECT_EQ(s.errors[1].line, 5);
    EXPECT_EQ(s.errors[2].line, 6);
    // The format is the file name, a colon, the line, a colon and a blank, then the message.
    EXPECT_EQ(FormatScriptError(QStringLiteral("t.pvs"), s.errors[1]),
              QStringLiteral("t.pvs:5: end without repeat"));
}

TEST(ScriptTest, PacketRules) {
    struct Case {
        const char* step;
        int gapMs;
        const char* end;
        int length;
    };
    // Rules that are not set stay 0 or empty; hex digits may be lower case; rules may come in any
    // order; packet off leaves all three unset.
    const Case cases[] = {
        {"packet gap 20", 20, "", 0},
        {"packet end 0D 0A", 0, "\r\n", 0},
        {"packet length 8 # a comment", 0, "", 8},
        {"packet gap 20 end 0d 0a length 4096", 20, "\r\n", 4096},
        {"packet end 03 gap 2", 2, "\x03", 0},
        {"packet off", 0, "", 0},
    };
    for (const Case& c : cases) {
        const Script s = ReadScript(c.step);
        ASSERT_TRUE(s.errors.empty()) << c.step << ": " << s.errors[0].message.toStdString();
        const Step& step = Only(s);
        EXPECT_EQ(step.kind, Step::Kind::Packet) << c.step;
        EXPECT_EQ(step.packets.gapMs, c.gapMs) << c.step;
        EXPECT_EQ(step.packets.end, QByteArray(c.end)) << c.step;
        EXPECT_EQ(step.packets.length, c.length) << c.step;
    }
    // Quoted, the word is a text to expect as before.
    EXPECT_EQ(Only(ReadScript("expect \"packet 3\"")).bytes, QByteArray("packet 3"));
}

}  // namespace
}  // namespace pv::run
