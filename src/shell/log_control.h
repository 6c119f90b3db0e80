#pragma once

#include <QObject>
#include <QString>

#include <functional>

#include "lang/captions.h"
#include "log_dialog.h"
#include "views/session_log.h"

namespace pv {

// The File menu's log of one session, without widgets of its own: chosen while no log runs it
// asks for a file and starts on the answer; chosen while one runs it stops it. The next question
// opens in the folder used last. The window shows the question and the faults.
class LogControl : public QObject {
    Q_OBJECT
  public:
    // Shows the question and returns at once; `done` runs once, with the answer.
    using Ask = std::function<void(const LogDialogRequest& request, LogChoiceDone done)>;

    LogControl(SessionLog& log, Ask ask, QObject* parent = nullptr);

    void SetAsk(Ask ask) { ask_ = std::move(ask); }
    // The menu item was chosen; questions are in language `languageIndex`.
    void Toggle(int languageIndex);
    // The log stopped on a write that failed.
    void WriteFailed(int error);

  signals:
    // The menu item's check: on exactly while a log runs.
    void checked(bool on);
    // A log could not be created (strLogCreateError) or stopped on a fault (strLogWriteError).
    void failed(const pv::LanguageText& what, const QString& path, int error);

  private:
    void Start(const LogChoice& choice);

    SessionLog& log_;
    Ask ask_;
    QString folder_;
    bool asking_ = false;
};

}  // namespace pv
