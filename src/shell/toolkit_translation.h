#pragma once

namespace pv {

// Qt's own texts (the buttons of message boxes, the file dialog) in the window's language:
// Qt's translation for Simplified or Traditional Chinese replaces the one installed before,
// English removes it. False when the language's translation is not installed; those texts
// are then English.
bool UseToolkitTranslation(int languageIndex);

}  // namespace pv
