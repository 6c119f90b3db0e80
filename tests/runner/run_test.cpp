// portvane-run as a user runs it: the program in a process of its own, against a pty or a
// loopback TCP responder, its exit code, output, transcript and report read back.
#include <gtest/gtest.h>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/loopback_server.h"
#include "support/pty_pair.h"
#include "support/responder.h"
#include "support/rfc2217_peer.h"
#include "support/ser2net.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;
using pvtest::Responder;

// A device that answers PING with PONG, VER? with a framed version, BAD with a frame whose
// block check is wrong, SLOW after 30 ms, QUIET never, BYE by vanishing; anything else with
// ERR.
Responder::Reply Device(const std::string& request) {
    if (request == "PING") {
        return {"PONG\r\n"};
    }
    if (request == "\x01VER?7F") {  // a framed request: SOH, text, block check
        return {"\x01V1.024A\r"};
    }
    if (request == "BAD") {
        return {
            "\x01V1.02"
            "22\r"};
    }
    if (request == "SLOW") {
        return {"LATE\r\n", 30ms};
    }
    if (request == "\x05\x01\x03") {
        return {"\x06"};
    }
    if (request == "QUIET") {
        return {};
    }
    if (request == "BYE") {
        return {"", 0us, true};
    }
    return {"ERR\r\n"};
}

struct Outcome {
    int exitCode = -1;
    QString out;
    QString err;
};

class RunTest : public ::testing::Test {
  protected:
    QString Path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }

    QString WriteScript(const QByteArray& text) {
        const QString path = Path("test.pvs");
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return path;
    }

    // Starts portvane-run with these arguments; its output goes to files in the folder. With
    // `hangUpIgnored` it starts as nohup starts a program.
    pid_t Start(const std::vector<std::string>& args, bool hangUpIgnored = false) {
        std::vector<std::string> all{PORTVANE_RUN_PATH};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : all) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const std::string out = Path("stdout").toStdString();
        const std::string err = Path("stderr").toStdString();
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        pid_t pid = -1;
        // An ignored signal stays ignored across exec.
        const sighandler_t before = hangUpIgnored ? ::signal(SIGHUP, SIG_IGN) : nullptr;
        EXPECT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
        if (hangUpIgnored) {
            ::signal(SIGHUP, before);
        }
        posix_spawn_file_actions_destroy(&actions);
        return pid;
    }

    Outcome Finish(pid_t pid) {
        Outcome run;
        int status = 0;
        // A bound only against a hung child; the runs here take well under a second.
        for (auto end = std::chrono::steady_clock::now() + 60s;;) {
            const pid_t done = ::waitpid(pid, &status, WNOHANG);
            if (done == pid) {
                break;
            }
            if (std::chrono::steady_clock::now() > end) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                ADD_FAILURE() << "portvane-run hung";
                break;
            }
            std::this_thread::sleep_for(5ms);
        }
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        run.out = Read("stdout");
        run.err = Read("stderr");
        return run;
    }

    Outcome RunWith(const std::vector<std::string>& args) { return Finish(Start(args)); }

    QString Read(const char* name) const {
        QFile f(Path(name));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    std::vector<std::string> OnPty(const QString& script, std::vector<std::string> extra = {}) {
        extra.insert(extra.end(), {pty_.SlavePath(), "115200,n,8,1", script.toStdString()});
        return extra;
    }

    QTemporaryDir dir_;
    pvtest::PtyPair pty_;
};

struct Case {
    QString name;
    QString time;
    QString failure;
};

struct Report {
    std::map<QString, QString> suite;
    std::vector<Case> cases;
};

Report ReadJUnit(const QString& path) {
    Report report;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) {
            continue;
        }
        const auto a = xml.attributes();
        if (xml.name() == QLatin1String("testsuite")) {
            for (const char* k : {"tests", "failures", "errors"}) {
                report.suite[QString::fromLatin1(k)] = a.value(QLatin1String(k)).toString();
            }
        } else if (xml.name() == QLatin1String("testcase")) {
            report.cases.push_back({a.value(QLatin1String("name")).toString(),
                                    a.value(QLatin1String("time")).toString(),
                                    {}});
        } else if (xml.name() == QLatin1String("failure") || xml.name() == QLatin1String("error")) {
            report.cases.back().failure =
                xml.name().toString() + u':' + a.value(QLatin1String("message")).toString();
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return report;
}

