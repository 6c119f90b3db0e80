/*
 * Shows the lines of a ViewLines model as wrapped rows, drawn by a RecvPainter and scrolled by
 * whole rows. The model's change and wake hooks feed a single-shot timer paced by CatchUpPacing.
 * Flush takes the pending commit, applies it to the ShownLines, refits the scroll range and
 * repaints. Wrapping depends on the font and viewport width, so resizes, font changes and the mark
 * column all rewrap. Mouse, keys and the context menu edit the ShownLines selection, while in
 * terminal mode typed keys and committed input-method text leave through typed() instead.
 */
#include "recv_view.h"

#include "quiet_scroll_bar.h"
#include "recv_view_accessible.h"
#include "views/typed_key.h"

#include <algorithm>
#include <cmath>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

namespace pv {

namespace {

constexpr int kMargin = RecvPainter::kMargin;

// A function-local static, so every view reads the same clock, started on the first call, and the
// pacing compares times from one zero.
qint64 FrameClockMs() {
    static QElapsedTimer clock;
    if (!clock.isValid()) {
        clock.start();
    }
    return clock.elapsed();
}

}  // namespace

RecvView::RecvView(QWidget* parent) : QAbstractScrollArea(parent) {
    RecvViewAccessible::Install();
    // The area takes ownership of this bar, which repaints only when its look changes.
    setVerticalScrollBar(new QuietScrollBar(Qt::Vertical, this));
    // Always shown, so its appearance never narrows the viewport and forces a second wrap.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);  // the paint covers it all
    // An opaque scroll bar repaints alone, not with the group box frame behind it.
    verticalScrollBar()->setAutoFillBackground(true);
    // The font must be loaded before Rewrap, which measures glyph advances and the row height.
    painter_.SetFont(font());
    Rewrap();

    // Painting text costs up to a millisecond while data may arrive every millisecond: the
    // view catches up with the lines at most 25 times a second, and under a stream nobody
    // can read as it goes, 5 times a second.
    flushTimer_.setSingleShot(true);
    // Precise, so a catch-up lands on the millisecond phase that SetFramePhase chose.
    flushTimer_.setTimerType(Qt::PreciseTimer);
    connect(&flushTimer_, &QTimer::timeout, this, &RecvView::Flush);

    // While the mouse is held past an edge, the last drag point is replayed every 50 ms, scrolling
    // a step and extending the selection each time; the timer stops itself once selecting ends.
    dragScroll_.setInterval(50);
    connect(&dragScroll_, &QTimer::timeout, this, [this] {
        if (selecting_) {
            DragTo(dragPoint_);
        } else {
            dragScroll_.stop();
        }
    });
}

void RecvView::SetTerminalKeys(bool on) {
    terminalKeys_ = on;
    // A terminal view must take the text of input methods.
    setAttribute(Qt::WA_InputMethodEnabled, on);
}

void RecvView::Show(ViewLines* lines) {
    // The old model's hooks are cleared first, so it can no longer call into this view.
    if (lines_) {
        lines_->SetChangeHook(nullptr);
        lines_->SetWakeHook(nullptr);
    }
    lines_ = lines;
    if (lines_) {
        // A change flagged as urgent flushes at once; any other change waits for the next paced
        // frame.
        lines_->SetChangeHook([this](bool now) {
            if (now) {
                Flush();
            } else {
                ScheduleFlush();
            }
        });
        lines_->SetWakeHook([this](int64_t ms) { WakeIn(ms); });
        // New lines appear at the next frame rather than only after their first change.
        ScheduleFlush();
    }
}

void RecvView::SetMarkColumn(bool on) {
    // Unchanged state returns early, avoiding a full rewrap; a change moves TextLeft and so
    // narrows or widens RowWidth.
    if (on == painter_.HasMarkColumn()) {
        return;
    }
    painter_.SetMarkColumn(on);
    Rewrap();
    viewport()->update();
}

void RecvView::ScheduleFlush() {
    // A running timer is left alone, so many changes within one frame produce one catch-up at the
    // time already planned.
    if (!flushTimer_.isActive()) {
        flushTimer_.start(static_cast<int>(pacing_.DelayMs(FrameClockMs())));
    }
}

void RecvView::WakeIn(int64_t ms) {
    // Negative requests count as now. A running timer is restarted only when this delay is sooner,
    // so a later wake never postpones an earlier catch-up.
    const int64_t delay = pacing_.WakeDelayMs(FrameClockMs(), std::max<int64_t>(0, ms));
    if (!flushTimer_.isActive() || flushTimer_.remainingTime() > delay) {
        flushTimer_.start(static_cast<int>(delay));
    }
}

void RecvView::Flush() {
    // Stopped first, so a direct call is not followed by a redundant timer flush.
    flushTimer_.stop();
    if (!lines_) {
        return;
    }
    // Look runs even when nothing is pending; a value of zero or more asks for another look that
    // many milliseconds on.
    const int64_t again = lines_->Look();
    if (again >= 0) {
        WakeIn(again);
    }
    if (!lines_->Pending()) {
        return;
    }
    // Read before the commit grows the range, when the value would no longer equal the maximum.
    const bool follow = AtEnd();  // unless the user scrolled up to read
    const ViewLines::Commit commit = lines_->TakeCommit();
    // The newline count of the appended text tells the pacing how fast lines are arriving.
    pacing_.CaughtUp(FrameClockMs(), static_cast<int>(commit.append.count(QLatin1Char('\n'))));
    shown_.Apply(commit);
    UpdateScrollRange(follow);
    viewport()->update();
    if (QAccessible::isActive()) {
        QAccessibleEvent changed(this, QAccessible::TextUpdated);
        QAccessible::updateAccessibility(&changed);
    }
    emit caughtUp();
}

double RecvView::RowWidth() const {
    // At least 1, so a tiny viewport still wraps: a width of 6 with no mark column gives 6 - 4 - 4
    // = -2, so 1.
    return std::max(1, viewport()->width() - kMargin - painter_.TextLeft());
}

void RecvView::Rewrap() {
    const bool follow = AtEnd();
    GlyphCache& glyphs = painter_.Glyphs();
    shown_.SetLayout([&glyphs](char32_t ch) { return glyphs.GlyphFor(ch).advance; }, RowWidth());
    UpdateScrollRange(follow);
}

bool RecvView::AtEnd() const {
    // Also true when everything fits and the range is 0, so a short view keeps following.
    return verticalScrollBar()->value() >= verticalScrollBar()->maximum();
}

int RecvView::VisibleRows() const {
    // Whole rows below the top margin, at least 1: a height of 100 with 16-pixel rows gives 96 /
    // 16 = 6.
    return std::max(1, (viewport()->height() - kMargin) / painter_.Glyphs().RowHeight());
}

void RecvView::UpdateScrollRange(bool follow) {
    QScrollBar* bar = verticalScrollBar();
    const int visible = VisibleRows();
    // The largest value puts the last row at the bottom: 50 rows with 6 visible give a range of 0
    // to 44.
    bar->setRange(0, std::max(0, shown_.RowCount() - visible));
    bar->setPageStep(visible);
    if (follow) {
        bar->setValue(bar->maximum());
    }
}

void RecvView::paintEvent(QPaintEvent* e) {
    QPainter painter(viewport());
    const QPalette::ColorGroup group =
        !isEnabled() ? QPalette::Disabled
                     : (isActiveWindow() ? QPalette::Active : QPalette::Inactive);
    // One extra row, so a partly visible row at the bottom is drawn too.
    painter_.Paint(painter, e->region(), viewport()->rect(), palette(), group, shown_,
                   verticalScrollBar()->value(), VisibleRows() + 1);
    if (hasFocus()) {
        // Inside the blank around the text, so it covers none of it.
        const QRect r = viewport()->rect();
        const QColor frame = palette().color(group, QPalette::Highlight);
        constexpr int kFrame = 2;
        // A 2-pixel frame inside the 4-pixel margin.
        painter.fillRect(QRect(r.left(), r.top(), r.width(), kFrame), frame);
        painter.fillRect(QRect(r.left(), r.bottom() - kFrame + 1, r.width(), kFrame), frame);
        painter.fillRect(QRect(r.left(), r.top(), kFrame, r.height()), frame);
        painter.fillRect(QRect(r.right() - kFrame + 1, r.top(), kFrame, r.height()), frame);
    }
}

// The pixel deltas are ignored; rows are drawn from the scroll bar's value.
void RecvView::scrollContentsBy(int, int) {
    // Rows, not pixels: everything in sight is drawn again.
    viewport()->update();
}

void RecvView::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    Rewrap();
}

