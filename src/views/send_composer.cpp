#include "send_composer.h"

namespace pv {

namespace {

constexpr uint8_t kDefaultSoh = 0x01;
constexpr char kEndOfFrame = 0x0D;
constexpr uint8_t kUnparsedCell = 0x20;

// Value of an ASCII hex digit, or -1. Wider characters never count, even if they look like digits.
int HexDigitValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') {
        return u - u'0';
    }
    if (u >= u'A' && u <= u'F') {
        return u - u'A' + 10;
    }
    if (u >= u'a' && u <= u'f') {
        return u - u'a' + 10;
    }
    return -1;
}

// The SOH field takes one or two hex digits and nothing else; anything else falls back to 01.
uint8_t SohValue(const QString& text) {
    const int n = text.size();
    if (n < 1 || n > 2) {
        return kDefaultSoh;
    }
    int value = 0;
    for (int i = 0; i < n; ++i) {
        const int d = HexDigitValue(text.at(i));
        if (d < 0) {
            return kDefaultSoh;
        }
        value = value * 16 + d;
    }
    return static_cast<uint8_t>(value);
}

}  // namespace

uint8_t CalcBCC(const uint8_t* bytes, int count) {
    uint8_t bcc = 0;
    for (int i = 0; i < count; ++i) {
        bcc ^= bytes[i];
    }
    return bcc;
}

void ByteToHex(uint8_t value, char out[2]) {
    const char16_t* cell = HexCell(value);
    out[0] = static_cast<char>(cell[0]);
    out[1] = static_cast<char>(cell[1]);
}

QByteArray BuildSendFrame(const QByteArray& text, const SendOptions& options) {
    QByteArray frame;
    frame.reserve(text.size() + 4);
    if (options.soh) {
        frame.append(static_cast<char>(SohValue(options.sohText)));
    }
    frame.append(text);
    if (options.bcc) {
        char digits[2];
        ByteToHex(CalcBCC(reinterpret_cast<const uint8_t*>(frame.constData()),
                          static_cast<int>(frame.size())),
                  digits);
        frame.append(digits, 2);
    }
    if (options.eof) {
        frame.append(kEndOfFrame);
    }
    return frame;
}

QByteArray ParseHexLine(const QString& line) {
    // Cells start at every third character: "41 42 0D" and "41-42" read alike, and a stray
    // character in the separator slot is ignored rather than shifting the rest of the line.
    const qsizetype length = line.size();
    QByteArray bytes;
    bytes.reserve((length + 1) / 3);
    for (qsizetype i = 0; i + 1 < length; i += 3) {
        const int high = HexDigitValue(line.at(i));
        const int low = HexDigitValue(line.at(i + 1));
        if (high < 0 || low < 0) {
            bytes.append(static_cast<char>(kUnparsedCell));
        } else {
            bytes.append(static_cast<char>(high * 16 + low));
        }
    }
    return bytes;
}

}  // namespace pv
