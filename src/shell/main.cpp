#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QMessageBox>

#include <cstdio>
#include <exception>

#include "app/command_line.h"
#include "tfrmmodule.h"

namespace {

// Every size rendered from the icon's drawing, so each place picks the sharpest one.
QIcon ApplicationIcon() {
    QIcon icon;
    for (const QFileInfo& f : QDir(QStringLiteral(":/icons")).entryInfoList(QDir::Files)) {
        icon.addFile(f.filePath());
    }
    return icon;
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

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Portvane"));
    QApplication::setApplicationVersion(QStringLiteral(PORTVANE_VERSION));
    // Lets desktop shells match the window to its menu entry.
    QGuiApplication::setDesktopFileName(QStringLiteral(PORTVANE_APP_ID));
    QApplication::setWindowIcon(ApplicationIcon());
    try {
        pv::TfrmModule frmModule(pv::SystemPorts, pv::DefaultSettingsPath());
        frmModule.FillComPage(commandLine.portName, commandLine.lineSettings);
        frmModule.show();
        return app.exec();
    } catch (const std::exception& e) {
        QMessageBox::critical(nullptr, QStringLiteral("Portvane"),
                              QString::fromLocal8Bit(e.what()));
    }
    return 1;  // the window ended by a fatal error
}