void RecvView::changeEvent(QEvent* e) {
    QAbstractScrollArea::changeEvent(e);
    if (e->type() == QEvent::FontChange) {
        painter_.SetFont(font());
        Rewrap();
        viewport()->update();
    }
}

void RecvView::SetSelection(int anchor, int position) {
    shown_.SetSelection(anchor, position);
    viewport()->update();
    // Assistive tools hear of the new selection and caret.
    if (QAccessible::isActive()) {
        QAccessibleTextSelectionEvent selected(this, SelectionStart(), SelectionEnd());
        selected.setCursorPosition(CursorPosition());
        QAccessible::updateAccessibility(&selected);
    }
}

void RecvView::copy() const {
    // An empty selection leaves the clipboard as it was.
    if (shown_.HasSelection()) {
        QGuiApplication::clipboard()->setText(SelectedText());
    }
}

void RecvView::selectAll() {
    SetSelection(0, TextLength());
}

int RecvView::PositionAt(QPoint p) const {
    const int rowHeight = painter_.Glyphs().RowHeight();
    // Floor rather than truncation, so a point just above the text maps to the row above: y = 1
    // with 16-pixel rows gives floor(-3 / 16) = -1, which is what lets a drag upward reach the
    // previous row.
    const int row = verticalScrollBar()->value() +
                    static_cast<int>(std::floor(double(p.y() - kMargin) / rowHeight));
    return shown_.PositionAt(row, p.x() - painter_.TextLeft());
}

