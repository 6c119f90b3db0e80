/*
 * Turns a string into the bytes of one encoding: Bytes uses the system's 8-bit conversion, Utf8
 * uses Qt's UTF-8, and GB18030 and Big5 go through iconv one code point at a time. Because each
 * code point is converted on its own, a character the target lacks becomes a single '?' and the
 * rest of the text still converts.
 */
#include "text_encoder.h"

#include <QList>

#include <iconv.h>

namespace pv {

QByteArray EncodeText(const QString& text, TextEncoding encoding) {
    switch (encoding) {
        case TextEncoding::Bytes:
            return text.toLocal8Bit();
        case TextEncoding::Utf8:
            return text.toUtf8();
        case TextEncoding::Gb18030:
        case TextEncoding::Big5:
            break;
    }
    const iconv_t cd =
        iconv_open(encoding == TextEncoding::Gb18030 ? "GB18030" : "BIG5", "UTF-32LE");
    QByteArray bytes;
    bytes.reserve(text.size() * 2);
    for (const uint ch : text.toUcs4()) {
        // ASCII is the same single byte in GB18030 and Big5, so it skips iconv.
        if (ch < 0x80) {
            bytes.append(static_cast<char>(ch));
            continue;
        }
        // The code point as UTF-32LE, low byte first: U+4E2D goes in as 2D 4E 00 00.
        unsigned char in[4] = {static_cast<unsigned char>(ch), static_cast<unsigned char>(ch >> 8),
                               static_cast<unsigned char>(ch >> 16),
                               static_cast<unsigned char>(ch >> 24)};
        char out[8];
        char* inPtr = reinterpret_cast<char*>(in);
        size_t inLeft = sizeof in;
        char* outPtr = out;
        size_t outLeft = sizeof out;
        bool converted = false;
        // When iconv_open failed, cd is (iconv_t)-1, and every non-ASCII character then goes out
        // as '?'.
        if (cd != reinterpret_cast<iconv_t>(-1)) {
            // Resets the conversion state before each character, so one character's failure cannot
            // carry into the next.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            converted = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1);
        }
        if (converted) {
            bytes.append(out, static_cast<qsizetype>(sizeof out - outLeft));
        } else {
            bytes.append('?');
        }
    }
    if (cd != reinterpret_cast<iconv_t>(-1)) {
        iconv_close(cd);
    }
    return bytes;
}

}  // namespace pv
