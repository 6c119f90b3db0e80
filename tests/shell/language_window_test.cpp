/*
 * Drives the main window through each of three languages and checks everything a language decides.
 * kLanguages pairs each language's index and stored flag with the TfrmModule command that selects
 * it and the writing system its font must cover. ExpectLanguage compares captions against
 * LanguageTexts, checks the menu ticks and the window font, and checks that fixed texts and the
 * fixed-pitch receive views are left alone. The tests reach a language from the stored flag at
 * start-up, through the commands and menu actions, with a link open, and by Alt+L mnemonics, and
 * expect each switch to store its flag.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include "lang/captions.h"
#include "shell/recv_view.h"
#include "shell/tfrmmodule.h"
#include "support/modal_box.h"
#include "support/pty_pair.h"
#include "window_fixture.h"

namespace {

using pv::TfrmModule;

// command is a pointer to a TfrmModule member, called as (w.get()->*command)() so a test can
// switch without opening the menu.
struct Language {
    int index;
    const char* flag;
    void (TfrmModule::*command)();
    QFontDatabase::WritingSystem script;
};

// Entries follow the menu order English, Simplified, Traditional, because ExpectLanguage matches
// index against the menu items by position and the tests pick entries 1 and 2 by position.
const Language kLanguages[] = {
    {pv::kEnglish, "English", &TfrmModule::mnuEnglishClick, QFontDatabase::Latin},
    {pv::kSimplifiedChinese, "ChineseGB", &TfrmModule::mnuSimplifiedClick,
     QFontDatabase::SimplifiedChinese},
    {pv::kTraditionalChinese, "ChineseBIG5", &TfrmModule::mnuTraditionalClick,
     QFontDatabase::TraditionalChinese},
};

// True when every character of `text` (mnemonic marks aside) has a glyph in `font` itself.
bool Draws(const QFont& font, const QString& text) {
    // inFont asks about the font itself, so a character drawn only through a fallback font counts
    // as missing; '&' is skipped because it marks a mnemonic, so "&Open" is checked only for O, p,
    // e and n.
    const QFontMetrics m(font);
    for (QChar c : text) {
        if (c != QLatin1Char('&') && !m.inFont(c)) {
            return false;
        }
    }
    return true;
}

class LanguageWindow : public pvtest::WindowTest {
  protected:
    // Writes the flag that the next Start reads.
    void StoreFlag(const char* flag) { WriteJson({{"LanguageFlag", flag}}); }
    QString StoredFlag() const { return Stored().value("LanguageFlag").toString(); }

    // Everything the current language decides about the window.
    void ExpectLanguage(const Language& l) const {
        const pv::LanguageTextTable& t = pv::LanguageTexts();
        const int i = l.index;
        // Index and flag must agree with the same entry.
        EXPECT_EQ(w->LanguageIndex, i);
        EXPECT_EQ(w->LanguageFlag, l.flag);

        EXPECT_EQ(w->windowTitle(), t.strTitle[i]);
        EXPECT_EQ(w->mnuLanguage->title(), t.strLanguage[i]);
        // The language names are indexed by fixed position, not by the current language.
        EXPECT_EQ(w->mnuEnglish->text(), t.strLanguageNames[0]);
        EXPECT_EQ(w->mnuSimplified->text(), t.strLanguageNames[1]);
        EXPECT_EQ(w->mnuTraditional->text(), t.strLanguageNames[2]);
        EXPECT_EQ(w->mnuFile->title(), t.strFile[i]);
        EXPECT_EQ(w->mnuAbout->text(), t.strAbout[i]);
        EXPECT_EQ(w->mnuExit->text(), t.strExit[i]);
        EXPECT_EQ(w->mnuLogToFile->text(), t.strLogToFile[i]);
        // A nonzero OpenTag means the link is open, so the button offers to close it.
        EXPECT_EQ(w->btnOpen->text(), w->OpenTag() ? t.strClosePort[i] : t.strOpenPort[i]);
        EXPECT_EQ(w->pcPort->tabText(w->pcPort->indexOf(w->tsNet)), t.strNet[i]);
        EXPECT_EQ(w->pcPort->tabText(w->pcPort->indexOf(w->tsCom)), t.strCom[i]);
        EXPECT_EQ(w->lblPort->text(), t.strPort[i]);
        EXPECT_EQ(w->lblNetPort->text(), t.strPort[i]);
        EXPECT_EQ(w->lblSpeed->text(), t.strSpeed[i]);
        EXPECT_EQ(w->gbRecv->title(), t.strReceiveData[i]);
        EXPECT_EQ(w->gbRecvHex->title(), t.strReceiveData[i] + "(HEX)");
        EXPECT_EQ(w->gbSend->title(), t.strSendData[i]);
        EXPECT_EQ(w->btnSend->text(), t.strSend[i]);
        EXPECT_EQ(w->btnSendHex->text(), t.strSend[i] + "(HEX)");

        // Not language texts.
        EXPECT_EQ(w->lblIP->text(), "IP:");
        EXPECT_EQ(w->chkSOH->text(), "SOH");
        EXPECT_EQ(w->chkBCC->text(), "BCC");
        EXPECT_EQ(w->chkEOF->text(), "EOF");
        EXPECT_EQ(w->edSend->text(), "A");
        EXPECT_EQ(w->edSendHex->text(), "42 31 0D");
        EXPECT_EQ(w->edSOH->text(), "01");

        // Exactly the current language's item is ticked.
        const QAction* items[] = {w->mnuEnglish, w->mnuSimplified, w->mnuTraditional};
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(items[k]->isChecked(), k == i) << "menu item " << k;
        }

        // The window font, which the controls take over.
        const QFont f = w->font();
        // The family must be one the font database lists for the language's writing system.
        EXPECT_TRUE(QFontDatabase::families(l.script).contains(f.family()))
            << f.family().toStdString();
        EXPECT_EQ(f.pointSize(), 10);
        EXPECT_FALSE(f.bold());
        EXPECT_FALSE(f.italic());
        EXPECT_FALSE(f.underline());
        EXPECT_FALSE(f.strikeOut());
        EXPECT_EQ(w->palette().color(QPalette::WindowText), QColor(Qt::black));
        EXPECT_EQ(w->palette().color(QPalette::ButtonText), QColor(Qt::black));
        // The controls must inherit the window font, checked on five widgets of different classes.
        for (QWidget* c : std::initializer_list<QWidget*>{w->btnOpen, w->lblPort, w->gbRecv,
                                                          w->btnSend, w->pcPort}) {
            EXPECT_EQ(c->font().family(), f.family()) << c->metaObject()->className();
            EXPECT_EQ(c->font().pointSize(), 10);
        }
        // The chosen family must itself draw the translated captions.
        EXPECT_TRUE(Draws(w->btnOpen->font(), w->btnOpen->text()))
            << w->btnOpen->text().toStdString();
        EXPECT_TRUE(Draws(w->gbRecv->font(), w->gbRecv->title()));

        // The receive views keep their own font.
        for (QWidget* v : {static_cast<QWidget*>(w->moRecv), static_cast<QWidget*>(w->moRecvHex)}) {
            // The receive views keep a fixed-pitch 10-point font instead of taking the window
            // font.
            EXPECT_TRUE(QFontInfo(v->font()).fixedPitch()) << v->font().family().toStdString();
            EXPECT_EQ(v->font().pointSize(), 10);
        }
    }
};

// Each pass stores the flag and restarts, so the language comes from settings alone.
TEST_F(LanguageWindow, StoredLanguageAppliesAtTheFirstShow) {
    for (const Language& l : kLanguages) {
        SCOPED_TRACE(l.flag);
        StoreFlag(l.flag);
        Start();
        ExpectLanguage(l);
    }
}

TEST_F(LanguageWindow, CommandsSwitchStoreAndApply) {
    Start();
    ExpectLanguage(kLanguages[0]);
    // Every language from every other one, including back to the first.
    for (const Language& from : kLanguages) {
        for (const Language& to : kLanguages) {
            SCOPED_TRACE(std::string(from.flag) + " -> " + to.flag);
            (w.get()->*from.command)();
            (w.get()->*to.command)();
            ExpectLanguage(to);
            EXPECT_EQ(StoredFlag(), to.flag);
        }
    }
    // The menu actions run the same commands.
    w->mnuSimplified->trigger();
    ExpectLanguage(kLanguages[1]);
    EXPECT_EQ(w->windowTitle(), "Portvane0150");
    EXPECT_EQ(StoredFlag(), "ChineseGB");
    w->mnuTraditional->trigger();
    ExpectLanguage(kLanguages[2]);
    w->mnuEnglish->trigger();
    ExpectLanguage(kLanguages[0]);
    EXPECT_EQ(StoredFlag(), "English");
}

// A pseudo-terminal pair gives the window a real port; the session, the link and PortPoll must all
// survive each switch.
TEST_F(LanguageWindow, SwitchWhileALinkIsOpen) {
    pvtest::PtyPair pty;
    Start();
    w->cmbPort->setEditText(QString::fromStdString(pty.SlavePath()));
    QTest::mouseClick(w->btnOpen, Qt::LeftButton);
    ASSERT_EQ(w->OpenTag(), 1);
    for (const Language& l : {kLanguages[1], kLanguages[0], kLanguages[2]}) {
        SCOPED_TRACE(l.flag);
        (w.get()->*l.command)();
        ExpectLanguage(l);
        EXPECT_EQ(w->OpenTag(), 1);
        EXPECT_TRUE(w->Session.IsOpen());
        EXPECT_TRUE(pvtest::LinkOpen(w->Session));
        EXPECT_TRUE(w->PortPoll->IsOn());
    }
    // The loop ends in Traditional, so the close caption is pinned to a literal as well as the
    // table, and again after closing.
    EXPECT_EQ(w->btnOpen->text(), QString::fromUtf16(u"關閉通訊阜"));
    QTest::mouseClick(w->btnOpen, Qt::LeftButton);
    EXPECT_EQ(w->OpenTag(), 0);
    EXPECT_FALSE(pvtest::LinkOpen(w->Session));
    EXPECT_EQ(w->btnOpen->text(), QString::fromUtf16(u"開啟通訊阜"));
}

TEST_F(LanguageWindow, AboutBoxInTheCurrentLanguage) {
    const pv::LanguageTextTable& t = pv::LanguageTexts();
    Start();
    for (const Language& l : kLanguages) {
        SCOPED_TRACE(l.flag);
        (w.get()->*l.command)();
        // CloseNextBox runs the trigger, closes the box it opens and reports what it showed.
        const pvtest::BoxSeen box = pvtest::CloseNextBox([&] { w->mnuAbout->trigger(); });
        ASSERT_TRUE(box.shown);
        EXPECT_EQ(box.icon, QMessageBox::NoIcon);
        EXPECT_EQ(box.buttonCount, 1);
        EXPECT_TRUE(box.okButton);
        EXPECT_EQ(box.title, t.strAboutCaption[l.index]);
        EXPECT_EQ(box.text, t.strAboutText[l.index]);
        // For Traditional the table entries are also pinned to literal text.
        if (l.index == 2) {
            EXPECT_EQ(box.title, QString::fromUtf16(u"關於"));
            EXPECT_EQ(box.text,
                      QString::fromUtf16(u"本程式為通訊測試程式，提供網路與串口通訊測試使用。"));
        }
    }
}

// Alt+L opens the language menu and a letter picks the item; qWaitFor lets the event loop open and
// close the menu.
TEST_F(LanguageWindow, AltLThenALetterSwitchesAndSurvivesARestart) {
    Start();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    // The mnemonics work from every language; Traditional last, for the restart.
    const std::pair<Qt::Key, const Language*> steps[] = {
        {Qt::Key_S, &kLanguages[1]}, {Qt::Key_E, &kLanguages[0]}, {Qt::Key_T, &kLanguages[2]}};
    // Traditional is last so the restart at the end shows the stored choice, not the default.
    for (const auto& [key, l] : steps) {
        SCOPED_TRACE(l->flag);
        QTest::keyClick(w.get(), Qt::Key_L, Qt::AltModifier);
        ASSERT_TRUE(QTest::qWaitFor([&] { return w->mnuLanguage->isVisible(); }));
        QTest::keyClick(w->mnuLanguage, key);
        ASSERT_TRUE(QTest::qWaitFor([&] { return w->LanguageIndex == l->index; }));
        // The menu must close once an item is picked.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !w->mnuLanguage->isVisible(); }));
        ExpectLanguage(*l);
        EXPECT_EQ(StoredFlag(), l->flag);
    }

    // Start reads the flag stored by the last step.
    Start();
    ExpectLanguage(kLanguages[2]);
}

}  // namespace
