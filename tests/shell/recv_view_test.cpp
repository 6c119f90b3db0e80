#include "shell/recv_view.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include "support/wait.h"
#include "views/receive_model.h"
#include "views/view_lines.h"

namespace {

using pv::RecvView;

class View : public ::testing::Test {
  protected:
    void SetUp() override {
        view.Show(&lines);
        view.resize(400, 200);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    pv::ViewLines lines;  // declared first: the view it feeds goes first
    RecvView view;
};

// A clear shows at once, pending changes and all, without waiting for the view's clock.
TEST_F(View, AClearShowsAtOnce) {
    lines.Append(QStringLiteral("shown"));
    lines.AppendLineEnd();
    view.Flush();
    lines.Append(QStringLiteral("pending"));
    lines.Clear();
    EXPECT_EQ(view.toPlainText(), lines.Text());
    EXPECT_EQ(view.toPlainText(), QString());
}

// A burst larger than the view can show is caught up by the view's own clock, and so is the
// trickle after it.
TEST_F(View, BurstsAndTricklesAreShownWithoutBeingAsked) {
    QString burst;
    for (int i = 0; i < 300; ++i) {
        burst += QStringLiteral("line %1 of a long burst\n").arg(i);
    }
    for (const QString& line : burst.split('\n')) {
        lines.Append(line);
        lines.AppendLineEnd();
        if (lines.LineCount() > 100) {
            lines.DeleteFirstLine();
        }
    }
    PV_TRY_VERIFY(view.toPlainText().endsWith(QStringLiteral("line 299 of a long burst\n\n")));
    lines.Append(QStringLiteral("x"));
    PV_TRY_VERIFY(view.toPlainText().endsWith(QStringLiteral("\n\nx")));
    QScrollBar* bar = view.verticalScrollBar();
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());  // it follows the end
}

// The scroll bar repaints when what it shows changes, not on every catch-up.
TEST_F(View, TheScrollBarRepaintsOnlyWhenItChanges) {
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            paints += e->type() == QEvent::Paint;
            return false;
        }
    } counter;
    QScrollBar* bar = view.verticalScrollBar();
    for (int i = 0; i < 100; ++i) {
        lines.Append(QStringLiteral("same length"));
        lines.AppendLineEnd();
    }
    view.Flush();
    PV_TRY_VERIFY(bar->maximum() > 0 && bar->value() == bar->maximum());
    bar->installEventFilter(&counter);
    QCoreApplication::processEvents();
    counter.paints = 0;

    // One line in, one line out: the range ends where it was, through changes on the way.
    for (int round = 0; round < 5; ++round) {
        lines.Append(QStringLiteral("same length"));
        lines.AppendLineEnd();
        lines.DeleteFirstLine();
        view.Flush();
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(counter.paints, 0);

    const int before = bar->maximum();
    for (int i = 0; i < 10; ++i) {
        lines.Append(QStringLiteral("more"));
        lines.AppendLineEnd();
    }
    view.Flush();
    EXPECT_GT(bar->maximum(), before);
    PV_TRY_VERIFY(counter.paints > 0);
}

// The mouse selects as in a read-only text editor: a drag from the left of one row to the
// right of the next takes both lines, Shift+click moves the end, Ctrl+C copies, and typing
// changes nothing. The selection stays on its characters while lines leave the top.
TEST_F(View, MouseSelectsAndCopiesWhatItCovers) {
    for (const char* text : {"first line", "second line", "third"}) {
        lines.Append(QString::fromLatin1(text));
        lines.AppendLineEnd();
    }
    view.Flush();
    view.setFocus();
    QWidget* area = view.viewport();
    const int row = QFontMetrics(view.font()).height();
    const QPoint rowOneLeft(1, 8), rowTwoRight(area->width() - 2, 8 + row);
    QTest::mousePress(area, Qt::LeftButton, Qt::NoModifier, rowOneLeft);
    QTest::mouseMove(area, rowTwoRight);
    QTest::mouseRelease(area, Qt::LeftButton, Qt::NoModifier, rowTwoRight);
    EXPECT_EQ(view.SelectedText(), "first line\nsecond line");

    QApplication::clipboard()->setText("before");
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "first line\nsecond line");

    QTest::mouseClick(area, Qt::LeftButton, Qt::ShiftModifier, QPoint(1, 8 + 2 * row));
    EXPECT_EQ(view.SelectedText(), "first line\nsecond line\n");

    QTest::keyClicks(&view, "xyz");
    QTest::keyClick(&view, Qt::Key_Delete);
    EXPECT_EQ(view.toPlainText(), "first line\nsecond line\nthird\n");

    lines.DeleteFirstLine();
    view.Flush();
    EXPECT_EQ(view.SelectedText(), "second line\n");
}

