/*
 * Turns typed input into bytes to send. BuildSendFrame puts together an optional start byte read
 * from a hex field, the text, an optional two-digit BCC and an optional CR. ParseHexLine reads a
 * line of hex pairs and, when it refuses the line, gives the index of the character at fault.
 * SohValue, CalcBCC and ByteToHex are the steps BuildSendFrame calls, in that order.
 */
#include "send_composer.h"

namespace pv {

namespace {

constexpr uint8_t kDefaultSoh = 0x01;
constexpr char kEndOfFrame = 0x0D;

bool IsBlank(QChar c) {
    return c == u' ' || c == u'\t';
}

bool IsSeparator(QChar c) {
    return IsBlank(c) || c == u',' || c == u'-' || c == u':';
}

}  // namespace

// "1B" gives 0x1B. An empty field, three characters or any non-hex digit gives 0x01 instead.
uint8_t SohValue(const QString& text) {
    const int n = text.size();
    if (n < 1 || n > 2) {
        return kDefaultSoh;
    }
    int value = 0;
    for (int i = 0; i < n; ++i) {
        const int d = HexDigitValue(text.at(i).unicode());
        if (d < 0) {
            return kDefaultSoh;
        }
        value = value * 16 + d;
    }
    return static_cast<uint8_t>(value);
}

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
    // Four is the most the options can add: the start byte, two BCC digits and the CR.
    frame.reserve(text.size() + 4);
    if (options.soh) {
        frame.append(static_cast<char>(SohValue(options.sohText)));
    }
    frame.append(text);
    if (options.bcc) {
        char digits[2];
        // The BCC is taken over the frame as it stands, so it covers the start byte as well as the
        // text, but not the CR. For example, start byte 01 and text "A" (0x41) give 0x01 ^ 0x41 =
        // 0x40, which is appended as "40".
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

HexLineResult ParseHexLine(const QString& text) {
    const auto refuse = [](qsizetype at) {
        HexLineResult result;
        result.ok = false;
        result.errorIndex = static_cast<int>(at);
        return result;
    };
    const qsizetype length = text.size();
    HexLineResult result;
    result.bytes.reserve(length / 2);
    qsizetype i = 0;
    while (i < length && IsBlank(text.at(i))) {
        ++i;
    }
    while (i < length) {
        const int high = HexDigitValue(text.at(i).unicode());
        if (high < 0) {
            return refuse(i);
        }
        // "A" alone and "A,1B" are both refused at 0. "AG" gets past this check and is then
        // refused at 1.
        if (i + 1 == length || IsSeparator(text.at(i + 1))) {
            return refuse(i);  // a digit on its own
        }
        const int low = HexDigitValue(text.at(i + 1).unicode());
        if (low < 0) {
            return refuse(i + 1);
        }
        result.bytes.append(static_cast<char>(high * 16 + low));
        i += 2;
        // Separators count only between two pairs: the run after the last pair may be blanks.
        qsizetype firstMark = -1;
        while (i < length && IsSeparator(text.at(i))) {
            if (firstMark < 0 && !IsBlank(text.at(i))) {
                firstMark = i;
            }
            ++i;
        }
        // "12," is refused at 2, but "12  " is accepted because a run of only blanks does not
        // count.
        if (i == length && firstMark >= 0) {
            return refuse(firstMark);
        }
    }
    return result;
}

}  // namespace pv
