/*
 * Turns the run command's arguments into a RunCommandLine. ParseArguments registers every option
 * with a QCommandLineParser and answers --help and --version with text to print. Otherwise it
 * checks the options against each other and picks one target: serial when no network option is
 * set, or TCP, listening TCP or UDP when one is. Every rejection goes through Fail, which adds the
 * program name and a hint to try --help. For a run only, ParseRunCommandLine then compares the
 * script, transcript and JUnit paths by file identity, so that no output overwrites the script or
 * the other output.
 */
#include "run_command_line.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>

#include <optional>

#include "app/open_failure_text.h"
#include "lang/languages.h"
#include "links/line_settings.h"
#include "links/net_link.h"
#include "script.h"

namespace pv::run {

namespace {

// Printed as it stands for -h or --help, before any other check, so its option list must be kept
// in step with the options ParseArguments registers.
const char kHelp[] =
    "Usage: portvane-run [OPTIONS] PORT SETTINGS SCRIPT\n"
    "       portvane-run [OPTIONS] --tcp ADDRESS:PORT SCRIPT\n"
    "       portvane-run [OPTIONS] --listen ADDRESS:PORT [--accept-timeout MS] SCRIPT\n"
    "       portvane-run [OPTIONS] --udp ADDRESS:PORT [--local-port N] SCRIPT\n"
    "Runs the request/response steps of SCRIPT on a serial port, a TCP connection or UDP, prints\n"
    "one line per step and a closing 'N passed, N failed' line.\n"
    "\n"
    "Arguments:\n"
    "  PORT           serial port: ttyUSB0, a path such as /dev/ttyS1, or COM1\n"
    "  SETTINGS       line settings rate,parity,data,stop, such as 115200,n,8,1\n"
    "  SCRIPT         the steps, one a line (see portvane-run(1))\n"
    "\n"
    "Options:\n"
    "  --tcp ADDRESS:PORT  connect to an IPv4 address and TCP port instead of a serial port\n"
    "  --listen ADDRESS:PORT\n"
    "                      listen on an address of this machine (0.0.0.0: all) and TCP port,\n"
    "                      and run the script once the first client has connected; sends go to\n"
    "                      every client, up to 8\n"
    "  --accept-timeout MS how long --listen waits for the first client (default 30000)\n"
    "  --udp ADDRESS:PORT  send datagrams to an IPv4 address and UDP port, and take datagrams\n"
    "                      from any sender\n"
    "  --local-port N      the UDP port --udp sends from and listens on (default: the system\n"
    "                      picks one)\n"
    "  --flow MODE         flow control of the serial port: none (the default), rtscts or\n"
    "                      xonxoff\n"
    "  --transcript FILE   write a timestamped transcript of every byte sent and received\n"
    "  --junit FILE        write a JUnit XML report, one test case per expect\n"
    "  -h, --help          show this help\n"
    "  -v, --version       show the version\n"
    "\n"
    "Exit status: 0 every expect passed, 1 an expect failed, 2 a usage or script error,\n"
    "3 the link could not be opened, was lost or lacks a line a step sets, or no client came\n"
    "within --accept-timeout, 129, 130 or 143\n"
    "on SIGHUP, SIGINT or SIGTERM.\n";

// A file as the system knows it: its device and inode when it exists, else the path it would
// be created at, its folder's links resolved.
struct FileIdentity {
    // Set only when stat succeeds. Together with the inode it names the file whatever path or link
    // reaches it, and it stays zero for a file that does not exist yet.
    dev_t device = 0;
    ino_t inode = 0;
    // Set only when stat fails. Two identities are therefore equal either as the same existing
    // file (empty paths) or as the same path not yet created (zero device and inode).
    QString path;

