#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace pv {

// What the command line asks for. Reading it needs no display, so --help and --version work
// on a machine without one.
struct CommandLine {
    enum class Action { Run, Print, Fail };
    Action action = Action::Run;
    int exitCode = 0;      // for Print and Fail
    QString text;          // Print: for standard output; Fail: for standard error
    QString portName;      // Run: empty when none was given
    QString lineSettings;  // Run: empty when none was given
};

// The exit code of a command line that cannot be read.
constexpr int kExitUsage = 2;

// The language of the command-line texts, from the locale variables (LC_ALL before LC_MESSAGES
// before LANG; an empty one does not count): 1 for Simplified Chinese (zh_CN, zh_SG), 2 for
// Traditional Chinese (zh_TW, zh_HK, zh_MO), else 0, English.
int LanguageIndexForLocale(const QByteArray& lcAll, const QByteArray& lcMessages,
                           const QByteArray& lang);
int LanguageIndexForEnvironment();

// `arguments` as main gets them, the program's path first. The toolkit's own options (such as
// -platform or -style) are let through for QApplication to take.
CommandLine ParseCommandLine(const QStringList& arguments, int languageIndex);

}  // namespace pv
