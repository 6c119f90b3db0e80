#include "log_dialog.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QTranslator>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>

#include "lang/languages.h"

namespace pv {

namespace {

const char* Suffix(LogFormat format) {
    return format == LogFormat::Transcript ? "txt" : "bin";
}

// The format a name filter of the request stands for; the first one for any other text.
LogFormat FormatOf(const LogDialogRequest& request, const QString& filter) {
    return static_cast<LogFormat>(std::max<qsizetype>(0, request.fileTypes.indexOf(filter)));
}

// Qt's own translation of its dialogs for the window's language; none for English.
std::unique_ptr<QTranslator> DialogTranslator(int languageIndex) {
    const char* name = languageIndex == kSimplifiedChinese    ? "qtbase_zh_CN"
                       : languageIndex == kTraditionalChinese ? "qtbase_zh_TW"
                                                              : nullptr;
    if (name == nullptr) {
        return nullptr;
    }
    auto t = std::make_unique<QTranslator>();
    if (!t->load(QString::fromLatin1(name), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        return nullptr;  // not installed: the dialog speaks English
    }
    return t;
}

}  // namespace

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
    r.fileTypes =
        QStringList{t.strLogRawType[languageIndex], t.strLogTranscriptType[languageIndex]};
    r.languageIndex = languageIndex;
    return r;
}

void AskLogFile(QWidget* parent, const LogDialogRequest& request, LogChoiceDone done) {
    // Installed before the dialog is made and for as long as it lives: its labels, buttons and
    // the question before an existing file is replaced are Qt's own texts.
    std::unique_ptr<QTranslator> translator = DialogTranslator(request.languageIndex);
    const bool translated = translator && QCoreApplication::installTranslator(translator.get());
    auto* dialog = new QFileDialog(parent, request.title,
                                   request.folder + QLatin1Char('/') + request.suggestedName);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    if (translated) {
        QTranslator* t = translator.release();
        t->setParent(dialog);
        QObject::connect(dialog, &QObject::destroyed,
                         [t] { QCoreApplication::removeTranslator(t); });
    }
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilters(request.fileTypes);
    dialog->selectNameFilter(request.fileTypes.value(0));
    dialog->setDefaultSuffix(QLatin1String(Suffix(LogFormat::Raw)));
    QObject::connect(dialog, &QFileDialog::filterSelected, dialog,
                     [dialog, request](const QString& f) {
                         dialog->setDefaultSuffix(QLatin1String(Suffix(FormatOf(request, f))));
                     });
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, request, done](int result) {
        LogChoice choice;
        if (result == QDialog::Accepted && !dialog->selectedFiles().isEmpty()) {
            choice.path = dialog->selectedFiles().constFirst();
            choice.format = FormatOf(request, dialog->selectedNameFilter());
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
    const QString why =
        fault < std::size(kReasons)
            ? (t.*kReasons[fault])[i]
            : t.strLogSystemError[i].arg(QString::number(error),
                                         QString::fromLocal8Bit(std::strerror(error)));
    return what[i].arg(path) + QLatin1Char('\n') + why;
}

}  // namespace pv