    // All three fields take part, so an existing file with an empty path never matches a file yet
    // to be created, which has a non-empty path.
    bool operator==(const FileIdentity& o) const {
        return device == o.device && inode == o.inode && path == o.path;
    }
};

// stat follows symbolic links, so a link to the script and the script itself get the same device
// and inode.
FileIdentity IdentityOf(const QString& path) {
    FileIdentity id;
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) == 0) {
        id.device = st.st_dev;
        id.inode = st.st_ino;
        return id;
    }
    // For a file not yet created only its folder can be resolved. canonicalFilePath is empty when
    // the folder is missing too, and then the unresolved absolute folder is used, so out/log.txt
    // under a linked folder becomes the link target's folder plus /log.txt.
    const QFileInfo info(path);
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    id.path = (folder.isEmpty() ? info.absolutePath() : folder) + u'/' + info.fileName();
    return id;
}

// Why an output would overwrite the script or the other output; empty when none would. Any
// number of outputs may go to /dev/null.
QString OutputClash(const RunCommandLine& cl) {
    // /dev/null is resolved like any other path, so another name or link that reaches the same
    // device node counts as it too.
    const FileIdentity null = IdentityOf(QStringLiteral("/dev/null"));
    const FileIdentity script = IdentityOf(cl.scriptPath);
    std::optional<FileIdentity> transcript;
    if (!cl.transcriptPath.isEmpty()) {
        transcript = IdentityOf(cl.transcriptPath);
        // A transcript to /dev/null is dropped here, so that a --junit also sent to /dev/null is
        // not later taken for a clash with it.
        if (*transcript == null) {
            transcript.reset();
        } else if (*transcript == script) {
            return QStringLiteral("--transcript %1 is the script %2: it would be overwritten")
                .arg(cl.transcriptPath, cl.scriptPath);
        }
    }
    if (!cl.junitPath.isEmpty()) {
        const FileIdentity junit = IdentityOf(cl.junitPath);
        // A report to /dev/null clashes with nothing, and the transcript was already checked
        // against the script above, so returning at once skips no check.
        if (junit == null) {
            return {};
        }
        if (junit == script) {
            return QStringLiteral("--junit %1 is the script %2: it would be overwritten")
                .arg(cl.junitPath, cl.scriptPath);
        }
        // Reached only when both outputs are real files: --junit a.xml --transcript ./a.xml give
        // the same identity and are refused before either is opened.
        if (transcript && junit == *transcript) {
            return QStringLiteral("--junit %1 and --transcript %2 are the same file")
                .arg(cl.junitPath, cl.transcriptPath);
        }
    }
    return {};
}

// Every usage error passes through here, so the program name and the --help hint are added in one
// place; the text is meant for standard error.
RunCommandLine Fail(const QString& message) {
    RunCommandLine result;
    result.action = RunCommandLine::Action::Fail;
    result.text = QStringLiteral("portvane-run: ") + message +
                  QStringLiteral("\nTry 'portvane-run --help' for more information.\n");
    return result;
}

