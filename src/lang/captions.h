#pragma once

#include <QString>

#include <array>

namespace pv {

// One text per language, indexed by the language index: 0 English, 1 Simplified Chinese,
// 2 Traditional Chinese.
using LanguageText = std::array<QString, 3>;

// Every window text that changes with the language. Built once, never changed.
struct LanguageTextTable {
    LanguageText strTitle;
    LanguageText strLanguage;
    LanguageText strFile;
    LanguageText strAbout;
    LanguageText strExit;
    LanguageText strLanguageNames;  // indexed by menu item, not by the current language
    LanguageText strErrorCaption;
    LanguageText strOpenError;
    LanguageText strCom;
    LanguageText strNet;
    LanguageText strSpeed;
    LanguageText strPort;
    LanguageText strReceiveData;
    LanguageText strSendData;
    LanguageText strSend;
    LanguageText strOpenPort;
    LanguageText strClosePort;
    LanguageText strAboutCaption;
    LanguageText strAboutText;
};

const LanguageTextTable& LanguageTexts();

// What the program says on the command line, before any window exists. The reader fills in
// "%1" as each entry's comment says.
struct CommandLineTextTable {
    LanguageText strCliUsage;  // %1 the program's name
    LanguageText strCliSummary;
    LanguageText strCliArguments;
    LanguageText strCliPortArgument;
    LanguageText strCliSettingsArgument;
    LanguageText strCliNothingOpened;  // %1 the Open button's caption
    LanguageText strCliOptions;
    LanguageText strCliHelpOption;
    LanguageText strCliVersionOption;
    LanguageText strCliLicense;
    LanguageText strCliUnknownOption;     // %1 the option as typed
    LanguageText strCliNoValueAllowed;    // %1 the option as typed
    LanguageText strCliValueMissing;      // %1 the option as typed
    LanguageText strCliTooManyArguments;  // %1 the first argument too many
    LanguageText strCliTryHelp;           // %1 the program's name
};

const CommandLineTextTable& CommandLineTexts();

}  // namespace pv
