#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace pv {

// The hex form of one byte as "%02X " gives it: two upper-case digits and a blank, as three
// UTF-16 units (not terminated).
const char16_t* HexCell(uint8_t byte);
// "%02X " per byte.
QString FormatHexLine(const QByteArray& bytes);
// The value of an ASCII hex digit (either case), or -1. A wider character never counts, even
// if it looks like a digit.
int HexDigitValue(char32_t c);

}  // namespace pv