QRect RecvView::CharacterRect(int pos) const {
    const int rowHeight = painter_.Glyphs().RowHeight();
    const ShownLines::Spot spot = shown_.SpotOf(pos);
    const int top = kMargin + (spot.row - verticalScrollBar()->value()) * rowHeight;
    if (top < 0 || top >= viewport()->height()) {
        return QRect();
    }
    // At least one pixel wide, so a position with no advance still gets a rect.
    return QRectF(painter_.TextLeft() + spot.x, top, std::max(1.0, spot.width), rowHeight).toRect();
}

void RecvView::ScrollTo(int pos) {
    const int row = shown_.SpotOf(pos).row;
    QScrollBar* bar = verticalScrollBar();
    // The smallest scroll that brings the row into sight: to the top row when it lies above, to
    // the bottom row when it lies below.
    if (row < bar->value()) {
        bar->setValue(row);
    } else if (row >= bar->value() + VisibleRows()) {
        bar->setValue(row - VisibleRows() + 1);
    }
}

void RecvView::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(e);
        return;
    }
    const int pos = PositionAt(e->position().toPoint());
    // Shift-click extends from the existing anchor; a plain click collapses to a caret there.
    if (e->modifiers() & Qt::ShiftModifier) {
        SetSelection(shown_.Anchor(), pos);
    } else {
        SetSelection(pos, pos);
    }
    selecting_ = true;
}

void RecvView::mouseMoveEvent(QMouseEvent* e) {
    // Only a drag that began with a left press in the view counts.
    if (!selecting_ || !(e->buttons() & Qt::LeftButton)) {
        return;
    }
    const QPoint p = e->position().toPoint();
    DragTo(p);
    // Held past an edge, the view goes on scrolling, as a text editor's does.
    if (p.y() < 0 || p.y() > viewport()->height()) {
        if (!dragScroll_.isActive()) {
            dragScroll_.start();
        }
    } else {
        dragScroll_.stop();
    }
}

void RecvView::DragTo(QPoint p) {
    dragPoint_ = p;
    // Dragging past an edge scrolls, so a selection can reach lines out of sight.
    QScrollBar* bar = verticalScrollBar();
    // The scroll happens before PositionAt, so the point maps against the new top row.
    if (p.y() < 0) {
        bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    } else if (p.y() > viewport()->height()) {
        bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    }
    SetSelection(shown_.Anchor(), PositionAt(p));
}

void RecvView::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && selecting_) {
        selecting_ = false;
        dragScroll_.stop();
        QClipboard* clipboard = QGuiApplication::clipboard();
        // Where the system has a selection clipboard, the finished selection is put there as well.
        if (clipboard->supportsSelection() && shown_.HasSelection()) {
            clipboard->setText(SelectedText(), QClipboard::Selection);
        }
        return;
    }
    QAbstractScrollArea::mouseReleaseEvent(e);
}

void RecvView::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) {
        const auto [from, to] = shown_.WordAt(PositionAt(e->position().toPoint()));
        SetSelection(from, to);
    }
    // Emitted for any button, though only the left one selects a word.
    emit doubleClicked();
}

void RecvView::contextMenuEvent(QContextMenuEvent* e) {
    // A read-only text editor's menu, in the words of the toolkit's own translations.
    QMenu menu(this);
    // The toolkit's own context and source text pick up its existing translations.
    QAction* copyAction =
        menu.addAction(QCoreApplication::translate("QWidgetTextControl", "&Copy"));
    copyAction->setShortcut(QKeySequence::Copy);
    copyAction->setEnabled(shown_.HasSelection());
    connect(copyAction, &QAction::triggered, this, &RecvView::copy);
    menu.addSeparator();
    QAction* allAction =
        menu.addAction(QCoreApplication::translate("QWidgetTextControl", "Select All"));
    allAction->setShortcut(QKeySequence::SelectAll);
    allAction->setEnabled(TextLength() > 0);
    connect(allAction, &QAction::triggered, this, &RecvView::selectAll);
    menu.exec(e->globalPos());
}

