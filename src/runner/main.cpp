// portvane-run: runs a script of request/response steps on one link, without a window.
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <signal.h>

#include <cstdio>

#include "run_command_line.h"
#include "runner.h"
#include "script.h"
#include "signal_pipe.h"

namespace {

void Print(FILE* to, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), to);
    std::fflush(to);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace pv::run;
    // Output to a closed pipe must fail a write, not end the run before its report.
    ::signal(SIGPIPE, SIG_IGN);
    QCoreApplication app(argc, argv);

    // 1. The command line.
    const RunCommandLine cl = ParseRunCommandLine(QCoreApplication::arguments());
    if (cl.action == RunCommandLine::Action::Print) {
        Print(stdout, cl.text);
        return kExitPassed;
    }
    if (cl.action == RunCommandLine::Action::Fail) {
        Print(stderr, cl.text);
        return kExitUsage;
    }

    // 2. The script, read whole and checked before anything is opened.
    QFile file(cl.scriptPath);
    if (!file.open(QIODevice::ReadOnly)) {
        Print(stderr, QStringLiteral("portvane-run: cannot read the script %1: %2\n")
                          .arg(cl.scriptPath, file.errorString()));
        return kExitUsage;
    }
    Script script = ReadScript(file.readAll());
    file.close();
    const auto* serial = std::get_if<pv::SerialTarget>(&cl.target);
    CheckLineSteps(script, pv::KindOf(cl.target),
                   serial && serial->flow == pv::FlowControl::RtsCts);
    if (!script.errors.empty()) {
        for (const ScriptError& e : script.errors) {
            Print(stderr, FormatScriptError(cl.scriptPath, e) + u'\n');
        }
        return kExitUsage;
    }

    // 3. The run, ended early by SIGINT, SIGTERM or SIGHUP with everything written out.
    RunOptions options;
    options.scriptName = cl.scriptPath;
    options.target = cl.target;
    options.linkName = cl.linkName;
    options.transcriptPath = cl.transcriptPath;
    options.junitPath = cl.junitPath;
    options.acceptTimeoutMs = cl.acceptTimeoutMs;
    Runner runner(std::move(script), options, stdout, stderr);
    SignalPipe signalPipe;
    QObject::connect(&signalPipe, &SignalPipe::signalled, &runner, &Runner::Interrupt);
    int exitCode = -1;
    QObject::connect(&runner, &Runner::finished, &app, [&](int code) {
        exitCode = code;
        QCoreApplication::exit(code);
    });
    if (!runner.Start()) {
        return kExitUsage;
    }
    // A serial port that cannot be opened ends the run before the loop starts.
    if (exitCode < 0) {
        app.exec();
    }
    return exitCode;
}
