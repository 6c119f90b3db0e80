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

    // Logging to a file: the File menu item, its save dialog and the boxes when it fails.
    LanguageText strLogToFile;
    LanguageText strLogDialogTitle;
    LanguageText strLogRawType;         // a file-type filter: the text, then " (*.bin)"
    LanguageText strLogTranscriptType;  // likewise " (*.txt)"
    LanguageText strLogCreateError;     // %1: the file
    LanguageText strLogWriteError;      // %1: the file
    LanguageText strLogDiskFull;
    LanguageText strLogDenied;
    LanguageText strLogNoFolder;
    LanguageText strLogReadOnly;
    LanguageText strLogGone;
    LanguageText strLogStalled;
    LanguageText strLogSystemError;  // %1: the error number, %2: the system's own words
};

const LanguageTextTable& LanguageTexts();

}  // namespace pv
