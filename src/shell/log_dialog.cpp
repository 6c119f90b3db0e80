/*
 * Builds the log question and shows it as a save dialog that answers through a callback. It turns
 * the chosen name and filter into a LogFormat and words the fault box. The request's fileTypes are
 * read by position as LogFormat values, so the filter list must keep the order of that enum.
 */
#include "log_dialog.h"

#include <QDateTime>
#include <QFileDialog>

#include <algorithm>
#include <cstring>
#include <iterator>

namespace pv {

namespace {

// Transcript logs get the text suffix; every other format gets the binary one.
const char* Suffix(LogFormat format) {
    return format == LogFormat::Transcript ? "txt" : "bin";
}

// The format a name filter of the request stands for; the first one for any other text.
LogFormat FormatOf(const LogDialogRequest& request, const QString& filter) {
    // indexOf gives -1 for a filter that is not listed, and max turns that into 0.
    return static_cast<LogFormat>(std::max<qsizetype>(0, request.fileTypes.indexOf(filter)));
}

}  // namespace

LogFormat LogFormatFor(const QString& path, LogFormat chosen) {
    // Each suffix is tried with its dot, so "log.TXT" gives Transcript, while "mybin" has no dot
    // and keeps the chosen format.
    for (const LogFormat format : {LogFormat::Raw, LogFormat::Transcript}) {
        if (path.endsWith(QLatin1Char('.') + QLatin1String(Suffix(format)), Qt::CaseInsensitive)) {
            return format;
        }
    }
    return chosen;
}

LogDialogRequest MakeLogDialogRequest(int languageIndex, const QString& folder,
                                      const QDateTime& now) {
    const LanguageTextTable& t = LanguageTexts();
    LogDialogRequest r;
    r.title = t.strLogDialogTitle[languageIndex];
    r.folder = folder;
    // "portvane-2026-12-13-054001.bin": no colons, which some file systems refuse.
    r.suggestedName = QStringLiteral("portvane-%1.%2")
                          .arg(now.toString(QStringLiteral("yyyy-MM-dd-HHmmss")),
                               QLatin1String(Suffix(LogFormat::Raw)));
    // Raw first, then Transcript, in the order of the LogFormat values that FormatOf relies on.
    r.fileTypes =
        QStringList{t.strLogRawType[languageIndex], t.strLogTranscriptType[languageIndex]};
    r.languageIndex = languageIndex;
    return r;
}

void AskLogFile(QWidget* parent, const LogDialogRequest& request, LogChoiceDone done) {
    // The dialog is made on the heap and shown with open, so this returns at once.
    // WA_DeleteOnClose frees it on close, and the lambdas use it as their context, so they go with
    // it.
    auto* dialog = new QFileDialog(parent, request.title,
                                   request.folder + QLatin1Char('/') + request.suggestedName);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilters(request.fileTypes);
    dialog->selectNameFilter(request.fileTypes.value(0));
    // The first filter and the suggested name both start as Raw. Switching the filter swaps the
    // default suffix, so a typed name without a suffix gets the one for the chosen type.
    dialog->setDefaultSuffix(QLatin1String(Suffix(LogFormat::Raw)));
    QObject::connect(dialog, &QFileDialog::filterSelected, dialog,
                     [dialog, request](const QString& f) {
                         dialog->setDefaultSuffix(QLatin1String(Suffix(FormatOf(request, f))));
                     });
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, request, done](int result) {
        LogChoice choice;
        // A cancelled dialog, or one with no selected file, leaves choice.path empty, which
        // callers read as cancelled. done runs in every case.
        if (result == QDialog::Accepted && !dialog->selectedFiles().isEmpty()) {
            choice.path = dialog->selectedFiles().constFirst();
            choice.format =
                LogFormatFor(choice.path, FormatOf(request, dialog->selectedNameFilter()));
        }
        done(choice);
    });
    dialog->open();
}

QString LogFaultText(const LanguageText& what, const QString& path, int error, int languageIndex) {
    using T = LanguageTextTable;
    // In the order of LogFault; Other has words of its own.
    static const LanguageText T::*const kReasons[] = {
        &T::strLogDiskFull, &T::strLogDenied, &T::strLogNoFolder,
        &T::strLogReadOnly, &T::strLogGone,   &T::strLogStalled,
    };
    const T& t = LanguageTexts();
    const int i = languageIndex;
    const auto fault = static_cast<size_t>(ClassifyLogError(error));
    // A fault at or past the table's end gets the general text, filled with the error number and
    // the system's message for it.
    const QString why =
        fault < std::size(kReasons)
            ? (t.*kReasons[fault])[i]
            : t.strLogSystemError[i].arg(QString::number(error),
                                         QString::fromLocal8Bit(std::strerror(error)));
    // The first line says what happened to path, and the reason follows on a line of its own.
    return what[i].arg(path) + QLatin1Char('\n') + why;
}

}  // namespace pv
