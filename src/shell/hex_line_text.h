#pragma once

#include <QString>

#include "views/send_composer.h"

namespace pv {

// What the box says about a refused hex line: which character, where (counted in characters
// as the user sees them, from 1), and the rule. Empty for a line that was read.
QString HexLineFaultText(const QString& text, const HexLineResult& result, int language);

}  // namespace pv