// The transcript's lines without their time stamps, each checked for the window's form.
QStringList TranscriptLines(const QString& text) {
    static const QRegularExpression form(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} "
                       "((TX|RX)( from [0-9.:]+)?( [0-9A-F]{2})+|-- link lost|"
                       "-- client [0-9.:]+ (connected|disconnected))$"));
    QStringList lines;
    for (const QString& line : text.split(u'\n', Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch m = form.match(line);
        EXPECT_TRUE(m.hasMatch()) << line.toStdString();
        lines << m.captured(1);
    }
    return lines;
}

QString Hex(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

// A device that takes no byte, as /dev/full is: a node of its own in `dir` where the system
// lets the test make one, so that nothing can ever replace the machine's /dev/full.
std::string FullDevice(const QTemporaryDir& dir) {
    const std::string path = dir.filePath(QStringLiteral("full")).toStdString();
    return ::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0 ? path : "/dev/full";
}

TEST_F(RunTest, EveryStepKindPassesAndTheTranscriptHoldsEveryByte) {
    Responder device(pty_.MasterFd(), Device, [this] { pty_.CloseMaster(); });
    const QString script = WriteScript(
        "# every kind of step\n"
        "frame cr\n"
        "repeat 2\n"
        "  send PING\n"
        "  expect PONG within 2000\n"
        "end\n"
        "expect \"\\r\\n\"            # what the last expect left\n"
        "frame soh bcc cr\n"
        "send VER?\n"
        "expect /V[0-9]+\\.[0-9]+/ within 2000\n"
        "send VER?\n"
        "expect frame within 2000\n"
        "sendhex 05 01 03 0D\n"
        "expect hex 06 within 2000\n"
        "frame cr\n"
        "send SLOW\n"
        "expect LATE within 2000\n"
        "wait 1\n");
    const Outcome run = RunWith(OnPty(script, {"--transcript", Path("t.txt").toStdString(),
                                               "--junit", Path("r.xml").toStdString()}));
    EXPECT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
    const QStringList out = run.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(out.size(), 15) << run.out.toStdString();
    EXPECT_EQ(out[0], script + QStringLiteral(":4: send PING: sent 5 bytes"));
    EXPECT_TRUE(
        out[1].startsWith(script + QStringLiteral(":5: expect PONG within 2000: passed in ")))
        << out[1].toStdString();
    // The second run of the loop says so, as its test case does.
    EXPECT_EQ(out[2], script + QStringLiteral(":4: (run 2) send PING: sent 5 bytes"));
    EXPECT_TRUE(out[3].startsWith(script + QStringLiteral(":5: (run 2) expect PONG within ")));
    EXPECT_TRUE(
        out[12].startsWith(script + QStringLiteral(":17: expect LATE within 2000: passed in ")));
    EXPECT_EQ(out[14], QStringLiteral("7 passed, 0 failed"));

    // The response time of the slow answer is at least the responder's delay.
    const double lateMs =
        out[12].section(QStringLiteral("passed in "), 1).section(u' ', 0, 0).toDouble();
    EXPECT_GE(lateMs, 30.0) << out[12].toStdString();

    // The transcript holds every byte each way, in order, in the window's form.
    const QStringList lines = TranscriptLines(Read("t.txt"));
    QStringList tx;
    QString rx;
    for (const QString& l : lines) {
        if (l.startsWith(QLatin1String("TX"))) {
            tx << l;
        } else {
            rx += l.mid(2);
        }
    }
    const QByteArray ver("\x01VER?7F\r");
    EXPECT_EQ(
        tx, QStringList({"TX " + Hex("PING\r"), "TX " + Hex("PING\r"), "TX " + Hex(ver),
                         "TX " + Hex(ver), "TX " + Hex("\x05\x01\x03\r"), "TX " + Hex("SLOW\r")}));
    EXPECT_EQ(rx.trimmed(), Hex(QByteArray::fromStdString(device.Written())));

    const Report report = ReadJUnit(Path("r.xml"));
    EXPECT_EQ(report.suite.at(QStringLiteral("tests")), QStringLiteral("7"));
    EXPECT_EQ(report.suite.at(QStringLiteral("failures")), QStringLiteral("0"));
    ASSERT_EQ(report.cases.size(), 7u);
    EXPECT_EQ(report.cases[0].name, QStringLiteral("line 5: expect PONG within 2000"));
    EXPECT_EQ(report.cases[1].name, QStringLiteral("line 5 (run 2): expect PONG within 2000"));
    EXPECT_GE(report.cases[6].time.toDouble(), 0.030);
}

TEST_F(RunTest, EachExpectKindFailsSayingWhatArrived) {
    Responder device(pty_.MasterFd(), Device, [this] { pty_.CloseMaster(); });
    const QString script = WriteScript(
        "frame cr\n"
        "send PING\n"
        "expect PANG within 300\n"  // PONG came instead
        "send HELLO\n"
        "expect /V[0-9]/ within 300\n"  // ERR came instead
        "send QUIET\n"
        "expect hex 06 within 50\n"  // nothing came
        "send BAD\n"
        "expect frame within 300\n"  // a frame with a wrong block check
        "send PING\n"
        "expect PONG within 2000\n");  // the run goes on after failures
    const Outcome run = RunWith(OnPty(script, {"--junit", Path("r.xml").toStdString()}));
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    EXPECT_TRUE(
        run.out.contains(":3: expect PANG within 300: FAILED: within 300 ms received 6 bytes "
                         "instead: \"PONG\\r\\n\""))
        << run.out.toStdString();
    EXPECT_TRUE(
        run.out.contains(":5: expect /V[0-9]/ within 300: FAILED: within 300 ms received "
                         "5 bytes instead: \"ERR\\r\\n\""));
    EXPECT_TRUE(
        run.out.contains(":7: expect hex 06 within 50: FAILED: nothing arrived within 50 ms"));
    EXPECT_TRUE(
        run.out.contains(":9: expect frame within 300: FAILED: within 300 ms received 9 "
                         "bytes instead: \"\\x01V1.0222\\r\" (a frame with a wrong block "
                         "check among them)"));
    EXPECT_TRUE(run.out.endsWith(QStringLiteral("1 passed, 4 failed\n")));

    const Report report = ReadJUnit(Path("r.xml"));
    EXPECT_EQ(report.suite.at(QStringLiteral("tests")), QStringLiteral("5"));
    EXPECT_EQ(report.suite.at(QStringLiteral("failures")), QStringLiteral("4"));
    ASSERT_EQ(report.cases.size(), 5u);
    EXPECT_EQ(report.cases[2].failure, QStringLiteral("failure:nothing arrived within 50 ms"));
    EXPECT_TRUE(report.cases[4].failure.isEmpty());
}

TEST_F(RunTest, ScriptErrorsAreReportedBeforeAnythingOpens) {
    const QString script =
        WriteScript("send A\nexpect B within soon\nbogus\nsendhex 4\nrepeat 2\n");
    // A port that does not exist: the script is read first, so this is a script error.
    const Outcome run = RunWith({"/dev/portvane-no-such-port", "9600,n,8,1", script.toStdString()});
    EXPECT_EQ(run.exitCode, 2);
    const QStringList err = run.err.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(err.size(), 4) << run.err.toStdString();
    EXPECT_TRUE(err[0].startsWith(script + QStringLiteral(":2: bad number 'soon' for within")));
    EXPECT_TRUE(err[1].startsWith(script + QStringLiteral(":3: unknown step 'bogus'")));
    EXPECT_TRUE(err[2].startsWith(script + QStringLiteral(":4: bad hex line")));
    EXPECT_EQ(err[3], script + QStringLiteral(":5: repeat without end"));
    EXPECT_TRUE(run.out.isEmpty());
}

// Usage errors end the run before anything is opened, with no report; among them what the
// window refuses before connecting, and an output that would overwrite the script.
TEST_F(RunTest, UsageErrors) {
    const QString script = WriteScript("send A\n");
    const std::string s = script.toStdString();
    const std::string report = Path("r.xml").toStdString();
    const struct {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{"--bogus"}, "Unknown option"},
        {{"ttyS0", s}, "missing"},
        {{"ttyS0", "9600,x,8,1", s}, "bad line settings"},
        {{"ttyS0", "9600,n,8,1", Path("missing.pvs").toStdString()}, "cannot read the script"},
        {{"--tcp", "127.0.0.1:1", s, "--transcript", Path("no/such/folder/t.txt").toStdString()},
         "cannot create the transcript"},
        {{"--tcp", "127.0.0.1:70000", s}, "\"70000\" is not a TCP port."},
        {{"--tcp", "localhost:5057", s}, "\"localhost\" is not an IPv4 address."},
        {{"--tcp", "127.0.0.256:5057", s}, "\"127.0.0.256\" is not an IPv4 address."},
        {{"--tcp", "127.0.0.1:1", "--transcript", s, s}, "would be overwritten"},
        {{"--tcp", "127.0.0.1:1", "--flow", "rtscts", s}, "--flow is for a serial port"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--junit", report});
        const Outcome run = RunWith(args);
        EXPECT_EQ(run.exitCode, 2) << c.says << ": " << run.err.toStdString();
        EXPECT_TRUE(run.err.startsWith(QStringLiteral("portvane-run: "))) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.says))) << run.err.toStdString();
        EXPECT_FALSE(QFile::exists(Path("r.xml"))) << c.says;
    }
    EXPECT_EQ(Read("test.pvs"), QStringLiteral("send A\n"));  // the script is as it was
    const Outcome help = RunWith({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.startsWith(QStringLiteral("Usage: portvane-run ")));
}

