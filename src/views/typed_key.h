#pragma once

#include <QString>
#include <Qt>

namespace pv {

// The characters a key press types into the terminal view, each of which goes out as one
// byte; empty for a key that types none. `text` is what the platform attached to the press:
// on X11 that is U+007F for Delete and the bare letter for Alt+letter, neither of which is a
// typed character.
QString TypedChars(int key, Qt::KeyboardModifiers modifiers, const QString& text);

}  // namespace pv
