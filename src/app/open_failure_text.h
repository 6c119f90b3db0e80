#pragma once

#include <QString>

#include "links/open_failure.h"

namespace pv {

// The reason an open failed, and a hint where one helps, in the language `languageIndex`,
// one per line; empty when there is nothing to say (kind None).
QString OpenFailureText(const OpenFailure& failure, int languageIndex);
// Which part of a line settings text is wrong, then the form expected, one per line; empty
// for a text that is read (part None).
QString LineSettingsFaultText(const LineSettingsFault& fault, int languageIndex);

}  // namespace pv