RunCommandLine ParseArguments(const QStringList& arguments) {
    QCommandLineParser parser;
    // ParseAsOptions lets options follow the positional arguments, so 'PORT SETTINGS SCRIPT
    // --junit r.xml' is read as intended.
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    const QCommandLineOption tcp(QStringLiteral("tcp"), QString(), QStringLiteral("ADDRESS:PORT"));
    const QCommandLineOption transcript(QStringLiteral("transcript"), QString(),
                                        QStringLiteral("FILE"));
    const QCommandLineOption junit(QStringLiteral("junit"), QString(), QStringLiteral("FILE"));
    const QCommandLineOption flow(QStringLiteral("flow"), QString(), QStringLiteral("MODE"));
    const QCommandLineOption listen(QStringLiteral("listen"), QString(),
                                    QStringLiteral("ADDRESS:PORT"));
    const QCommandLineOption udp(QStringLiteral("udp"), QString(), QStringLiteral("ADDRESS:PORT"));
    const QCommandLineOption localPort(QStringLiteral("local-port"), QString(),
                                       QStringLiteral("N"));
    const QCommandLineOption acceptTimeout(QStringLiteral("accept-timeout"), QString(),
                                           QStringLiteral("MS"));
    parser.addOptions(
        {help, version, tcp, transcript, junit, flow, listen, udp, localPort, acceptTimeout});

    RunCommandLine result;
    // parse rather than process, so an unknown option or a missing value becomes a Fail result
    // instead of ending the program inside the parser.
    if (!parser.parse(arguments)) {
        return Fail(parser.errorText());
    }
    // Help is answered before version and before every later check, whatever else was given, as
    // long as the arguments parsed.
    if (parser.isSet(help)) {
        result.action = RunCommandLine::Action::Print;
        result.text = QString::fromLatin1(kHelp);
        return result;
    }
    if (parser.isSet(version)) {
        result.action = RunCommandLine::Action::Print;
        result.text = QStringLiteral("portvane-run " PORTVANE_VERSION
                                     "\nCopyright 2026 TALVEX\n"
                                     "Released under the MIT license.\n");
        return result;
    }
    // The parser keeps every occurrence of a value option and value() gives the last one, so
    // repeats are refused here instead of the last one silently winning.
    for (const QCommandLineOption* o :
         {&tcp, &transcript, &junit, &flow, &listen, &udp, &localPort, &acceptTimeout}) {
        if (parser.values(*o).size() > 1) {
            return Fail(QStringLiteral("--%1 given more than once").arg(o->names().first()));
        }
    }
    result.transcriptPath = parser.value(transcript);
    result.junitPath = parser.value(junit);
    // isSet with an empty value separates --junit '' from no --junit at all; an empty path would
    // otherwise read as no output requested.
    if ((parser.isSet(transcript) && result.transcriptPath.isEmpty()) ||
        (parser.isSet(junit) && result.junitPath.isEmpty())) {
        return Fail(QStringLiteral("an empty file name was given"));
    }
    const QStringList positional = parser.positionalArguments();
    // Holds whichever of --tcp, --listen and --udp was given; at most one may be set, and null
    // means a serial run.
    const QCommandLineOption* network = nullptr;
    for (const QCommandLineOption* o : {&tcp, &listen, &udp}) {
        if (parser.isSet(*o)) {
            if (network) {
                return Fail(QStringLiteral("--%1 and --%2 cannot be given together")
                                .arg(network->names().first(), o->names().first()));
            }
            network = o;
        }
    }
    // Checked before the network branch, so these options are refused on a serial run too.
    if (parser.isSet(localPort) && network != &udp) {
        return Fail(QStringLiteral("--local-port is for --udp"));
    }
    if (parser.isSet(acceptTimeout) && network != &listen) {
        return Fail(QStringLiteral("--accept-timeout is for --listen"));
    }
    if (network) {
        const QString name = network->names().first();
        const QString target = parser.value(*network);
        const qsizetype colon = target.lastIndexOf(u':');
        if (colon <= 0 || colon + 1 >= target.size()) {
            return Fail(
                QStringLiteral("--%1 takes ADDRESS:PORT, such as 127.0.0.1:5000").arg(name));
        }
        // Flow control is refused for every network kind, and the message names the kind of link
        // chosen.
        if (parser.isSet(flow)) {
            const LinkKind kind = network == &udp      ? kUdpLink
                                  : network == &listen ? kServerLink
                                                       : kNetLink;
            return Fail(QStringLiteral("--flow is for a serial port: %1 has no modem lines")
                            .arg(LinkKindWords(kind)));
        }
        // A network run takes exactly one positional argument, the script; a leftover such as a
        // serial port name is quoted in the message.
        if (positional.size() != 1) {
            return Fail(positional.isEmpty()
                            ? QStringLiteral("the script is missing")
                            : QStringLiteral("with --%1 only the script is given, not '%2'")
                                  .arg(name, positional.first()));
        }
        const std::string address = target.left(colon).toLocal8Bit().toStdString();
        const std::string port = target.mid(colon + 1).toLocal8Bit().toStdString();
        // What the window refuses before connecting is the user's to mend, in its words.
        OpenFailure fault = NetTargetFault(address, port);
        // Marks the fault as belonging to a UDP target before it is handed to OpenFailureText.
        fault.udp = network == &udp;
        const std::string local = parser.value(localPort).toLocal8Bit().toStdString();
        // The local port is checked only when the target itself is fine, so the target's fault is
        // the one reported; an unparsable --local-port reuses the BadPort fault, with the local
        // text as the port shown.
        if (fault.kind == OpenFailure::Kind::None && parser.isSet(localPort) &&
            !ParseNetPort(local)) {
            fault.kind = OpenFailure::Kind::BadPort;
            fault.portText = local;
        }
        if (fault.kind != OpenFailure::Kind::None) {
            return Fail(QStringLiteral("cannot open %1:\n%2")
                            .arg(target, OpenFailureText(fault, kEnglish)));
        }
        if (network == &listen) {
            result.target = ServerTarget{address, port};
            if (parser.isSet(acceptTimeout)) {
                bool ok = false;
                // toInt fails on non-digits and on values beyond int, and zero or negative waits
                // are refused too, so '0', '-5' and '30s' all fail; without the option the
                // struct's default of 30000 stays.
                const int ms = parser.value(acceptTimeout).toInt(&ok);
                if (!ok || ms <= 0) {
                    return Fail(QStringLiteral("bad --accept-timeout '%1': a number of "
                                               "milliseconds from 1 is expected")
                                    .arg(parser.value(acceptTimeout)));
                }
                result.acceptTimeoutMs = ms;
            }
        } else if (network == &udp) {
            // The local port text is passed even when empty, which is the case when --local-port
            // was not given.
            result.target = UdpTarget{address, port, local};
        } else {
            result.target = NetTarget{address, port};
        }
        result.linkName = target;
        result.scriptPath = positional[0];
        return result;
    }
    // The message is chosen by how many of the three were given: no positional argument picks
    // index 0 and names all three, two pick index 2 and name only the script.
    if (positional.size() < 3) {
        static const char* const missing[] = {"the port, its line settings and the script are",
                                              "the line settings and the script are",
                                              "the script is"};
        return Fail(QStringLiteral("%1 missing").arg(QLatin1String(missing[positional.size()])));
    }
    if (positional.size() > 3) {
        return Fail(QStringLiteral("too many arguments: '%1'").arg(positional[3]));
    }
    // The settings are only validated here; the target carries the original text, not a parsed
    // form.
    const std::string settings = positional[1].toLocal8Bit().toStdString();
    if (!ParseLineSettings(settings)) {
        return Fail(QStringLiteral("bad line settings '%1': rate,parity,data,stop is expected, "
                                   "such as 115200,n,8,1 (parity n, e, o, m or s; 5 to 8 data "
                                   "bits; 1, 1.5 or 2 stop bits)")
                        .arg(positional[1]));
    }
    SerialTarget serial{positional[0].toLocal8Bit().toStdString(), settings};
    // flow keeps its default unless --flow names rtscts or xonxoff; 'none' is accepted and changes
    // nothing.
    if (parser.isSet(flow)) {
        const QString mode = parser.value(flow);
        if (mode == QLatin1String("rtscts")) {
            serial.flow = FlowControl::RtsCts;
        } else if (mode == QLatin1String("xonxoff")) {
            serial.flow = FlowControl::XonXoff;
        } else if (mode != QLatin1String("none")) {
            return Fail(
                QStringLiteral("bad --flow '%1': none, rtscts or xonxoff is expected").arg(mode));
        }
    }
    result.target = serial;
    // ttyUSB0 with 115200,n,8,1 gives the name 'ttyUSB0 115200,n,8,1'.
    result.linkName = positional[0] + u' ' + positional[1];
    result.scriptPath = positional[2];
    return result;
}

}  // namespace

RunCommandLine ParseRunCommandLine(const QStringList& arguments) {
    const RunCommandLine result = ParseArguments(arguments);
    // Print and Fail results skip the clash check, so --help still works whatever paths are given.
    if (result.action == RunCommandLine::Action::Run) {
        // Before anything is opened: an output must not destroy the script or the other output.
        if (const QString clash = OutputClash(result); !clash.isEmpty()) {
            return Fail(clash);
        }
    }
    return result;
}

}  // namespace pv::run
