#include <gtest/gtest.h>

#include <QAction>
#include <QTest>

#include <string>

#include "open_window.h"
#include "shell/disabled_text.h"
#include "shell/recv_view.h"
#include "shell/tfrmmodule.h"

namespace {

std::string Name(const QWidget* w) {
    return std::string(w->metaObject()->className()) + " " + w->objectName().toStdString();
}

// Every disabled control's text against every background it may be drawn on, and against the
// live text it must not be mistaken for.
void ExpectDisabledTextReadable(QWidget* root, int* checked) {
    for (QWidget* c : root->findChildren<QWidget*>()) {
        if (c->isEnabled() || c->isWindow()) {
            continue;
        }
        ++*checked;
        const QPalette& p = c->palette();
        for (QPalette::ColorRole text :
             {QPalette::WindowText, QPalette::ButtonText, QPalette::Text}) {
            const QColor ink = p.color(QPalette::Disabled, text);
            for (QPalette::ColorRole back : {QPalette::Window, QPalette::Button, QPalette::Base}) {
                EXPECT_GE(pv::ContrastRatio(ink, p.color(QPalette::Disabled, back)),
                          pv::kDisabledTextContrast)
                    << Name(c) << " text " << text << " on " << back;
            }
            // Measured against the window's live text: a control may show a grey of its own.
            EXPECT_GE(pv::ContrastRatio(ink, root->palette().color(QPalette::Active, text)), 2.0)
                << Name(c);
        }
        // Text selected in a receive view sits on the selection colour instead.
        EXPECT_GE(pv::ContrastRatio(p.color(QPalette::Disabled, QPalette::HighlightedText),
                                    p.color(QPalette::Disabled, QPalette::Highlight)),
                  pv::kDisabledTextContrast)
            << Name(c);
    }
}

class ReadableWindow : public pvtest::OpenWindow {};

TEST_F(ReadableWindow, DisabledControlsReadInEveryLanguageOpenAndClosed) {
    QAction* languages[] = {w->mnuEnglish, w->mnuSimplified, w->mnuTraditional};
    for (QAction* language : languages) {
        SCOPED_TRACE(language->text().toStdString());
        language->trigger();
        // Open: the link's page is locked, its fields on the sky blue.
        ASSERT_EQ(w->OpenTag(), 1);
        int checked = 0;
        ExpectDisabledTextReadable(w.get(), &checked);
        EXPECT_FALSE(w->cmbBaudrate->isEnabled());
        EXPECT_EQ(w->cmbBaudrate->palette().color(QPalette::Base), pv::TfrmModule::clSkyBlue);
        EXPECT_GT(checked, 4);

        // Closed: the received text stays readable in its disabled views.
        QTest::mouseClick(w->btnOpen, Qt::LeftButton);
        ASSERT_EQ(w->OpenTag(), 0);
        EXPECT_FALSE(w->moRecv->isEnabled());
        EXPECT_EQ(w->moRecv->palette().color(QPalette::Base), pv::TfrmModule::clSkyBlue);
        checked = 0;
        ExpectDisabledTextReadable(w.get(), &checked);
        EXPECT_GT(checked, 4);
        QTest::mouseClick(w->btnOpen, Qt::LeftButton);
    }
}

}  // namespace
