#include "typed_key.h"

#include "views/text_encoder.h"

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

QByteArray TypedKeyEncoder::Bytes(QChar key, TextEncoding encoding, const QByteArray& enter) {
    if (key == QLatin1Char('\r')) {
        return enter;
    }
    if (encoding == TextEncoding::Bytes) {
        return QByteArray(1, static_cast<char>(key.unicode() & 0xFF));
    }
    if (key.isHighSurrogate()) {
        high_ = key;
        return {};
    }
    QString typed(key);
    if (key.isLowSurrogate() && !high_.isNull()) {
        typed.prepend(high_);
    }
    high_ = QChar();
    return EncodeText(typed, encoding);
}

}  // namespace pv
