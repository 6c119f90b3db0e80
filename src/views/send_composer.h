#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

#include "hex_text.h"

namespace pv {

struct SendOptions {
    bool soh = false;
    QString sohText = QStringLiteral("01");
    bool bcc = false;
    bool eof = true;
};

// The SOH field's byte: one or two hex digits and nothing else; anything else falls back to 01.
uint8_t SohValue(const QString& text);
// XOR of the first `count` bytes; 0 when count <= 0.
uint8_t CalcBCC(const uint8_t* bytes, int count);
// Upper-case hex digits of `value`, high digit first, as two ASCII characters.
void ByteToHex(uint8_t value, char out[2]);
// SOH, text, BCC (two ASCII hex digits), CR, as the options choose. Any length.
QByteArray BuildSendFrame(const QByteArray& text, const SendOptions& options);
// A typed hex line read as bytes, or where it goes wrong. A refused line yields no bytes.
struct HexLineResult {
    bool ok = true;
    QByteArray bytes;
    int errorIndex = -1;  // 0-based index into the text of the offending character
};

// Pairs of hex digits (either case); between two pairs nothing, or any run of blanks, commas,
// hyphens or colons; blanks before the first pair and after the last are ignored. Anything
// else refuses the whole line. A digit with no partner is the offending character when a
// separator or the end follows it; otherwise the character after it is.
HexLineResult ParseHexLine(const QString& text);

}  // namespace pv