TEST_F(RunTest, LinkThatCannotOpenExitsThreeWithTheWindowsReason) {
    const QString script = WriteScript("send A\n");
    const Outcome serial = RunWith({"/dev/portvane-no-such-port", "9600,n,8,1",
                                    script.toStdString(), "--junit", Path("r.xml").toStdString()});
    EXPECT_EQ(serial.exitCode, 3);
    EXPECT_TRUE(serial.err.contains(QStringLiteral("cannot open /dev/portvane-no-such-port")))
        << serial.err.toStdString();
    EXPECT_TRUE(serial.err.contains(QStringLiteral("/dev/portvane-no-such-port")));
    const Report report = ReadJUnit(Path("r.xml"));
    ASSERT_EQ(report.cases.size(), 1u);
    EXPECT_TRUE(report.cases[0].failure.startsWith(QStringLiteral("error:cannot open")));

    const std::string refused = "127.0.0.1:" + std::to_string(pvtest::RefusingPort());
    const Outcome tcp = RunWith({"--tcp", refused, script.toStdString()});
    EXPECT_EQ(tcp.exitCode, 3);
    EXPECT_TRUE(tcp.err.contains(QString::fromStdString("cannot open " + refused)))
        << tcp.err.toStdString();
}

// A lost link is an error wherever it happens, an expect included: the device did not answer
// wrongly, it went away. The transcript says when.
TEST_F(RunTest, DeviceThatVanishesEndsTheStepInErrorAndSkipsTheRest) {
    Responder device(pty_.MasterFd(), Device, [this] { pty_.CloseMaster(); });
    const QString script = WriteScript(
        "frame cr\nsend PING\nexpect PONG within 2000\nsend BYE\nexpect OK within 5000\n"
        "send PING\nexpect PONG\n");
    const Outcome run = RunWith(OnPty(script, {"--transcript", Path("t.txt").toStdString(),
                                               "--junit", Path("r.xml").toStdString()}));
    EXPECT_EQ(run.exitCode, 3) << run.out.toStdString() << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(
        ":5: expect OK within 5000: ERROR: the link was lost: the device went away"))
        << run.out.toStdString();
    EXPECT_FALSE(run.out.contains(QStringLiteral(":6:")));
    EXPECT_TRUE(run.out.endsWith(QStringLiteral("1 passed, 1 failed\n")));
    const QStringList lines = TranscriptLines(Read("t.txt"));
    ASSERT_EQ(lines.size(), 4) << lines.join(u'|').toStdString();  // TX PING, RX PONG, TX BYE
    EXPECT_EQ(lines[3], QStringLiteral("-- link lost"));
    const Report report = ReadJUnit(Path("r.xml"));
    EXPECT_EQ(report.suite.at(QStringLiteral("failures")), QStringLiteral("0"));
    EXPECT_EQ(report.suite.at(QStringLiteral("errors")), QStringLiteral("1"));
    ASSERT_EQ(report.cases.size(), 2u);
    EXPECT_TRUE(report.cases[1].failure.startsWith(QStringLiteral("error:the link was lost")));
}

