/*
 * An editable port list that signals before its popup opens, so the items can be refilled first.
 * It replaces its items without disturbing what the user is typing. Each item holds a port name
 * and, when it has one, a tooltip. PortsAre compares both, so an unchanged list is left alone.
 */
#include "port_combo.h"

#include <QLineEdit>
#include <QSignalBlocker>

#include <algorithm>

namespace pv {

void PortCombo::showPopup() {
    // Emitted before the list opens so a handler can refresh the items first.
    emit popupAboutToShow();
    QComboBox::showPopup();
}

void PortCombo::SetPorts(const QList<PortEntry>& ports) {
    clear();
    for (const PortEntry& port : ports) {
        addItem(port.name);
        const QString tip = PortToolTip(port);
        if (!tip.isEmpty()) {
            setItemData(count() - 1, tip, Qt::ToolTipRole);
        }
    }
}

bool PortCombo::PortsAre(const QList<PortEntry>& ports) const {
    if (count() != ports.size()) {
        return false;
    }
    for (int i = 0; i < count(); ++i) {
        if (itemText(i) != ports[i].name ||
            itemData(i, Qt::ToolTipRole).toString() != PortToolTip(ports[i])) {
            return false;
        }
    }
    return true;
}

void PortCombo::RefreshPorts(const QList<PortEntry>& ports) {
    if (PortsAre(ports)) {
        return;
    }
    // Replacing the items moves the current index, which rewrites the field: put back what
    // the user had there.
    QLineEdit* edit = lineEdit();
    const QString text = edit->text();
    const int cursor = edit->cursorPosition();
    const int selectionStart = edit->selectionStart();
    const int selectionLength = edit->selectionLength();
    // Blocks the combo's signals while the items are swapped and the text restored, so listeners
    // see none of the passing index or text changes.
    const QSignalBlocker quiet(this);
    SetPorts(ports);
    // Selects the typed port if it is still listed, and the first item otherwise. setEditText then
    // restores the typed text even when it matches nothing.
    setCurrentIndex(std::max(0, findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive)));
    setEditText(text);
    // selectionStart is -1 when nothing is selected; then only the cursor is put back.
    if (selectionStart >= 0) {
        edit->setSelection(selectionStart, selectionLength);
    } else {
        edit->setCursorPosition(cursor);
    }
}

}  // namespace pv
