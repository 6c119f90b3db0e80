/*
 * Checks that the buttons of Qt's own message boxes follow the window's language. For each
 * language choice it opens the About box, closes it, and tests whether the OK text holds Han
 * characters. The test is skipped when Qt's Chinese translation files are not installed.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QLibraryInfo>

#include <algorithm>

#include "shell/tfrmmodule.h"
#include "support/modal_box.h"
#include "window_fixture.h"

namespace {

using pv::TfrmModule;

// True if any character is in Han script, so empty text gives false.
bool HasHan(const QString& text) {
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.script() == QChar::Script_Han; });
}

class ToolkitTexts : public pvtest::WindowTest {
  protected:
    void SetUp() override { Start(); }
};

// The boxes' own buttons are Qt's texts: they follow the window's language both ways.
TEST_F(ToolkitTexts, BoxButtonsSpeakTheWindowsLanguage) {
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!QFile::exists(folder + "/qtbase_zh_CN.qm") ||
        !QFile::exists(folder + "/qtbase_zh_TW.qm")) {
        GTEST_SKIP() << "Qt's own translations are not installed";
    }
    // English comes last, after two Chinese choices, so the loop also proves the texts switch
    // back.
    const std::pair<void (TfrmModule::*)(), bool> languages[] = {
        {&TfrmModule::mnuSimplifiedClick, true},
        {&TfrmModule::mnuTraditionalClick, true},
        {&TfrmModule::mnuEnglishClick, false},
    };
    for (const auto& [choose, chinese] : languages) {
        (w.get()->*choose)();
        const pvtest::BoxSeen box = pvtest::CloseNextBox([&] { w->mnuAbout->trigger(); });
        ASSERT_TRUE(box.shown);
        EXPECT_EQ(HasHan(box.okText), chinese) << box.okText.toStdString();
        if (!chinese) {
            // Removes the '&' that may mark a shortcut letter before comparing.
            EXPECT_EQ(QString(box.okText).remove(u'&'), "OK");
        }
    }
}

}  // namespace
