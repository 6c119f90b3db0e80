#include "run_command_line.h"

#include <QCommandLineParser>

#include "links/line_settings.h"

namespace pv::run {

namespace {

const char kHelp[] =
    "Usage: portvane-run [OPTIONS] PORT SETTINGS SCRIPT\n"
    "       portvane-run [OPTIONS] --tcp ADDRESS:PORT SCRIPT\n"
    "Runs the request/response steps of SCRIPT on a serial port or a TCP connection, prints\n"
    "one line per step and a closing 'N passed, N failed' line.\n"
    "\n"
    "Arguments:\n"
    "  PORT           serial port: ttyUSB0, a path such as /dev/ttyS1, or COM1\n"
    "  SETTINGS       line settings rate,parity,data,stop, such as 115200,n,8,1\n"
    "  SCRIPT         the steps, one a line (see portvane-run(1))\n"
    "\n"
    "Options:\n"
    "  --tcp ADDRESS:PORT  connect to an IPv4 address and TCP port instead of a serial port\n"
    "  --transcript FILE   write a timestamped transcript of every byte sent and received\n"
    "  --junit FILE        write a JUnit XML report, one test case per expect\n"
    "  -h, --help          show this help\n"
    "  -v, --version       show the version\n"
    "\n"
    "Exit status: 0 every expect passed, 1 an expect failed, 2 a usage or script error,\n"
    "3 the link could not be opened or was lost, 130 or 143 on SIGINT or SIGTERM.\n";

}  // namespace

RunCommandLine ParseRunCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    const QCommandLineOption tcp(QStringLiteral("tcp"), QString(), QStringLiteral("ADDRESS:PORT"));
    const QCommandLineOption transcript(QStringLiteral("transcript"), QString(),
                                        QStringLiteral("FILE"));
    const QCommandLineOption junit(QStringLiteral("junit"), QString(), QStringLiteral("FILE"));
    parser.addOptions({help, version, tcp, transcript, junit});

    RunCommandLine result;
    auto fail = [&](const QString& message) {
        result.action = RunCommandLine::Action::Fail;
        result.text = QStringLiteral("portvane-run: ") + message +
                      QStringLiteral("\nTry 'portvane-run --help' for more information.\n");
        return result;
    };
    if (!parser.parse(arguments)) {
        return fail(parser.errorText());
    }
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
    for (const QCommandLineOption* o : {&tcp, &transcript, &junit}) {
        if (parser.values(*o).size() > 1) {
            return fail(QStringLiteral("--%1 given more than once").arg(o->names().first()));
        }
    }
    result.transcriptPath = parser.value(transcript);
    result.junitPath = parser.value(junit);
    if ((parser.isSet(transcript) && result.transcriptPath.isEmpty()) ||
        (parser.isSet(junit) && result.junitPath.isEmpty())) {
        return fail(QStringLiteral("an empty file name was given"));
    }
    const QStringList positional = parser.positionalArguments();
    if (parser.isSet(tcp)) {
        const QString target = parser.value(tcp);
        const qsizetype colon = target.lastIndexOf(u':');
        if (colon <= 0 || colon + 1 >= target.size()) {
            return fail(QStringLiteral("--tcp takes ADDRESS:PORT, such as 127.0.0.1:5000"));
        }
        if (positional.size() != 1) {
            return fail(positional.isEmpty()
                            ? QStringLiteral("the script is missing")
                            : QStringLiteral("with --tcp only the script is given, not '%1'")
                                  .arg(positional.first()));
        }
        result.target = NetTarget{target.left(colon).toLocal8Bit().toStdString(),
                                  target.mid(colon + 1).toLocal8Bit().toStdString()};
        result.linkName = target;
        result.scriptPath = positional[0];
        return result;
    }
    if (positional.size() < 3) {
        static const char* const missing[] = {"the port, its line settings and the script are",
                                              "the line settings and the script are",
                                              "the script is"};
        return fail(QStringLiteral("%1 missing").arg(QLatin1String(missing[positional.size()])));
    }
    if (positional.size() > 3) {
        return fail(QStringLiteral("too many arguments: '%1'").arg(positional[3]));
    }
    const std::string settings = positional[1].toLocal8Bit().toStdString();
    if (!ParseLineSettings(settings)) {
        return fail(QStringLiteral("bad line settings '%1': rate,parity,data,stop is expected, "
                                   "such as 115200,n,8,1 (parity n, e, o, m or s; 5 to 8 data "
                                   "bits; 1, 1.5 or 2 stop bits)")
                        .arg(positional[1]));
    }
    result.target = SerialTarget{positional[0].toLocal8Bit().toStdString(), settings};
    result.linkName = positional[0] + u' ' + positional[1];
    result.scriptPath = positional[2];
    return result;
}

}  // namespace pv::run
