#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>
#include <Qt>

#include "views/view_options.h"

namespace pv {

// The characters a key press types into the terminal view, each of which goes out as one
// byte; empty for a key that types none. `text` is what the platform attached to the press:
// on X11 that is U+007F for Delete and the bare letter for Alt+letter, neither of which is a
// typed character.
QString TypedChars(int key, Qt::KeyboardModifiers modifiers, const QString& text);

// The bytes each character typed into the text view sends. CR (Enter) sends `enter`, the Send
// menu's choice. With one character per byte each character is its low byte; with an encoding
// it is its bytes in that encoding, and a character past U+FFFF, which comes as two halves,
// goes out once its second half came.
class TypedKeyEncoder {
  public:
    QByteArray Bytes(QChar key, TextEncoding encoding, const QByteArray& enter);

  private:
    QChar high_;  // the first half of a character, waiting for its second
};

}  // namespace pv
