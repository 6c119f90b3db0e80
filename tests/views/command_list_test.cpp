#include <gtest/gtest.h>

#include "views/command_list.h"

namespace {

using pv::CommandList;
using pv::SendCommand;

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
    ASSERT_TRUE(back.ok) << back.errorLine << ": " << back.error.toStdString();
    EXPECT_EQ(back.commands, commands);
    EXPECT_EQ(pv::CommandsFromJson(pv::CommandsToJson(commands)), commands);

    EXPECT_EQ(commands[0].Frame(), QByteArray("\x02RS?") + "3C" + "\r");
    EXPECT_EQ(commands[1].Frame(), QByteArray("\x01R\r"));
    EXPECT_EQ(commands[2].Frame(), QByteArray("T\r\nX"));

    // A text command's text goes out in the encoding chosen for the view; a hex line as it is.
    SendCommand chinese = commands[2];
    chinese.text = QString::fromUtf8("温度");
    EXPECT_EQ(chinese.Frame(pv::TextEncoding::Gb18030), QByteArray("\xCE\xC2\xB6\xC8"));
    EXPECT_EQ(commands[1].Frame(pv::TextEncoding::Big5), QByteArray("\x01R\r"));
}

TEST(CommandList, ABadFileIsRefusedWithItsLine) {
    const struct {
        const char* file;
        int line;
        const char* says;
    } cases[] = {
        {"# c\n\nF1\ttext\tcr\ta\tb\nF13\ttext\tcr\ta\tb\n", 4, "key"},
        {"-\tbinary\t-\ta\tb\n", 1, "kind"},
        {"-\ttext\tcr,cr\ta\tb\n", 1, "framing"},
        {"-\ttext\tsoh=1\ta\tb\n", 1, "framing"},
        {"-\ttext\t-\ta\n", 1, "fields"},
        {"-\ttext\t-\ta\\x\tb\r\n", 1, "backslash"},
        {"-\ttext\t-\ta\tb\xff\n", 1, "UTF-8"},
    };
    for (const auto& c : cases) {
        const pv::CommandFileResult r = pv::ReadCommandFile(QByteArray(c.file));
        EXPECT_FALSE(r.ok) << c.file;
        EXPECT_TRUE(r.commands.isEmpty());
        EXPECT_EQ(r.errorLine, c.line) << c.file;
        EXPECT_TRUE(r.error.contains(QLatin1String(c.says))) << r.error.toStdString();
    }
    // Windows line ends and comments are fine.
    const pv::CommandFileResult r = pv::ReadCommandFile("# x\r\nF2\thex\t-\tn\t41\r\n");
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.commands.size(), 1);
    EXPECT_EQ(r.commands[0].key, 2);
}

}  // namespace
