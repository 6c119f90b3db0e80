#pragma once

#include <QString>

#include <array>

#include "languages.h"

namespace pv {

// One text per language, indexed by the language index (Language).
using LanguageText = std::array<QString, kLanguageCount>;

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

}  // namespace pv