// Held below the view, a drag goes on scrolling and selecting without another move.
TEST_F(View, DragPastTheEdgeKeepsScrolling) {
    for (int i = 0; i < 40; ++i) {
        lines.Append(QStringLiteral("line %1").arg(i));
        lines.AppendLineEnd();
    }
    view.Flush();
    QScrollBar* bar = view.verticalScrollBar();
    bar->setValue(0);
    QWidget* area = view.viewport();
    QTest::mousePress(area, Qt::LeftButton, Qt::NoModifier, QPoint(1, 8));
    QTest::mouseMove(area, QPoint(1, area->height() + 10));
    const int afterMove = bar->value();
    PV_TRY_VERIFY(bar->value() >= afterMove + 3);
    QTest::mouseRelease(area, Qt::LeftButton, Qt::NoModifier, QPoint(1, area->height() + 10));
    EXPECT_TRUE(view.SelectedText().startsWith("line 0\nline 1\n"));
}

// The keys that move a read-only view, each from the middle of forty lines.
TEST_F(View, KeysScrollAsInAReadOnlyEditor) {
    for (int i = 0; i < 40; ++i) {
        lines.Append(QStringLiteral("line %1").arg(i));
        lines.AppendLineEnd();
    }
    view.Flush();
    view.setFocus();
    QScrollBar* bar = view.verticalScrollBar();
    const int middle = bar->maximum() / 2, page = bar->pageStep();
    ASSERT_GT(middle, page);
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int value;
    } rows[] = {
        {Qt::Key_Home, Qt::NoModifier, 0},
        {Qt::Key_End, Qt::NoModifier, bar->maximum()},
        {Qt::Key_Home, Qt::ControlModifier, 0},
        {Qt::Key_End, Qt::ControlModifier, bar->maximum()},
        {Qt::Key_PageUp, Qt::NoModifier, middle - page},
        {Qt::Key_PageDown, Qt::NoModifier, middle + page},
        {Qt::Key_Space, Qt::NoModifier, middle + page},
        {Qt::Key_Space, Qt::ShiftModifier, middle - page},
        {Qt::Key_Up, Qt::NoModifier, middle - 1},
        {Qt::Key_Down, Qt::NoModifier, middle + 1},
    };
    for (const auto& row : rows) {
        bar->setValue(middle);
        QTest::keyClick(&view, row.key, row.modifiers);
        EXPECT_EQ(bar->value(), row.value)
            << QKeySequence(row.key | row.modifiers).toString().toStdString();
    }
}

// A screen reader reads the text and the selection, and finds characters where they are drawn.
TEST_F(View, ScreenReadersReadTheTextAndTheSelection) {
    lines.Append(QStringLiteral("first"));
    lines.AppendLineEnd();
    lines.Append(QStringLiteral("second"));
    view.Flush();
    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(&view);
    ASSERT_NE(reader, nullptr);
    QAccessibleTextInterface* text = reader->textInterface();
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(reader->state().readOnly);
    EXPECT_EQ(reader->text(QAccessible::Value), "first\nsecond");
    EXPECT_EQ(text->characterCount(), 12);
    EXPECT_EQ(text->text(6, 12), "second");

    text->setSelection(0, 6, 9);
    EXPECT_EQ(view.SelectedText(), "sec");
    int start = -1, end = -1;
    text->selection(0, &start, &end);
    EXPECT_EQ(start, 6);
    EXPECT_EQ(end, 9);

    for (int offset : {0, 3, 6, 10}) {
        const QRect place = text->characterRect(offset);
        ASSERT_FALSE(place.isEmpty()) << offset;
        EXPECT_EQ(text->offsetAtPoint(place.center()), offset);
    }
}

