#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QMessageBox>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <utility>

#include "app/command_line.h"
#include "lang/captions.h"
#include "tfrmmodule.h"
#include "window_set.h"

namespace {

// Every size rendered from the icon's drawing, so each place picks the sharpest one.
QIcon ApplicationIcon() {
    QIcon icon;
    for (const QFileInfo& f : QDir(QStringLiteral(":/icons")).entryInfoList(QDir::Files)) {
        icon.addFile(f.filePath());
    }
    return icon;
}

// The toolkit's messages while the application connects to its display. When that fails (no
// display, or one that cannot be reached) the toolkit prints several lines and aborts; one line
// of ours and status 1 say it instead. What it said on the way is passed on once connected.
QByteArray g_noDisplayLine;
QList<std::pair<QtMsgType, QString>> g_held;

void HoldMessage(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtFatalMsg) {
        std::fputs(g_noDisplayLine.constData(), stderr);
        std::fflush(stderr);
        std::_Exit(1);
    }
    g_held.append({type, text});
}

}  // namespace

int main(int argc, char** argv) {
    // Read before QApplication exists: --help and --version need no display.
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments.append(QString::fromLocal8Bit(argv[i]));
    }
    const pv::CommandLine commandLine =
        pv::ParseCommandLine(arguments, pv::LanguageIndexForEnvironment());
    if (commandLine.action != pv::CommandLine::Action::Run) {
        const bool ok = commandLine.action == pv::CommandLine::Action::Print;
        std::fputs(commandLine.text.toLocal8Bit().constData(), ok ? stdout : stderr);
        return commandLine.exitCode;
    }

    const QString program = arguments.isEmpty() || arguments.first().isEmpty()
                                ? QStringLiteral("portvane")
                                : QFileInfo(arguments.first()).fileName();
    g_noDisplayLine =
        (pv::CommandLineTexts().strCliNoDisplay[pv::LanguageIndexForEnvironment()].arg(program) +
         u'\n')
            .toLocal8Bit();
    const QtMessageHandler toolkitHandler = qInstallMessageHandler(HoldMessage);
    QApplication app(argc, argv);
    qInstallMessageHandler(toolkitHandler);
    for (const auto& [type, text] : std::as_const(g_held)) {
        if (toolkitHandler != nullptr) {
            toolkitHandler(type, QMessageLogContext(), text);
        }
    }
    g_held.clear();
    QApplication::setApplicationName(QStringLiteral("Portvane"));
    QApplication::setApplicationVersion(QStringLiteral(PORTVANE_VERSION));
    // Lets desktop shells match the window to its menu entry.
    QGuiApplication::setDesktopFileName(QStringLiteral(PORTVANE_APP_ID));
    QApplication::setWindowIcon(ApplicationIcon());
    try {
        pv::TfrmModule frmModule(pv::SystemPorts, pv::DefaultSettingsPath());
        frmModule.FillComPage(commandLine.portName, commandLine.lineSettings);
        frmModule.show();
        // The further windows open when the program last ended, each with its settings.
        frmModule.Windows().Restore();
        return app.exec();
    } catch (const std::exception& e) {
        QMessageBox::critical(nullptr, QStringLiteral("Portvane"),
                              QString::fromLocal8Bit(e.what()));
    }
    return 1;  // the window ended by a fatal error
}
