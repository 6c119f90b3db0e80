#pragma once

namespace pv {

// How many columns of a fixed-pitch view a character takes: 2 for East Asian wide and
// fullwidth characters (CJK ideographs, kana, hangul, fullwidth forms, wide emoji), 1 for all
// others, East Asian ambiguous ones included.
int CharColumns(char32_t ch);

}  // namespace pv
