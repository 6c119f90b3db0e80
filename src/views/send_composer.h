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

// XOR of the first `count` bytes; 0 when count <= 0.
uint8_t CalcBCC(const uint8_t* bytes, int count);
// Upper-case hex digits of `value`, high digit first, as two ASCII characters.
void ByteToHex(uint8_t value, char out[2]);
// SOH, text, BCC (two ASCII hex digits), CR, as the options choose. Any length.
QByteArray BuildSendFrame(const QByteArray& text, const SendOptions& options);
// Three-character cells from the first character; a cell that is not two hex digits gives 0x20.
QByteArray ParseHexLine(const QString& line);

}  // namespace pv