// A report or transcript that cannot be written to its last byte turns a pass into exit 1,
// saying why; a failed run stays a failed run.
TEST_F(RunTest, AnOutputThatCannotBeWrittenTurnsAPassIntoOne) {
    const std::string full = FullDevice(dir_);
    const struct {
        const char* option;
        const char* expect;
        int exitCode;
    } cases[] = {{"--junit", "PONG", 1}, {"--transcript", "PONG", 1}, {"--junit", "PANG", 1}};
    for (const auto& c : cases) {
        Responder device(pty_.MasterFd(), Device, [] {});
        const QString script =
            WriteScript(QByteArray("frame cr\nsend PING\nexpect ") + c.expect + " within 2000\n");
        const Outcome run = RunWith(OnPty(script, {c.option, full}));
        EXPECT_EQ(run.exitCode, c.exitCode) << c.option << " " << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QStringLiteral("could not be written"))) << c.option;
        EXPECT_TRUE(run.err.contains(QStringLiteral("No space left on device")))
            << run.err.toStdString();
    }
    struct stat st {};
    ASSERT_EQ(::stat(full.c_str(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));  // written in place, never replaced
}

// flush takes what is waiting and drops it: a later expect cannot pass on stale bytes.
TEST_F(RunTest, FlushDropsWhatCameBeforeIt) {
    Responder device(pty_.MasterFd(), Device, [] {});
    const QString script = WriteScript(
        "frame cr\nsend PING\nexpect PO within 2000\nflush\nexpect NG within 100\n"
        "send PING\nexpect NG within 2000\n");
    const Outcome run = RunWith(OnPty(script, {"--transcript", Path("t.txt").toStdString()}));
    EXPECT_EQ(run.exitCode, 1) << run.out.toStdString() << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(":4: flush: discarded 4 bytes")) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(":5: expect NG within 100: FAILED: nothing arrived within 100"));
    EXPECT_TRUE(run.out.endsWith(QStringLiteral("2 passed, 1 failed\n")));
    // What was dropped is still in the transcript.
    EXPECT_TRUE(TranscriptLines(Read("t.txt")).join(u' ').contains(Hex("PONG\r\n")));
}

