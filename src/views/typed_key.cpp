#include "typed_key.h"

namespace pv {

QString TypedChars(int key, Qt::KeyboardModifiers modifiers, const QString& text) {
    if (modifiers & Qt::AltModifier) {
        return {};  // a command key (menus, the desktop), never a character
    }
    if (key == Qt::Key_Delete) {
        return {};
    }
    if (key == Qt::Key_Backtab) {
        return QStringLiteral("\t");  // Shift+Tab is still a Tab to the device
    }
    return text;
}

}  // namespace pv