// A double click selects the word under the mouse and is reported.
TEST_F(View, DoubleClickSelectsTheWordAndIsReported) {
    lines.Append(QStringLiteral("41 42 43"));
    view.Flush();
    int reports = 0;
    QObject::connect(&view, &RecvView::doubleClicked, [&] { ++reports; });
    const int cell = QFontMetrics(view.font()).horizontalAdvance(QStringLiteral("41 "));
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(cell + 8, 8));
    EXPECT_EQ(view.SelectedText(), "42");
    EXPECT_EQ(reports, 1);
}

// Glyphs copied from tiles look exactly as glyphs blended one by one: every character the
// text view can show, hex cells and a tab, with and without a selection, in another font and
// in other colours, while the tiles are still being built and once they all are, in both
// kinds of image a screen's window is drawn into.
TEST_F(View, CopiedGlyphsLookAsBlendedOnes) {
    view.setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    view.resize(520, 260);
    QString all;
    for (int b = 0; b < 256; ++b) {
        if (b != 13) {
            all += pv::ReceiveModel::TextCharFor(static_cast<uint8_t>(b));
        }
    }
    lines.Append(all + QStringLiteral("\tafter a tab"));
    lines.AppendLineEnd();
    lines.Append(QStringLiteral("0A FF 41 7E 00 ").repeated(20));
    lines.AppendLineEnd();
    lines.Append(QStringLiteral("Mixed WWW mmm ___ |||"));
    lines.AppendLineEnd();
    lines.Append(QString::fromUtf8("中文，ｶﾀ한글 ○\xF0\xA0\x80\x80\xF0\x9F\x98\x80"));
    view.Flush();

    const auto paint = [&](QImage::Format format) {
        QImage image(view.viewport()->size(), format);
        image.fill(Qt::black);
        view.viewport()->render(&image);
        return image;
    };
    for (int step = 0; step < 4; ++step) {
        if (step == 0) {
            const int selected = static_cast<int>(all.size()) + 20;
            view.SetSelection(selected, selected + 40);
        } else if (step == 1) {
            view.SetSelection(5, 5);
        } else if (step == 2) {
            QFont font = view.font();
            font.setPixelSize(QFontInfo(font).pixelSize() + 3);
            view.setFont(font);
        } else {
            QPalette palette = view.palette();
            palette.setColor(QPalette::Text, QColor(200, 30, 30));
            palette.setColor(QPalette::Base, QColor(250, 250, 200));
            view.setPalette(palette);
        }
        for (QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied}) {
            view.SetCopiesGlyphs(false);
            const QImage blended = paint(format);
            view.SetCopiesGlyphs(true);
            for (int n = 0; n < 150; ++n) {  // the first paints build tiles as they go
                ASSERT_EQ(paint(format), blended) << "step " << step << ", paint " << n;
            }
        }
    }
}