// dtr, rts and break need modem lines: refused before anything opens where the link cannot
// have them, an error at the step where the port turns out to lack them.
TEST_F(RunTest, LineStepsNeedModemLines) {
    const QString script = WriteScript("send A\nbreak\nrts on\n");
    const Outcome tcp = RunWith({"--tcp", "127.0.0.1:1", script.toStdString()});
    EXPECT_EQ(tcp.exitCode, 2);
    EXPECT_EQ(tcp.err, script +
                           QStringLiteral(":2: break needs a serial port: a TCP link has no "
                                          "modem lines\n") +
                           script +
                           QStringLiteral(":3: rts needs a serial port: a TCP link has "
                                          "no modem lines\n"));

    const Outcome flow = RunWith(OnPty(script, {"--flow", "rtscts"}));
    EXPECT_EQ(flow.exitCode, 2);
    EXPECT_TRUE(flow.err.startsWith(script + QStringLiteral(":3: rts cannot be set under --flow")))
        << flow.err.toStdString();
    EXPECT_TRUE(flow.out.isEmpty());

    // A pty has no modem lines.
    const Outcome pty = RunWith(OnPty(script, {"--junit", Path("r.xml").toStdString()}));
    EXPECT_EQ(pty.exitCode, 3) << pty.err.toStdString();
    EXPECT_TRUE(pty.out.contains(
        ":2: break: ERROR: the port has no modem lines to set a break (a pty, or an adapter "
        "without them)"))
        << pty.out.toStdString();
    EXPECT_FALSE(pty.out.contains(QStringLiteral(":3:")));
    EXPECT_TRUE(ReadJUnit(Path("r.xml")).cases.back().failure.startsWith(u"error:the port has"));
}

// Nobody reads the far end: the line fills, a send stops going out, and the run ends there.
TEST_F(RunTest, ALineThatTakesNoMoreEndsTheRunWithExitThree) {
    const QString script = WriteScript(QByteArray("repeat 100000\nsend ") + QByteArray(60, 'x') +
                                       "\nend\nsend never\n");
    const Outcome run = RunWith(OnPty(script, {"--junit", Path("r.xml").toStdString()}));
    EXPECT_EQ(run.exitCode, 3) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral(": ERROR: the line took no more after ")))
        << run.out.right(300).toStdString();
    EXPECT_FALSE(run.out.contains(QStringLiteral("send never")));
    EXPECT_TRUE(run.err.contains(QStringLiteral("the remaining steps were not run")))
        << run.err.toStdString();
    EXPECT_TRUE(ReadJUnit(Path("r.xml")).cases.back().failure.startsWith(u"error:"));
}

TEST_F(RunTest, TcpResponderPassesAndAPeerThatClosesExitsThree) {
    pvtest::LoopbackServer server;
    Responder device([&] { return server.Accept(10s) ? server.ClientFd() : -1; }, Device,
                     [&] { server.CloseClient(); });
    const QString script =
        WriteScript("frame cr\nsend PING\nexpect PONG within 2000\nsend BYE\nwait 5000\n");
    const Outcome run = RunWith({"--tcp", "127.0.0.1:" + server.PortText(), script.toStdString(),
                                 "--transcript", Path("t.txt").toStdString()});
    EXPECT_EQ(run.exitCode, 3) << run.out.toStdString() << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(":3: expect PONG within 2000: passed in "));
    EXPECT_TRUE(run.out.contains(
        ":5: wait 5000: ERROR: the link was lost: the peer closed the connection"));
    EXPECT_TRUE(run.out.endsWith(QStringLiteral("1 passed, 0 failed\n")));
    EXPECT_EQ(TranscriptLines(Read("t.txt")).last(), QStringLiteral("-- link lost"));
}

