/*
 * Puts the window's texts, fonts and language checks into the chosen language. FormShow rewrites
 * every caption from LanguageIndex, so it serves both at start-up and after a change. A click on a
 * language menu goes through SwitchLanguage to the window set, because the language is the
 * program's and not the window's. TakeLanguage, which WindowSet can call as a friend, stores the
 * index and its flag and then runs FormShow again.
 */
#include "tfrmmodule.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>

#include "lang/captions.h"
#include "lang/languages.h"
#include "language_look.h"
#include "line_panel.h"
#include "net_mode_menu.h"
#include "recv_view.h"
#include "send_box.h"
#include "send_tools.h"
#include "toolkit_translation.h"
#include "view_menu.h"
#include "window_set.h"

// The window's texts and fonts in the chosen language.
namespace pv {

void TfrmModule::SetLanguageFont(QWidget* target) {
    ApplyLanguageFont(target, LanguageIndex);
}

void TfrmModule::FormShow() {
    const LanguageTextTable& t = LanguageTexts();
    const int i = LanguageIndex;
    // The toolkit's own texts are switched before the window's captions are set.
    UseToolkitTranslation(i);
    SetLanguageFont(this);
    mnuEnglish->setChecked(i == kEnglish);
    mnuSimplified->setChecked(i == kSimplifiedChinese);
    mnuTraditional->setChecked(i == kTraditionalChinese);

    // Window 2, for example, gets the translated title followed by " [2]".
    setWindowTitle(Number() == 1 ? t.strTitle[i]
                                 : QStringLiteral("%1 [%2]").arg(t.strTitle[i]).arg(Number()));
    mnuLanguage->setTitle(t.strLanguage[i]);
    // Language names use a fixed index, not i, so each name reads the same whatever language is
    // chosen.
    mnuEnglish->setText(t.strLanguageNames[kEnglish]);
    mnuSimplified->setText(t.strLanguageNames[kSimplifiedChinese]);
    mnuTraditional->setText(t.strLanguageNames[kTraditionalChinese]);
    mnuFile->setTitle(t.strFile[i]);
    mnuAbout->setText(t.strAbout[i]);
    mnuNewWindow->setText(t.strNewWindow[i]);
    mnuLogToFile->setText(t.strLogToFile[i]);
    mnuExit->setText(t.strExit[i]);
    // The caption follows the link state, so a change of language while open still shows Close.
    btnOpen->setText(OpenTag() != 0 ? t.strClosePort[i] : t.strOpenPort[i]);
    pcPort->setTabText(pcPort->indexOf(tsNet), t.strNet[i]);
    pcPort->setTabText(pcPort->indexOf(tsCom), t.strCom[i]);
    lblPort->setText(t.strPort[i]);
    lblNetPort->setText(t.strPort[i]);
    lblSpeed->setText(t.strSpeed[i]);
    gbRecv->setTitle(t.strReceiveData[i]);
    moRecv->setToolTip(t.strRecvViewTip[i]);  // typed keys go out: how to copy without sending
    gbRecvHex->setTitle(t.strReceiveData[i] + QStringLiteral("(HEX)"));
    sendBox->Retranslate(i);
    linePanel->Retranslate(i);
    netMode->Retranslate(i);
    viewMenu->Retranslate(i);
    // Takes no index: it reads the language through the callback given at its construction.
    sendTools->Retranslate();
}

void TfrmModule::SwitchLanguage(int index) {
    windows_->SetLanguage(index);  // the program's language: every window takes it
}

void TfrmModule::TakeLanguage(int index) {
    LanguageIndex = index;
    // Only the flag in memory changes here; nothing is written to the store.
    LanguageFlag = LanguageFlagFor(index);
    FormShow();
}

void TfrmModule::mnuEnglishClick() {
    SwitchLanguage(kEnglish);
}
void TfrmModule::mnuSimplifiedClick() {
    SwitchLanguage(kSimplifiedChinese);
}
void TfrmModule::mnuTraditionalClick() {
    SwitchLanguage(kTraditionalChinese);
}

void TfrmModule::mnuAboutClick() {
    const LanguageTextTable& t = LanguageTexts();
    ShowBox(t.strAboutCaption[LanguageIndex], t.strAboutText[LanguageIndex]);
}

}  // namespace pv
