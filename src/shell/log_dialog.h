#pragma once

#include <QString>
#include <QStringList>

#include <functional>

#include "lang/captions.h"
#include "views/session_log.h"

class QDateTime;
class QWidget;

namespace pv {

// What the File menu asks when a log starts.
struct LogDialogRequest {
    QString title;
    QString folder;         // the folder used last
    QString suggestedName;  // a name with the date and time, for the first file type
    QStringList fileTypes;  // one name filter per LogFormat, in the order of its values
    int languageIndex = 0;  // the window's language when it asked
};

// The user's answer: an empty path when the dialog was cancelled.
struct LogChoice {
    QString path;
    LogFormat format = LogFormat::Raw;
};

using LogChoiceDone = std::function<void(const LogChoice&)>;

// Shows the dialog and returns at once; `done` runs once, when the user has answered. Nothing
// waits for the user meanwhile, so the poll goes on behind the dialog. Tests hand the window a
// function of this kind that answers for the user.
using LogDialog =
    std::function<void(QWidget* parent, const LogDialogRequest& request, LogChoiceDone done)>;

// The save dialog: window-modal, asks before it lets an existing file be replaced.
void AskLogFile(QWidget* parent, const LogDialogRequest& request, LogChoiceDone done);

// A name ending in .bin or .txt (in either case) says its format itself, whatever file type
// was chosen; any other name takes the chosen one.
LogFormat LogFormatFor(const QString& path, LogFormat chosen);

// The dialog in the window's language, opening in `folder` with a name made from `now`.
LogDialogRequest MakeLogDialogRequest(int languageIndex, const QString& folder,
                                      const QDateTime& now);

// The text of the box when a log could not be created (`what` strLogCreateError) or stopped on
// a failed write (strLogWriteError): what happened to which file, then why.
QString LogFaultText(const LanguageText& what, const QString& path, int error, int languageIndex);

}  // namespace pv
