#include "recv_view.h"

#include "views/receive_model.h"
#include "views/typed_key.h"

#include <array>

#include <QElapsedTimer>
#include <QImage>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace pv {

namespace {
qint64 FrameClockMs() {
    static QElapsedTimer clock;
    if (!clock.isValid()) {
        clock.start();
    }
    return clock.elapsed();
}

// Repaints only when what it shows has changed: a catch-up moves the range and the value
// several times and often ends where it started, and painting the bar took about a quarter
// of what a catch-up painted.
class QuietScrollBar : public QScrollBar {
  public:
    using QScrollBar::QScrollBar;

  protected:
    void sliderChange(SliderChange) override {
        if (checkQueued_) {
            return;
        }
        checkQueued_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                checkQueued_ = false;
                if (State() != painted_) {
                    update();
                }
            },
            Qt::QueuedConnection);
    }
    void paintEvent(QPaintEvent* e) override {
        painted_ = State();
        QScrollBar::paintEvent(e);
    }

  private:
    std::array<int, 4> State() const { return {minimum(), maximum(), value(), pageStep()}; }
    bool checkQueued_ = false;
    std::array<int, 4> painted_{};
};
}  // namespace

RecvView::RecvView(QWidget* parent) : QPlainTextEdit(parent) {
    setVerticalScrollBar(new QuietScrollBar(Qt::Vertical, this));
    setReadOnly(true);
    setUndoRedoEnabled(false);  // an undo stack would grow with every received line
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setTabChangesFocus(true);
    // An opaque scroll bar repaints alone, not with the group box frame behind it.
    verticalScrollBar()->setAutoFillBackground(true);

    // Laying out and painting text costs milliseconds while data may arrive every millisecond:
    // the document catches up with the lines at most 25 times a second.
    flushTimer_.setSingleShot(true);
    flushTimer_.setTimerType(Qt::PreciseTimer);
    connect(&flushTimer_, &QTimer::timeout, this, &RecvView::Flush);
}

void RecvView::WarmUp() {
    // Draw every character the view can show, off screen: loading fallback fonts and rendering
    // glyphs the first time takes long enough to hold up the poll. Glyphs are cached for each
    // quarter pixel they may start at, so each one is drawn at all four: a first paint of random
    // bytes took 3 to 8 ms with only the whole-pixel ones cached, a later one under 1 ms.
    QString all;
    for (int b = 0; b < 256; ++b) {
        if (b != 13) {
            all += ReceiveModel::TextCharFor(static_cast<uint8_t>(b));
        }
    }
    all += QStringLiteral("0123456789ABCDEF ");
    QImage image(8, 8, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    painter.setFont(font());
    for (int quarter = 0; quarter < 4; ++quarter) {
        painter.drawText(QPointF(quarter / 4.0, 8), all);
    }
}

void RecvView::SetTerminalKeys(bool on) {
    terminalKeys_ = on;
    setTabChangesFocus(!on);
    // A read-only editor turns input methods off; a terminal view must take their text.
    setAttribute(Qt::WA_InputMethodEnabled, on);
}

void RecvView::Show(ViewLines* lines) {
    if (lines_) {
        lines_->SetChangeHook(nullptr);
    }
    lines_ = lines;
    if (lines_) {
        lines_->SetChangeHook([this](bool now) {
            if (now) {
                Flush();
            } else {
                ScheduleFlush();
            }
        });
        ScheduleFlush();
    }
}

void RecvView::ScheduleFlush() {
    if (!flushTimer_.isActive()) {
        flushTimer_.start(static_cast<int>(pacing_.DelayMs(FrameClockMs())));
    }
}

void RecvView::Flush() {
    flushTimer_.stop();
    if (!lines_ || !lines_->Pending()) {
        return;
    }
    const ViewLines::Commit commit = lines_->TakeCommit();
    QScrollBar* bar = verticalScrollBar();
    const bool follow = bar->value() >= bar->maximum();  // unless the user scrolled up to read

    // Positions come from the block table and each edit is its own edit block: moving a cursor
    // outside an edit block lays out the block it lands in, which is the costliest thing here.
    // Two edits rather than one also let the document report exactly what changed where.
    QTextDocument* doc = document();
    QTextCursor c(doc);
    const auto replace = [&c](int from, int to, const QString& text) {
        c.beginEditBlock();
        c.setPosition(from);
        c.setPosition(to, QTextCursor::KeepAnchor);
        c.insertText(text);
        c.endEditBlock();
    };
    // The new text goes in before the old lines go: each edit makes the view lay out the
    // blocks at its bottom, and after the insertion those are the ones that stay in sight.
    const int oldEnd = doc->characterCount() - 1;
    if (!commit.append.isEmpty()) {
        replace(oldEnd, oldEnd, commit.append);
    }
    if (commit.removeAll || commit.removeFirstBlocks > 0) {
        const int end =
            commit.removeAll ? oldEnd : doc->findBlockByNumber(commit.removeFirstBlocks).position();
        replace(0, end, QString());
    }

    if (follow) {
        bar->setValue(bar->maximum());
    }
}

bool RecvView::event(QEvent* e) {
    // Tab and Shift+Tab are typed characters in a terminal view, not focus moves.
    if (terminalKeys_ && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
            keyPressEvent(k);
            return true;
        }
    }
    return QPlainTextEdit::event(e);
}

void RecvView::keyPressEvent(QKeyEvent* e) {
    if (terminalKeys_) {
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
    QPlainTextEdit::keyPressEvent(e);
}

void RecvView::inputMethodEvent(QInputMethodEvent* e) {
    if (terminalKeys_) {
        for (QChar ch : e->commitString()) {
            emit typed(ch);
        }
        e->accept();
        return;
    }
    QPlainTextEdit::inputMethodEvent(e);
}

void RecvView::mouseDoubleClickEvent(QMouseEvent* e) {
    QPlainTextEdit::mouseDoubleClickEvent(e);
    emit doubleClicked();
}

}  // namespace pv
