/*
 * Drives the main window into failing to open a link and checks the error box it shows: first a
 * serial name that does not exist under Simplified Chinese, then, after switching to English, a
 * malformed network address.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "shell/tfrmmodule.h"
#include "support/modal_box.h"
#include "support/settings_folder.h"

namespace {

// The box itself: the text stays the old one, the reason comes below it in the language of
// the window, and a typed name never turns into markup.
TEST(OpenFailureBox, ShowsTheReasonBelowTheText) {
    pvtest::SettingsFolder settings;
    // The port enumeration returns no ports, and settings go to the test's own folder.
    pv::TfrmModule w([] { return QStringList{}; }, settings.FilePath());
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.mnuSimplified->trigger();
    w.pcPort->setCurrentWidget(w.tsCom);
    // The typed name carries markup tags, so the detail check shows them kept as literal text.
    w.cmbPort->setEditText(QStringLiteral("/dev/<b>portvane</b>"));

    // CloseNextBox runs the click, closes the next box that appears and reports what it showed.
    pvtest::BoxSeen box = pvtest::CloseNextBox([&] { w.btnOpen->click(); });
    ASSERT_TRUE(box.shown);
    EXPECT_EQ(box.title, QString::fromUtf16(u"错误讯息"));
    EXPECT_EQ(box.text, QString::fromUtf16(u"开启通讯阜错误!"));
    EXPECT_EQ(box.detail,
              QString::fromUtf16(u"设备 /dev/<b>portvane</b> 不存在。\n"
                                 u"请检查适配器是否已插好；端口列表显示的是系统当前的端口。"));
    EXPECT_TRUE(box.detailPlain);
    EXPECT_EQ(box.icon, QMessageBox::NoIcon);
    EXPECT_EQ(box.buttonCount, 1);

    w.mnuEnglish->trigger();
    w.pcPort->setCurrentWidget(w.tsNet);
    // Five dotted parts make this address invalid for the network page.
    w.edIP->setText(QStringLiteral("1.2.3.4.5"));
    box = pvtest::CloseNextBox([&] { w.btnOpen->click(); });
    EXPECT_EQ(box.text, "Open communication port error!");
    EXPECT_TRUE(box.detail.startsWith("\"1.2.3.4.5\" is not an IPv4 address."))
        << box.detail.toStdString();
}

}  // namespace
