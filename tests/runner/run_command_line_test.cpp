/*
 * Checks that ParseRunCommandLine turns an argument list, with the program name first, into a
 * RunCommandLine. For a valid list, a test checks that the action is Run, that the right link
 * target variant is set, and that its fields and the output paths are filled in. For a bad list,
 * it checks that the action is Fail and that the text holds the expected message. Help and version
 * return Print. Cases are tables run through one loop, so a new case is one more row.
 */
#include "runner/run_command_line.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>

#include <vector>

namespace pv::run {
namespace {

// The caller gives only the arguments; "portvane-run" is added in front to fill argv[0], so the
// parser sees what main would pass it.
RunCommandLine Parse(std::initializer_list<const char*> args) {
    QStringList list{QStringLiteral("portvane-run")};
    for (const char* a : args) {
        list << QString::fromUtf8(a);
    }
    return ParseRunCommandLine(list);
}

TEST(RunCommandLineTest, SerialAndTcpLinks) {
    // The serial form takes three positional arguments in order (port, line settings, script), and
    // options may come after them.
    const RunCommandLine serial = Parse({"ttyUSB0", "9600,e,8,1", "t.pvs", "--junit", "r.xml"});
    ASSERT_EQ(serial.action, RunCommandLine::Action::Run) << serial.text.toStdString();
    const auto* port = std::get_if<pv::SerialTarget>(&serial.target);
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(port->portName, "ttyUSB0");
    EXPECT_EQ(port->lineSettings, "9600,e,8,1");
    EXPECT_EQ(serial.scriptPath, QStringLiteral("t.pvs"));
    EXPECT_EQ(serial.junitPath, QStringLiteral("r.xml"));
    // The link name is the port and the line settings joined by one space.
    EXPECT_EQ(serial.linkName, QStringLiteral("ttyUSB0 9600,e,8,1"));

    const RunCommandLine tcp = Parse({"--tcp", "127.0.0.1:5000", "--transcript=t.txt", "t.pvs"});
    ASSERT_EQ(tcp.action, RunCommandLine::Action::Run) << tcp.text.toStdString();
    const auto* peer = std::get_if<pv::NetTarget>(&tcp.target);
    ASSERT_NE(peer, nullptr);
    EXPECT_EQ(peer->address, "127.0.0.1");
    EXPECT_EQ(peer->tcpPort, "5000");
    EXPECT_EQ(tcp.transcriptPath, QStringLiteral("t.txt"));
    // port still points into `serial`, which stays alive for the whole test. Given no --flow, the
    // flow control defaults to None.
    EXPECT_EQ(port->flow, FlowControl::None);

    // Each --flow word is paired with the enum it must parse to; the mode is printed on failure to
    // name the row that broke.
    const struct {
        const char* mode;
        FlowControl flow;
    } flows[] = {{"none", FlowControl::None},
                 {"rtscts", FlowControl::RtsCts},
                 {"xonxoff", FlowControl::XonXoff}};
    for (const auto& f : flows) {
        const RunCommandLine cl = Parse({"ttyUSB0", "9600,n,8,1", "--flow", f.mode, "t.pvs"});
        ASSERT_EQ(cl.action, RunCommandLine::Action::Run) << cl.text.toStdString();
        ASSERT_TRUE(std::holds_alternative<SerialTarget>(cl.target));
        EXPECT_EQ(std::get<SerialTarget>(cl.target).flow, f.flow) << f.mode;
    }
}

TEST(RunCommandLineTest, ListenerAndUdpLinks) {
    const RunCommandLine listen = Parse({"--listen", "0.0.0.0:5000", "t.pvs"});
    ASSERT_EQ(listen.action, RunCommandLine::Action::Run) << listen.text.toStdString();
    const auto* server = std::get_if<pv::ServerTarget>(&listen.target);
    ASSERT_NE(server, nullptr);
    EXPECT_EQ(server->Name(), "0.0.0.0:5000");
    // An omitted --accept-timeout gives 30000 ms, and the next assertion shows an explicit value
    // replaces it.
    EXPECT_EQ(listen.acceptTimeoutMs, 30000);
    EXPECT_EQ(
        Parse({"--listen", "127.0.0.1:5000", "--accept-timeout", "250", "t.pvs"}).acceptTimeoutMs,
        250);

    const RunCommandLine udp = Parse({"--udp", "127.0.0.1:5000", "--local-port", "5001", "t"});
    ASSERT_EQ(udp.action, RunCommandLine::Action::Run) << udp.text.toStdString();
    const auto* datagrams = std::get_if<pv::UdpTarget>(&udp.target);
    ASSERT_NE(datagrams, nullptr);
    EXPECT_EQ(datagrams->Name(), "127.0.0.1:5000");
    EXPECT_EQ(datagrams->localPort, "5001");
    // Without --local-port the UDP target's local port is an empty string, not a default number.
    EXPECT_EQ(std::get<pv::UdpTarget>(Parse({"--udp", "127.0.0.1:5000", "t"}).target).localPort,
              "");
}

TEST(RunCommandLineTest, UsageErrors) {
    struct Case {
        std::vector<const char*> args;
        const char* message;
    };
    // A message only has to appear somewhere in the failure text. The 70000 row needs all three of
    // its lines, so the wording and line breaks of the port error are fixed too.
    const std::vector<Case> cases = {
        {{}, "the port, its line settings and the script are missing"},
        {{"ttyS0", "t.pvs"}, "the script is missing"},
        {{"ttyS0", "abc", "t.pvs"}, "bad line settings 'abc'"},
        {{"ttyS0", "9600,n,8,1", "t.pvs", "x"}, "too many arguments: 'x'"},
        {{"--tcp", "127.0.0.1", "t.pvs"}, "--tcp takes ADDRESS:PORT"},
        {{"--tcp", "127.0.0.1:5000", "ttyS0", "t.pvs"}, "only the script is given, not 'ttyS0'"},
        {{"--tcp", "127.0.0.1:5000"}, "the script is missing"},
        {{"--bogus", "t.pvs"}, "Unknown option 'bogus'"},
        {{"--junit", "a", "--junit", "b", "--tcp", "1.2.3.4:5", "t"},
         "--junit given more than once"},
        // What the window refuses before connecting, in its words.
        {{"--tcp", "127.0.0.1:70000", "t.pvs"},
         "cannot open 127.0.0.1:70000:\n\"70000\" is not a TCP port.\nType a whole number"},
        {{"--tcp", "localhost:5057", "t.pvs"}, "\"localhost\" is not an IPv4 address."},
        {{"--tcp", "127.0.0.256:5057", "t.pvs"}, "\"127.0.0.256\" is not an IPv4 address."},
        {{"--tcp", "127.0.0.1:5000", "--flow", "none", "t.pvs"},
         "--flow is for a serial port: a TCP link has no modem lines"},
        {{"--listen", "127.0.0.1:5000", "--flow", "none", "t.pvs"},
         "--flow is for a serial port: a TCP server link has no modem lines"},
        {{"ttyS0", "9600,n,8,1", "t.pvs", "--flow", "hw"}, "bad --flow 'hw'"},
        {{"--tcp", "127.0.0.1:5000", "--listen", "127.0.0.1:5000", "t.pvs"},
         "--tcp and --listen cannot be given together"},
        {{"--listen", "127.0.0.1", "t.pvs"}, "--listen takes ADDRESS:PORT"},
        {{"--udp", "127.0.0.1:5000", "--flow", "none", "t.pvs"}, "a UDP link has no modem lines"},
        {{"--tcp", "127.0.0.1:5000", "--local-port", "5001", "t.pvs"}, "--local-port is for --udp"},
        {{"--udp", "127.0.0.1:5000", "--accept-timeout", "5", "t.pvs"},
         "--accept-timeout is for --listen"},
        {{"--listen", "127.0.0.1:5000", "--accept-timeout", "0", "t.pvs"},
         "bad --accept-timeout '0'"},
        {{"--udp", "127.0.0.1:5000", "--local-port", "x1", "t.pvs"}, "\"x1\" is not a UDP port."},
    };
    // The argument list is built the same way as in Parse, but by hand: Parse takes an
    // initializer_list, and a table row can only hold a vector.
    for (const Case& c : cases) {
        QStringList list{QStringLiteral("portvane-run")};
        for (const char* a : c.args) {
            list << QString::fromUtf8(a);
        }
        const RunCommandLine cl = ParseRunCommandLine(list);
        // Each failing case is printed with its expected message, so the row is easy to find.
        EXPECT_EQ(cl.action, RunCommandLine::Action::Fail) << c.message;
        EXPECT_TRUE(cl.text.contains(QString::fromUtf8(c.message))) << cl.text.toStdString();
    }
}

// An output that is the script or the other output is refused before anything is opened;
// /dev/null takes any number of them.
TEST(RunCommandLineTest, OutputsThatWouldOverwriteTheScriptOrEachOther) {
    // Real files are needed here, because the checks compare files and not just argument strings.
    QTemporaryDir dir;
    const QByteArray script = dir.filePath(QStringLiteral("ok.pvs")).toUtf8();
    const QByteArray twin = dir.filePath(QStringLiteral("twin.pvs")).toUtf8();
    // This path is spelled differently, but once "sub" exists it leads to ok.pvs, so it must still
    // count as the script.
    const QByteArray roundabout = dir.filePath(QStringLiteral("sub/../ok.pvs")).toUtf8();
    const QByteArray out = dir.filePath(QStringLiteral("out")).toUtf8();
    // "./out" names the same not-yet-created file as "out". The pair must be refused before either
    // one exists.
    const QByteArray outAgain = dir.filePath(QStringLiteral("./out")).toUtf8();
    QFile f(QString::fromUtf8(script));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // Without "sub" on disk, "sub/.." would not lead back to the folder, and that row would test
    // nothing.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    // A hard link has a name of its own but is the same file as the script. Writing the report
    // there would overwrite the script.
    ASSERT_EQ(::link(script.constData(), twin.constData()), 0);
    const char* s = script.constData();
    const struct {
        std::vector<const char*> args;
        const char* message;  // empty: accepted
    } cases[] = {
        {{"--transcript", s, s}, "--transcript "},
        {{"--junit", twin.constData(), s}, "--junit "},
        {{"--junit", roundabout.constData(), s}, "is the script"},
        {{"--junit", out.constData(), "--transcript", outAgain.constData(), s},
         "are the same file"},
        {{"--junit", "/dev/null", "--transcript", "/dev/null", s}, ""},
        {{"--junit", out.constData(), "--transcript", "/dev/null", s}, ""},
    };
    for (const auto& c : cases) {
        // Every row gets a valid TCP link first, so the only thing that can fail is the output
        // paths.
        QStringList list{QStringLiteral("portvane-run"), QStringLiteral("--tcp"),
                         QStringLiteral("127.0.0.1:5000")};
        for (const char* a : c.args) {
            list << QString::fromUtf8(a);
        }
        const RunCommandLine cl = ParseRunCommandLine(list);
        // An empty message marks a row that must be accepted. /dev/null may be named as both
        // outputs.
        if (*c.message == '\0') {
            EXPECT_EQ(cl.action, RunCommandLine::Action::Run) << cl.text.toStdString();
        } else {
            EXPECT_EQ(cl.action, RunCommandLine::Action::Fail) << c.message;
            EXPECT_TRUE(cl.text.contains(QString::fromUtf8(c.message))) << cl.text.toStdString();
        }
    }
}

// --help and -h both print the usage, and the version text starts with the program name and a
// space.
TEST(RunCommandLineTest, HelpAndVersion) {
    EXPECT_EQ(Parse({"--help"}).action, RunCommandLine::Action::Print);
    EXPECT_TRUE(Parse({"-h"}).text.contains(QStringLiteral("--tcp ADDRESS:PORT")));
    EXPECT_TRUE(Parse({"--version"}).text.startsWith(QStringLiteral("portvane-run ")));
}

}  // namespace
}  // namespace pv::run