bool RecvView::event(QEvent* e) {
    if (e->type() == QEvent::ShortcutOverride && terminalKeys_) {
        // A key that types something goes to the device before any window shortcut (such as
        // Ctrl+Shift+N); copy and select all stay the view's own.
        auto* k = static_cast<QKeyEvent*>(e);
        // Accepting the override stops window shortcuts and delivers the key as a plain KeyPress.
        if (!TypedChars(k->key(), k->modifiers(), k->text()).isEmpty() &&
            !k->matches(QKeySequence::Copy) && !k->matches(QKeySequence::SelectAll)) {
            e->accept();
            return true;
        }
    }
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        // Handled here because the base event turns Tab into a focus move before keyPressEvent
        // sees it.
        if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
            if (k->modifiers() & Qt::ControlModifier) {
                // The way out of a view that takes Tab, as of a text area that does.
                focusNextPrevChild(k->key() == Qt::Key_Tab &&
                                   !(k->modifiers() & Qt::ShiftModifier));
                return true;
            }
            // Tab and Shift+Tab are typed characters in a terminal view, not focus moves.
            if (terminalKeys_) {
                keyPressEvent(k);
                return true;
            }
        }
    }
    return QAbstractScrollArea::event(e);
}

void RecvView::focusInEvent(QFocusEvent* e) {
    QAbstractScrollArea::focusInEvent(e);
    viewport()->update();  // the focus frame
}

void RecvView::focusOutEvent(QFocusEvent* e) {
    QAbstractScrollArea::focusOutEvent(e);
    viewport()->update();
}

void RecvView::keyPressEvent(QKeyEvent* e) {
    if (terminalKeys_) {
        // One signal per UTF-16 unit, so a character past U+FFFF goes out as its two halves.
        const QString chars = TypedChars(e->key(), e->modifiers(), e->text());
        for (QChar ch : chars) {
            emit typed(ch);
        }
        // After the byte has gone out the view still copies and selects all, as a read-only
        // view does; any other typed key stops here, or Space would page the view down.
        if (!chars.isEmpty() && !e->matches(QKeySequence::Copy) &&
            !e->matches(QKeySequence::SelectAll)) {
            e->accept();
            return;
        }
    }
    QScrollBar* bar = verticalScrollBar();
    if (e->matches(QKeySequence::Copy)) {
        copy();
    } else if (e->matches(QKeySequence::SelectAll)) {
        selectAll();
    } else if (e->matches(QKeySequence::MoveToStartOfDocument) ||
               (e->key() == Qt::Key_Home && e->modifiers() == Qt::NoModifier)) {
        bar->triggerAction(QAbstractSlider::SliderToMinimum);
    } else if (e->matches(QKeySequence::MoveToEndOfDocument) ||
               (e->key() == Qt::Key_End && e->modifiers() == Qt::NoModifier)) {
        bar->triggerAction(QAbstractSlider::SliderToMaximum);
    } else if (e->key() == Qt::Key_Space && !(e->modifiers() & ~Qt::ShiftModifier)) {
        // Space pages a read-only view, as a browser does.
        bar->triggerAction((e->modifiers() & Qt::ShiftModifier)
                               ? QAbstractSlider::SliderPageStepSub
                               : QAbstractSlider::SliderPageStepAdd);
    } else {
        QAbstractScrollArea::keyPressEvent(e);
        return;
    }
    e->accept();
}

void RecvView::inputMethodEvent(QInputMethodEvent* e) {
    if (terminalKeys_) {
        // Only committed text is sent; preedit text is never shown or sent.
        for (QChar ch : e->commitString()) {
            emit typed(ch);
        }
        e->accept();
        return;
    }
    QAbstractScrollArea::inputMethodEvent(e);
}

QVariant RecvView::inputMethodQuery(Qt::InputMethodQuery query) const {
    switch (query) {
        case Qt::ImEnabled:
            // Input methods are taken only in terminal mode, matching the attribute
            // SetTerminalKeys sets.
            return terminalKeys_;
        case Qt::ImCursorRectangle:
            // Where the next received character would appear: the bottom left of the view.
            return QRect(kMargin, viewport()->height() - painter_.Glyphs().RowHeight(), 1,
                         painter_.Glyphs().RowHeight());
        default:
            return QAbstractScrollArea::inputMethodQuery(query);
    }
}

}  // namespace pv
