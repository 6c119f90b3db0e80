/*
 * Gives a receive view a Qt accessibility interface that reports it as read-only, multi-line,
 * selectable text and answers text, selection, cursor and geometry queries by forwarding them to
 * the view. Install registers a factory with Qt once, and Qt then asks that factory for an
 * interface whenever it meets a RecvView. interface_cast hands out this same object as the text
 * interface, so both the widget and text roles share one instance. All offsets passed in and out
 * are the view's own character positions.
 */
#include "recv_view_accessible.h"

#include "recv_view.h"

namespace pv {

namespace {

QAccessibleInterface* Factory(const QString& key, QObject* object) {
    // A matching key means the object is a RecvView, which makes the static_cast valid. Any other
    // key returns null, so Qt falls back to its other factories.
    if (key == QLatin1String(RecvView::staticMetaObject.className())) {
        return new RecvViewAccessible(static_cast<RecvView*>(object));
    }
    return nullptr;
}

}  // namespace

RecvViewAccessible::RecvViewAccessible(RecvView* view)
    : QAccessibleWidget(view, QAccessible::EditableText) {}

void RecvViewAccessible::Install() {
    // The function-local static is initialised by the lambda only on the first call, so
    // installFactory runs once however often Install is called. C++ makes that first
    // initialisation thread-safe.
    static const bool installed = [] {
        QAccessible::installFactory(&Factory);
        return true;
    }();
    Q_UNUSED(installed);
}

RecvView* RecvViewAccessible::View() const {
    return static_cast<RecvView*>(widget());
}

void* RecvViewAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TextInterface) {
        return static_cast<QAccessibleTextInterface*>(this);
    }
    return QAccessibleWidget::interface_cast(type);
}

// Starts from the widget's own state and adds the three text flags, so focus and visibility still
// come from the widget.
QAccessible::State RecvViewAccessible::state() const {
    QAccessible::State s = QAccessibleWidget::state();
    s.readOnly = true;
    s.multiLine = true;
    s.selectableText = true;
    return s;
}

QString RecvViewAccessible::text(QAccessible::Text t) const {
    return t == QAccessible::Value ? View()->toPlainText() : QAccessibleWidget::text(t);
}

void RecvViewAccessible::selection(int index, int* start, int* end) const {
    // At most one selection exists, and only at index 0. Any other index, or an empty selection,
    // reports 0 to 0.
    const bool any = index == 0 && selectionCount() == 1;
    *start = any ? View()->SelectionStart() : 0;
    *end = any ? View()->SelectionEnd() : 0;
}

int RecvViewAccessible::selectionCount() const {
    // A caret with nothing selected has equal ends and counts as no selection.
    return View()->SelectionEnd() > View()->SelectionStart() ? 1 : 0;
}

void RecvViewAccessible::addSelection(int start, int end) {
    View()->SetSelection(start, end);
}

void RecvViewAccessible::removeSelection(int) {
    // The index is ignored because there is only ever one selection. It collapses to an empty
    // range at the cursor.
    View()->SetSelection(View()->CursorPosition(), View()->CursorPosition());
}

void RecvViewAccessible::setSelection(int, int start, int end) {
    View()->SetSelection(start, end);
}

int RecvViewAccessible::cursorPosition() const {
    return View()->CursorPosition();
}

void RecvViewAccessible::setCursorPosition(int position) {
    // Moving the cursor is done as an empty selection at that position.
    View()->SetSelection(position, position);
}

QString RecvViewAccessible::text(int start, int end) const {
    // mid takes a length, so text(2, 5) returns the three characters at offsets 2 to 4.
    return View()->toPlainText().mid(start, end - start);
}

int RecvViewAccessible::characterCount() const {
    return View()->TextLength();
}

QRect RecvViewAccessible::characterRect(int offset) const {
    const QRect r = View()->CharacterRect(offset);
    // CharacterRect is in viewport coordinates; accessibility clients expect screen coordinates.
    // An empty rect passes through unmapped.
    return r.isEmpty() ? r : QRect(View()->viewport()->mapToGlobal(r.topLeft()), r.size());
}

int RecvViewAccessible::offsetAtPoint(const QPoint& point) const {
    const QPoint p = View()->viewport()->mapFromGlobal(point);
    // Points outside the visible viewport give -1 rather than the nearest position.
    return View()->viewport()->rect().contains(p) ? View()->PositionAt(p) : -1;
}

void RecvViewAccessible::scrollToSubstring(int start, int) {
    // Only the start offset is used.
    View()->ScrollTo(start);
}

QString RecvViewAccessible::attributes(int, int* start, int* end) const {
    *start = 0;
    *end = characterCount();
    // No attributes are reported, and the whole text is given as one run from 0 to
    // characterCount().
    return QString();
}

}  // namespace pv