// In a terminal view Tab and Shift+Tab are typed, while Ctrl+Tab and Ctrl+Shift+Tab leave it
// for the next and the previous control. The view with the focus draws a frame, inside the
// blank around its text.
TEST(RecvViewFocus, CtrlTabLeavesTheViewWhileTabIsTyped) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* before = new QLineEdit(&window);
    auto* view = new RecvView(&window);
    auto* after = new QLineEdit(&window);
    for (QWidget* w : {static_cast<QWidget*>(before), static_cast<QWidget*>(view),
                       static_cast<QWidget*>(after)}) {
        layout->addWidget(w);
    }
    view->SetTerminalKeys(true);
    QString typed;
    QObject::connect(view, &RecvView::typed, [&](QChar ch) { typed += ch; });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    const auto corner = [view] {
        QImage image(view->viewport()->size(), QImage::Format_RGB32);
        view->viewport()->render(&image);
        return image.pixelColor(0, 0);
    };
    const QColor paper = corner();
    view->setFocus();
    PV_TRY_VERIFY(view->hasFocus());
    EXPECT_EQ(corner(), view->palette().color(QPalette::Active, QPalette::Highlight));
    EXPECT_NE(corner(), paper);

    QTest::keyClick(view, Qt::Key_Tab);
    QTest::keyClick(view, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(typed, "\t\t");
    EXPECT_TRUE(view->hasFocus());

    QTest::keyClick(view, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_TRUE(after->hasFocus());
    EXPECT_EQ(corner(), paper);
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(before->hasFocus());
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(before->hasFocus());
    EXPECT_EQ(typed, "\t\t");
}

// Each control byte the text view shows is a mark of its own, one character wide: mostly ink,
// not a speck, and unlike any other's, tab included.
TEST_F(View, ControlBytesAreDistinctMarks) {
    QString controls;
    for (int b = 0; b < 32; ++b) {
        if (b != 13) {
            controls += pv::ReceiveModel::TextCharFor(static_cast<uint8_t>(b));
        }
    }
    controls += pv::ReceiveModel::TextCharFor(127);
    ASSERT_EQ(controls.size(), 32);
    lines.Append(controls);
    view.Flush();

    QImage image(view.viewport()->size(), QImage::Format_RGB32);
    view.viewport()->render(&image);
    const QRgb paper = view.palette().color(QPalette::Active, QPalette::Base).rgb();
    QAccessibleTextInterface* text = QAccessible::queryAccessibleInterface(&view)->textInterface();
    std::vector<QImage> cells;
    for (int i = 0; i < controls.size(); ++i) {
        const QRect global = text->characterRect(i);
        const QRect cell(view.viewport()->mapFromGlobal(global.topLeft()), global.size());
        ASSERT_GT(cell.width(), 2) << i;
        const QImage pixels = image.copy(cell);
        int ink = 0;
        for (int yy = 0; yy < pixels.height(); ++yy) {
            for (int xx = 0; xx < pixels.width(); ++xx) {
                ink += pixels.pixel(xx, yy) != paper;
            }
        }
        EXPECT_GT(ink, pixels.width() * pixels.height() / 3) << "a speck at " << i;
        for (size_t other = 0; other < cells.size(); ++other) {
            EXPECT_NE(pixels, cells[other]) << i << " looks like " << other;
        }
        cells.push_back(pixels);
    }
}

// Wide characters take two columns of the view's font, whichever font has their glyph (others
// keep their glyph's width, as the byte rule's characters always have), and a character past
// U+FFFF is one character on screen; all of them are drawn.
TEST_F(View, WideCharactersTakeTwoColumns) {
    const QString text = QString::fromUtf8("A中ｶ\xF0\xA0\x80\x80Z");  // U+20000 in two halves
    lines.Append(text);
    view.Flush();
    QImage image(view.viewport()->size(), QImage::Format_RGB32);
    view.viewport()->render(&image);
    const QRgb paper = view.palette().color(QPalette::Active, QPalette::Base).rgb();
    QAccessibleTextInterface* access =
        QAccessible::queryAccessibleInterface(&view)->textInterface();
    const int column = access->characterRect(0).width();
    const struct {
        int pos;
        int columns;
    } cases[] = {{0, 1}, {1, 2}, {2, 0}, {3, 2}, {5, 1}};  // 0: its own font's width
    int left = access->characterRect(0).left();
    for (const auto& c : cases) {
        const QRect global = access->characterRect(c.pos);
        if (c.columns > 0) {
            EXPECT_NEAR(global.width(), c.columns * column, 1) << c.pos;
        }
        EXPECT_NEAR(global.left(), left, 1) << c.pos;
        left += global.width();
        const QRect cell(view.viewport()->mapFromGlobal(global.topLeft()), global.size());
        const QImage pixels = image.copy(cell);
        int ink = 0;
        for (int yy = 0; yy < pixels.height(); ++yy) {
            for (int xx = 0; xx < pixels.width(); ++xx) {
                ink += pixels.pixel(xx, yy) != paper;
            }
        }
        EXPECT_GT(ink, 4) << "nothing drawn at " << c.pos;
    }
}

}  // namespace
