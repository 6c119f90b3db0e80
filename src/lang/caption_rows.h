#pragma once

// The rows of the caption table, filled by the part of the window they belong to. Private to
// the caption table.
#include "captions.h"

namespace pv::caption_rows {

inline LanguageText Texts(const char16_t* en, const char16_t* gb, const char16_t* big5) {
    return {QString::fromUtf16(en), QString::fromUtf16(gb), QString::fromUtf16(big5)};
}

// Opening a link: why it failed and what to do, a device server's settings, the network modes.
void AddLinkTexts(LanguageTextTable& t);
// The Send menu's tools: repeat, file sending, the command list, hex lines and their checks.
void AddSendTexts(LanguageTextTable& t);

}  // namespace pv::caption_rows
