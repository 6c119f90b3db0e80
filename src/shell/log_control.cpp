/*
 * Drives the session log from a single menu item. Toggle stops a running log, or else asks through
 * the Ask function and starts a log once the answer arrives. The checked and failed signals report
 * the outcome, and the window turns them into the item's tick and a fault box.
 */
#include "log_control.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace pv {

LogControl::LogControl(SessionLog& log, Ask ask, QObject* parent)
    : QObject(parent), log_(log), ask_(std::move(ask)), folder_(QDir::homePath()) {}

void LogControl::Toggle(int languageIndex) {
    if (log_.IsOn()) {
        const int error = log_.Stop();
        emit checked(false);
        if (error != 0) {
            emit failed(LanguageTexts().strLogWriteError, log_.Path(), error);
        }
        return;
    }
    emit checked(false);  // checked once a log is open, not before
    // A second choice made while the question is still open asks nothing more. The pending answer
    // still starts the log.
    if (asking_) {
        return;
    }
    asking_ = true;
    ask_(MakeLogDialogRequest(languageIndex, folder_, QDateTime::currentDateTime()),
         [this](const LogChoice& choice) {
             asking_ = false;
             Start(choice);
         });
}

void LogControl::Start(const LogChoice& choice) {
    if (choice.path.isEmpty()) {
        return;  // cancelled
    }
    // The folder is remembered before the start is tried, so the next question opens there even if
    // creating the file fails.
    folder_ = QFileInfo(choice.path).absolutePath();
    int error = 0;
    if (!log_.Start(choice.path, choice.format, &error)) {
        emit failed(LanguageTexts().strLogCreateError, choice.path, error);
        return;
    }
    emit checked(true);
}

void LogControl::WriteFailed(int error) {
    emit checked(false);
    emit failed(LanguageTexts().strLogWriteError, log_.Path(), error);
}

}  // namespace pv
