#pragma once

#include <QString>

#include "lang/captions.h"
#include "views/send_composer.h"

class QLineEdit;
class QWidget;

namespace pv {

// What the box says about a refused hex line: which character, where (counted in characters
// as the user sees them, from 1), and the rule. Empty for a line that was read.
QString HexLineFaultText(const QString& text, const HexLineResult& result, int language);

// Refuses a line as Send(HEX) does: a box with `message` and the fault text, and once it is
// closed, the offending character selected in `field` (when there is one), ready to be typed
// over.
void RefuseHexLine(QWidget* parent, const LanguageText& message, const QString& text,
                   const HexLineResult& result, int language, QLineEdit* field = nullptr);

}  // namespace pv