// A port on a device server runs as a serial port does: through ser2net to the device, and a
// setting the server refuses is a link that cannot be opened.
TEST_F(RunTest, DeviceServerPortRunsLikeASerialPort) {
    pvtest::Ser2net server(pty_.SlavePath());
    if (!server.Why().empty()) {
        GTEST_SKIP() << server.Why();
    }
    Responder device(pty_.MasterFd(), Device, [] {});
    const QString script = WriteScript("frame cr\nsend PING\nexpect PONG within 2000\n");
    const Outcome run = RunWith({server.PortName(), "57600,n,8,1", script.toStdString()});
    EXPECT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
    EXPECT_TRUE(run.out.endsWith(QStringLiteral("1 passed, 0 failed\n")));

    pvtest::Rfc2217Peer::Script refusing;
    refusing.parity = pvtest::Rfc2217Peer::Reply::Refuse;
    pvtest::Rfc2217Peer peer(refusing);
    const Outcome refused = RunWith({peer.PortName(), "9600,e,8,1", script.toStdString()});
    EXPECT_EQ(refused.exitCode, 3);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("refused parity e")))
        << refused.err.toStdString();
}

// A listening run starts its script with the first client, and one that no client comes to
// ends as a link that could not be opened.
TEST_F(RunTest, ListenRunsOnceAClientComes) {
    uint16_t port = 0;
    ::close(pvtest::BindLoopback(port));
    const std::string address = "127.0.0.1:" + std::to_string(port);
    const QString script = WriteScript("frame cr\nsend PING\nexpect PONG within 2000\n");

    const Outcome alone = RunWith({"--listen", address, "--accept-timeout", "200",
                                   script.toStdString(), "--junit", Path("r.xml").toStdString()});
    EXPECT_EQ(alone.exitCode, 3) << alone.err.toStdString();
    EXPECT_TRUE(alone.err.contains(QStringLiteral("no client connected to %1 within 200 ms")
                                       .arg(QString::fromStdString(address))))
        << alone.err.toStdString();

    std::atomic<uint16_t> clientPort{0};
    int client = -1;
    Responder device(
        [&] {
            // Until the run listens.
            for (int i = 0; i < 2000; ++i) {
                uint16_t port0 = 0;
                client = pvtest::BindLoopback(port0);
                if (pvtest::ConnectLoopback(client, port)) {
                    clientPort = port0;
                    return client;
                }
                ::close(client);
                std::this_thread::sleep_for(5ms);
            }
            return -1;
        },
        Device, [] {});
    const Outcome run = RunWith(
        {"--listen", address, script.toStdString(), "--transcript", Path("t.txt").toStdString()});
    EXPECT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
    EXPECT_TRUE(run.out.endsWith(QStringLiteral("1 passed, 0 failed\n")));
    const QStringList lines = TranscriptLines(Read("t.txt"));
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.first(),
              QStringLiteral("-- client 127.0.0.1:%1 connected").arg(clientPort.load()));
}

// A UDP run sends from the local port given and takes the answers that come to it.
TEST_F(RunTest, UdpRunsFromItsLocalPort) {
    uint16_t local = 0;
    ::close(pvtest::BindLoopback(local, SOCK_DGRAM));
    uint16_t peerPort = 0;
    const int peer = pvtest::BindLoopback(peerPort, SOCK_DGRAM);
    ASSERT_TRUE(pvtest::ConnectLoopback(peer, local));  // it answers the run's port only
    Responder device(peer, Device, [] {});
    // With packets on, the answer's datagram is a whole packet at once, long before the gap.
    const QString script = WriteScript(
        "frame cr\nsend PING\nexpect PONG within 2000\n"
        "packet gap 5000\nsend PING\nexpect \"PONG\\r\\n\" within 2000\n");
    const Outcome run = RunWith({"--udp", "127.0.0.1:" + std::to_string(peerPort), "--local-port",
                                 std::to_string(local), script.toStdString()});
    EXPECT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
    EXPECT_TRUE(run.out.endsWith(QStringLiteral("2 passed, 0 failed\n")));
    ::close(peer);
}

