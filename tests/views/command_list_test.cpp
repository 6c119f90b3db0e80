/*
 * Checks that a command list survives its tab-separated file and its JSON form unchanged, and that
 * each command's Frame gives the bytes that go out. It also checks that ReadCommandFile refuses a
 * bad file as a whole, naming the line, the fault and the text found there. The file's framing
 * words are tried one by one, each against the SendOptions it must set.
 */
#include <gtest/gtest.h>

#include "views/command_list.h"

namespace {

using pv::CommandList;
using pv::SendCommand;

// Between them, the three commands use SOH with its own text, the check, the hex kind, a name with
// a tab and a backslash, non-ASCII text and a missing CR, so the round trips exercise each field.
CommandList Sample() {
    SendCommand status;
    status.name = "Read status";
    status.text = "RS?";
    status.framing.soh = true;
    status.framing.sohText = "02";
    status.framing.bcc = true;
    status.key = 1;
    SendCommand reset;
    reset.name = "Reset\tall\\now";  // a name with the characters the file escapes
    reset.kind = SendCommand::Hex;
    reset.text = "01 52 0D";
    reset.key = 12;
    SendCommand bare;
    bare.name = QString::fromUtf8("温度");
    bare.text = "T\r\nX";
    bare.framing.eof = false;
    return {status, reset, bare};
}

TEST(CommandList, RoundTripsThroughItsFileAndTheSettings) {
    const CommandList commands = Sample();
    const pv::CommandFileResult back = pv::ReadCommandFile(pv::WriteCommandFile(commands));
    ASSERT_TRUE(back.ok) << back.errorLine << ": " << back.found.toStdString();
    EXPECT_EQ(back.commands, commands);
    EXPECT_EQ(pv::CommandsFromJson(pv::CommandsToJson(commands)), commands);

    // The check digits fit the XOR of SOH and text, 02 ^ 52 ^ 53 ^ 3F = 3C, and the CR comes from
    // the default end, since status never sets eof.
    EXPECT_EQ(commands[0].Frame(), QByteArray("\x02RS?") + "3C" + "\r");
    // The hex line goes out as its bytes 01 52 0D with no CR added, though its framing is the same
    // default that gave the text command its CR.
    EXPECT_EQ(commands[1].Frame(), QByteArray("\x01R\r"));
    // With eof off nothing is added, and the CR LF inside the text goes out as written.
    EXPECT_EQ(commands[2].Frame(), QByteArray("T\r\nX"));

    // A text command's text goes out in the encoding chosen for the view; a hex line as it is.
    SendCommand chinese = commands[2];
    chinese.text = QString::fromUtf8("温度");
    EXPECT_EQ(chinese.Frame(pv::TextEncoding::Gb18030), QByteArray("\xCE\xC2\xB6\xC8"));
    EXPECT_EQ(commands[1].Frame(pv::TextEncoding::Big5), QByteArray("\x01R\r"));
}

TEST(CommandList, ABadFileIsRefusedWithItsLine) {
    using R = pv::CommandFileResult;
    const struct {
        const char* file;
        int line;
        R::Fault fault;
        const char* found;
    } cases[] = {
        {"# c\n\nF1\ttext\tcr\ta\tb\nF13\ttext\tcr\ta\tb\n", 4, R::UnknownKey, "F13"},
        {"-\tbinary\t-\ta\tb\n", 1, R::UnknownKind, "binary"},
        {"-\ttext\tsoh=123\ta\tb\n", 1, R::BadFraming, "soh=123"},
        {"-\ttext\tsoh=\ta\tb\n", 1, R::BadFraming, "soh="},
        {"-\ttext\tsoh bcc lf\ta\tb\n", 1, R::BadFraming, "lf"},
        {"-\ttext\t-\ta\n", 1, R::FieldCount, "4"},
        {"-\ttext\t-\ta\\x\tb\r\n", 1, R::BadEscape, ""},
        {"-\ttext\t-\ta\tb\xff\n", 1, R::NotUtf8, ""},
        // A hex command is read by the rule Send(HEX) keeps.
        {"-\thex\t-\tok\t41\n-\thex\t-\tbad\t01 03 zz\n", 2, R::BadHex, "01 03 zz"},
    };
    for (const auto& c : cases) {
        const pv::CommandFileResult r = pv::ReadCommandFile(QByteArray(c.file));
        EXPECT_FALSE(r.ok) << c.file;
        // As the hex case shows, a good line before the bad one still leaves no commands at all.
        EXPECT_TRUE(r.commands.isEmpty());
        EXPECT_EQ(r.errorLine, c.line) << c.file;
        EXPECT_EQ(r.fault, c.fault) << c.file;
        EXPECT_EQ(r.found, QString::fromUtf8(c.found)) << c.file;
    }
    const R hex = pv::ReadCommandFile("-\thex\t-\tbad\t01 03 zz\n");
    // The index points at the first bad character: in "01 03 zz" the first z sits at 6.
    EXPECT_EQ(hex.hex.errorIndex, 6);

    // The runner's framing words read too: blanks or commas between them, a bare soh for 01,
    // one SOH digit, none; a word given twice counts once.
    const struct {
        const char* framing;
        bool soh;
        const char* sohText;
        bool bcc;
        bool cr;
    } words[] = {
        {"soh bcc cr", true, "01", true, true},  {"soh=2, cr", true, "02", false, true},
        {"soh=7F,bcc", true, "7F", true, false}, {"none", false, "", false, false},
        {"cr,cr", false, "", false, true},       {"-", false, "", false, false},
    };
    for (const auto& w : words) {
        const R r = pv::ReadCommandFile(QByteArray("-\ttext\t") + w.framing + "\tn\tt\n");
        ASSERT_TRUE(r.ok) << w.framing;
        const pv::SendOptions& f = r.commands.at(0).framing;
        EXPECT_EQ(f.soh, w.soh) << w.framing;
        // sohText is compared only when SOH is on, since "none", "-" and "cr,cr" say nothing of
        // it.
        if (w.soh) {
            EXPECT_EQ(f.sohText, QString::fromLatin1(w.sohText)) << w.framing;
        }
        EXPECT_EQ(f.bcc, w.bcc) << w.framing;
        EXPECT_EQ(f.eof, w.cr) << w.framing;
    }
    // Windows line ends and comments are fine.
    const pv::CommandFileResult r = pv::ReadCommandFile("# x\r\nF2\thex\t-\tn\t41\r\n");
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.commands.size(), 1);
    EXPECT_EQ(r.commands[0].key, 2);
}

}  // namespace
