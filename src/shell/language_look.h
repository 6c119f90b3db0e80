#pragma once

class QWidget;

namespace pv {

// Gives `target` the font and text colour of language `language`: the window, its menus and
// the windows beside it take the same look.
void ApplyLanguageFont(QWidget* target, int language);

}  // namespace pv
