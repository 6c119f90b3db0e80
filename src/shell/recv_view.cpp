#include "recv_view.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace pv {

RecvView::RecvView(QWidget* parent) : QPlainTextEdit(parent) {
    setReadOnly(true);
    setUndoRedoEnabled(false);  // an undo stack would grow with every received line
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setTabChangesFocus(true);
    end_ = QTextCursor(document());

    // Data may arrive every millisecond, but a repaint costs about 2 ms: the content changes at
    // once and the view is repainted at most once per screen frame.
    releasePaint_.setSingleShot(true);
    releasePaint_.setTimerType(Qt::PreciseTimer);
    connect(&releasePaint_, &QTimer::timeout, this, [this] { setUpdatesEnabled(true); });
}

namespace {
constexpr qint64 kFrameMs = 16;
}

void RecvView::HoldPaint() {
    if (!updatesEnabled())
        return;  // a repaint is already due
    setUpdatesEnabled(false);
    qint64 since = sincePaint_.isValid() ? sincePaint_.elapsed() : kFrameMs;
    releasePaint_.start(static_cast<int>(since >= kFrameMs ? 0 : kFrameMs - since));
}

void RecvView::paintEvent(QPaintEvent* e) {
    sincePaint_.start();
    QPlainTextEdit::paintEvent(e);
}

void RecvView::SetTerminalKeys(bool on) {
    terminalKeys_ = on;
    setTabChangesFocus(!on);
    // A read-only editor turns input methods off; a terminal view must take their text.
    setAttribute(Qt::WA_InputMethodEnabled, on);
}

int RecvView::LineCount() const {
    const QTextDocument* doc = document();
    int blocks = doc->blockCount();
    if (doc->lastBlock().length() <= 1)
        --blocks;  // an empty last block is not a line
    return blocks;
}

void RecvView::DeleteFirstLine() {
    HoldPaint();
    QTextCursor c(document());
    c.movePosition(QTextCursor::Start);
    if (!c.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor)) {
        c.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    }
    c.removeSelectedText();
}

bool RecvView::AtEnd() const {
    const QScrollBar* bar = verticalScrollBar();
    return bar->value() >= bar->maximum();
}

void RecvView::ScrollToEndIfFollowing(bool wasAtEnd) {
    if (wasAtEnd)
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void RecvView::AppendChars(const QString& chars) {
    bool follow = AtEnd();
    QTextCursor c(document());
    c.movePosition(QTextCursor::End);
    c.insertText(chars);
    ScrollToEndIfFollowing(follow);
}

void RecvView::AppendLineEnd() {
    bool follow = AtEnd();
    QTextCursor c(document());
    c.movePosition(QTextCursor::End);
    c.insertBlock();
    ScrollToEndIfFollowing(follow);
}

void RecvView::ClearView() {
    clear();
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
        QString text = e->text();
        if (e->key() == Qt::Key_Backtab)
            text = QStringLiteral("\t");
        if (!text.isEmpty()) {
            for (QChar ch : text)
                emit typed(ch);
            e->accept();
            return;
        }
    }
    QPlainTextEdit::keyPressEvent(e);
}

void RecvView::inputMethodEvent(QInputMethodEvent* e) {
    if (terminalKeys_) {
        for (QChar ch : e->commitString())
            emit typed(ch);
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