// SIGINT, SIGTERM and SIGHUP (a closed terminal) end the run with the transcript and the
// report written.
TEST_F(RunTest, SignalsEndTheRunWithEverythingWritten) {
    const struct {
        int signal;
        int exitCode;
        const char* name;
    } cases[] = {{SIGINT, 130, "SIGINT"}, {SIGTERM, 143, "SIGTERM"}, {SIGHUP, 129, "SIGHUP"}};
    for (const auto& [signal, exitCode, name] : cases) {
        Responder device(pty_.MasterFd(), Device, [] {});
        const QString script = WriteScript("frame cr\nsend QUIET\nexpect NEVER within 60000\n");
        const pid_t pid = Start(OnPty(script, {"--transcript", Path("t.txt").toStdString(),
                                               "--junit", Path("r.xml").toStdString()}));
        // Once the request is out, the run is waiting in its expect.
        for (int i = 0; i < 6000 && device.Requests().empty(); ++i) {
            std::this_thread::sleep_for(5ms);
        }
        ASSERT_EQ(device.Requests().size(), 1u);
        ::kill(pid, signal);
        const Outcome run = Finish(pid);
        EXPECT_EQ(run.exitCode, exitCode) << run.err.toStdString();
        EXPECT_TRUE(run.out.contains(":3: expect NEVER within 60000: ERROR: interrupted by " +
                                     QString::fromLatin1(name)))
            << run.out.toStdString();
        EXPECT_TRUE(run.out.endsWith(QStringLiteral("0 passed, 1 failed\n")));
        EXPECT_EQ(TranscriptLines(Read("t.txt")), QStringList{"TX " + Hex("QUIET\r")});
        const Report report = ReadJUnit(Path("r.xml"));
        ASSERT_EQ(report.cases.size(), 1u);
        EXPECT_TRUE(report.cases[0].failure.startsWith(QStringLiteral("error:interrupted")));
    }
}

// Started under nohup, the run outlives a hang-up: SIGHUP comes first and is not heard, so the
// SIGTERM after it is what ends the run.
TEST_F(RunTest, AHangUpIgnoredAtStartStaysIgnored) {
    Responder device(pty_.MasterFd(), Device, [] {});
    const QString script = WriteScript("frame cr\nsend QUIET\nexpect NEVER within 60000\n");
    const pid_t pid = Start(OnPty(script), true);
    for (int i = 0; i < 6000 && device.Requests().empty(); ++i) {
        std::this_thread::sleep_for(5ms);
    }
    ASSERT_EQ(device.Requests().size(), 1u);
    ::kill(pid, SIGHUP);
    ::kill(pid, SIGTERM);
    const Outcome run = Finish(pid);
    EXPECT_EQ(run.exitCode, 143) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("ERROR: interrupted by SIGTERM")));
}

// Whether `out` has the line of the step at `line` of the script named by `prefix` ("path:"),
// its outcome matching the pattern `outcome`.
bool HasStepLine(const QString& out, const QString& prefix, int line, const char* outcome) {
    return out.contains(QRegularExpression(QStringLiteral("%1%2: [^\\n]*: %3")
                                               .arg(QRegularExpression::escape(prefix))
                                               .arg(line)
                                               .arg(QString::fromLatin1(outcome))));
}

// With packets on, an expect matches whole packets, passing over the ones before it; the
// response time runs to the packet's first byte.
TEST_F(RunTest, PacketsAreMatchedWhole) {
    Responder device(pty_.MasterFd(), Device, [] {});
    const QString script = WriteScript(
        "frame cr\n"
        "packet end 0D 0A gap 500\n"
        "send PING\n"
        "expect PONG within 300\n"  // a part of the packet only
        "send ID\n"
        "send PING\n"
        "expect \"PONG\\r\\n\" within 2000\n"  // ERR passed over
        "send SLOW\n"
        "expect hex 4C 41 ?? 45 0D 0A within 2000\n"
        "expect \"packet 1\" within 1\n"
        "packet gap 20\n"
        "frame soh bcc cr\n"
        "send VER?\n"
        "expect frame within 2000\n"
        "frame cr\n"
        "send PING\n"
        "expect /^PO/ within 2000\n"
        "packet off\n"
        "send PING\n"
        "expect ONG within 2000\n");
    const Outcome run = RunWith(OnPty(script));
    EXPECT_EQ(run.exitCode, 1) << run.out.toStdString() << run.err.toStdString();
    const QString s = script + QStringLiteral(":");
    EXPECT_TRUE(run.out.contains(s + "2: packet end 0D 0A gap 500: packets gap 500 ms, end 0D 0A"))
        << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(s + "4: expect PONG within 300: FAILED: within 300 ms received 1 "
                                     "packet instead: \"PONG\\r\\n\""))
        << run.out.toStdString();
    for (int line : {7, 9, 14, 17, 20}) {
        EXPECT_TRUE(HasStepLine(run.out, s, line, "passed in [0-9.]+ ms"))
            << line << run.out.toStdString();
    }
    EXPECT_TRUE(run.out.contains(s + "10: expect \"packet 1\" within 1: FAILED"));
    EXPECT_TRUE(run.out.endsWith(QStringLiteral("5 passed, 2 failed\n"))) << run.out.toStdString();
}

