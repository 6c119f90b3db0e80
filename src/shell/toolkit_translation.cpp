/*
 * Installs Qt's own translation for Simplified or Traditional Chinese and removes it for any other
 * language. At most one translator is installed at a time, and each call first removes the
 * previous one.
 */
#include "toolkit_translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

#include "lang/languages.h"

namespace pv {

bool UseToolkitTranslation(int languageIndex) {
    // One for the whole program, swapped when the language changes; the application owns it.
    static QPointer<QTranslator> installed;
    // QPointer turns null if the translator is deleted elsewhere, so it is never removed twice.
    if (installed) {
        QCoreApplication::removeTranslator(installed);
        delete installed;
    }
    const char* name = languageIndex == kSimplifiedChinese    ? "qtbase_zh_CN"
                       : languageIndex == kTraditionalChinese ? "qtbase_zh_TW"
                                                              : nullptr;
    if (name == nullptr) {
        return true;
    }
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QString::fromLatin1(name),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator)) {
        // On failure no translator is left, since the previous one was already removed.
        delete translator;
        return false;
    }
    installed = translator;
    return true;
}

}  // namespace pv