// CRC-16/MODBUS bit by bit, as a device's firmware computes it.
uint16_t ModbusCrc(const std::string& bytes) {
    uint16_t crc = 0xFFFF;
    for (const char c : bytes) {
        crc ^= static_cast<uint8_t>(c);
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
        }
    }
    return crc;
}

// A Modbus RTU device at address 1: a read of two holding registers whose CRC holds gets
// their values, 10 and 20, with a right CRC when it starts at register 0 and a wrong one at
// register 1; anything else gets no answer.
Responder::Reply ModbusDevice(const std::string& request) {
    const uint16_t crc = ModbusCrc(request.substr(0, 6));
    const bool crcRight = static_cast<uint8_t>(request[6]) == (crc & 0xFF) &&
                          static_cast<uint8_t>(request[7]) == crc >> 8;
    if (!crcRight || request.compare(0, 2, "\x01\x03") != 0 || request[5] != 2) {
        return {};
    }
    std::string answer("\x01\x03\x04\x00\x0A\x00\x14", 7);
    const uint16_t answerCrc = ModbusCrc(answer) ^ (request[3] == 1 ? 1 : 0);
    answer += static_cast<char>(answerCrc & 0xFF);
    answer += static_cast<char>(answerCrc >> 8);
    return {answer};
}

// A Modbus read as a test engineer writes it: the request with its CRC appended, the answer
// split off by the quiet after it and taken only with its own CRC right.
TEST_F(RunTest, AModbusReadIsTakenOnlyWithItsRightCrc) {
    Responder device(
        pty_.MasterFd(), ModbusDevice, [] {}, 8);
    const QString script = WriteScript(
        "packet gap 20\n"
        "sendhex 01 03 00 00 00 02 check crc16-modbus\n"
        "expect hex 01 03 04 00 0A ?? ?? check crc16-modbus within 2000\n"
        "sendhex 01 03 00 00 00 02 check crc16-modbus\n"
        "expect check crc16-modbus within 2000\n"
        "sendhex 01 03 00 01 00 02 check crc16-modbus\n"
        "expect hex 01 03 04 ?? ?? ?? ?? check crc16-modbus within 300\n"
        "sendhex 01 03 00 01 00 02 check crc16-modbus\n"
        "expect check crc16-modbus within 300\n"
        "sendhex 01 03 00 00 00 02 check crc16-modbus\n"
        "expect check crc16-modbus be within 300\n");
    const Outcome run = RunWith(OnPty(script));
    EXPECT_EQ(run.exitCode, 1) << run.out.toStdString() << run.err.toStdString();
    EXPECT_EQ(device.Requests().size(), 5u);  // each request's CRC held at the far end
    const QString s = script + QStringLiteral(":");
    for (int line : {3, 5}) {
        EXPECT_TRUE(HasStepLine(run.out, s, line, "passed in [0-9.]+ ms"))
            << line << run.out.toStdString();
    }
    EXPECT_TRUE(run.out.contains(s + "7: expect hex 01 03 04 ?? ?? ?? ?? check crc16-modbus "
                                     "within 300: FAILED: within 300 ms received 1 packet "
                                     "instead: \"\\x01\\x03\\x04\\x00\\n\\x00\\x14"))
        << run.out.toStdString();
    for (int line : {9, 11}) {
        EXPECT_TRUE(
            run.out.contains(QStringLiteral("%1%2: expect check crc16-modbus").arg(s).arg(line)))
            << line;
        EXPECT_TRUE(run.out.contains(QRegularExpression(
            QStringLiteral("%1%2: [^\\n]*: FAILED").arg(QRegularExpression::escape(s)).arg(line))))
            << line << run.out.toStdString();
    }
    EXPECT_TRUE(run.out.endsWith(QStringLiteral("2 passed, 3 failed\n"))) << run.out.toStdString();
}

}  // namespace
