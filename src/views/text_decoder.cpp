/*
 * Decodes UTF-8, GB18030 and Big5 one byte at a time. Read keeps an unfinished sequence in bytes_
 * and pending_ until it completes or breaks off. Lookup turns a complete sequence into a code
 * point: UTF-8 and GB18030's supplementary four-byte codes by arithmetic, the other multi-byte
 * codes through iconv in Convert, each kept in table2_ or table4_ after its first look-up.
 * SetEncoding discards the pending bytes and, on a change, the tables and the converter.
 */
#include "text_decoder.h"

#include <iconv.h>

#include <cerrno>

namespace pv {

namespace {

// Both are above U+10FFFF, and Convert never returns such a value, so neither can be taken for a
// real character.
constexpr char32_t kUnknown = 0xFFFFFFFF;   // not looked up yet
constexpr char32_t kUnmapped = 0xFFFFFFFE;  // the table has no character here

// Two-byte codes of GB18030 and Big5: a lead byte 81..FE and a second byte 40..FE.
constexpr int kLeads = 0xFE - 0x81 + 1;
// 126 lead bytes and 191 second bytes, so table2_ has 24066 slots.
constexpr int kTrails = 0xFE - 0x40 + 1;
// GB18030's four-byte codes, counted from 81 30 81 30: those below this one are U+0080 to
// U+FFFF in the table, and from 90 30 81 30 on they run through U+10000 to U+10FFFF in order.
constexpr int kGbFourBmp = 39420;
// The index that Lookup's formula gives 90 30 81 30: 15 * 10 * 126 * 10 = 189000.
constexpr int kGbFourSupplementary = 189000;

const char* IconvName(TextEncoding encoding) {
    // Only called for the multi-byte encodings, so any encoding other than GB18030 is named Big5.
    return encoding == TextEncoding::Gb18030 ? "GB18030" : "BIG5";
}

bool In(uint8_t b, uint8_t low, uint8_t high) {
    return b >= low && b <= high;
}

// UTF-8: how long a sequence is by its first byte (0: not a first byte), and whether b may
// follow the n bytes read so far.
int Utf8Length(uint8_t lead) {
    // C0 and C1 would only begin overlong forms, and F5 up would exceed U+10FFFF; continuation
    // bytes 80..BF give 0.
    if (In(lead, 0xC2, 0xDF)) {
        return 2;
    }
    if (In(lead, 0xE0, 0xEF)) {
        return 3;
    }
    if (In(lead, 0xF0, 0xF4)) {
        return 4;
    }
    return 0;
}

bool Utf8Continues(const uint8_t* bytes, int n, uint8_t b) {
    if (n == 1) {
        // Overlong forms, surrogates and values past U+10FFFF break off at the second byte.
        switch (bytes[0]) {
            case 0xE0:
                // Example: ED A0 80 would be U+D800, so ED followed by A0 breaks off.
                return In(b, 0xA0, 0xBF);
            case 0xED:
                return In(b, 0x80, 0x9F);
            case 0xF0:
                return In(b, 0x90, 0xBF);
            case 0xF4:
                return In(b, 0x80, 0x8F);
            default:
                break;
        }
    }
    return In(b, 0x80, 0xBF);
}

char32_t Utf8Value(const uint8_t* bytes, int n) {
    // Example: E2 82 AC gives 0x02, then 0x82, then 0x20AC.
    char32_t value = bytes[0] & (n == 2 ? 0x1F : n == 3 ? 0x0F : 0x07);
    for (int i = 1; i < n; ++i) {
        value = (value << 6) | (bytes[i] & 0x3F);
    }
    return value;
}

}  // namespace

ptrdiff_t FirstNonUtf8(const uint8_t* bytes, size_t length) {
    size_t i = 0;
    while (i < length) {
        if (bytes[i] < 0x80) {
            ++i;
            continue;
        }
        const int n = Utf8Length(bytes[i]);
        if (n == 0 || length - i < static_cast<size_t>(n)) {
            // Returns the start of the faulty sequence, not the offending byte: "A" followed by C3
            // at the end gives 1.
            return static_cast<ptrdiff_t>(i);
        }
        for (int k = 1; k < n; ++k) {
            if (!Utf8Continues(bytes + i, k, bytes[i + k])) {
                return static_cast<ptrdiff_t>(i);
            }
        }
        i += static_cast<size_t>(n);
    }
    return -1;
}

TextDecoder::TextDecoder(TextEncoding encoding) : encoding_(encoding) {}

TextDecoder::~TextDecoder() {
    if (converter_) {
        iconv_close(static_cast<iconv_t>(converter_));
    }
}

void TextDecoder::SetEncoding(TextEncoding encoding) {
    // Runs even when the encoding stays the same, so a pending sequence is dropped without marks.
    pending_ = 0;
    if (encoding == encoding_) {
        return;
    }
    encoding_ = encoding;
    // The tables hold the old encoding's characters, and the converter was opened under its name.
    table2_.clear();
    table4_.clear();
    if (converter_) {
        iconv_close(static_cast<iconv_t>(converter_));
        converter_ = nullptr;
    }
}

int TextDecoder::Feed(uint8_t byte, char32_t* out) {
    int n = 0;
    Read(byte, out, n);
    return n;
}

int TextDecoder::Finish(char32_t* out) {
    int n = 0;
    // Loops because rereading can leave a new sequence pending. For example, with GB18030's 81 30
    // 81 pending, 81 is marked, 30 comes out as '0', and the next pass marks the last 81.
    while (pending_ > 0) {
        BreakOff(out, n);
    }
    return n;
}

void TextDecoder::BreakOff(char32_t* out, int& n) {
    // The rest is copied out first because Read overwrites bytes_ and pending_.
    uint8_t rest[4];
    const int count = pending_ - 1;
    for (int i = 0; i < count; ++i) {
        rest[i] = bytes_[i + 1];
    }
    pending_ = 0;
    out[n++] = kReplacement;
    for (int i = 0; i < count; ++i) {
        Read(rest[i], out, n);
    }
}

void TextDecoder::Read(uint8_t b, char32_t* out, int& n) {
    if (encoding_ == TextEncoding::Bytes) {
        // Each byte is its own code point.
        out[n++] = b;
        return;
    }
    if (pending_ == 0) {
        if (b < 0x80) {
            out[n++] = b;
            return;
        }
        // Example: 0x80 and 0xFF lead nothing in any encoding and become one mark each.
        const bool lead = encoding_ == TextEncoding::Utf8 ? Utf8Length(b) > 0 : In(b, 0x81, 0xFE);
        if (!lead) {
            out[n++] = kReplacement;
            return;
        }
        bytes_[pending_++] = b;
        return;
    }

    // Whether b goes on with the sequence, and whether that completes it.
    bool continues = false;
    bool complete = false;
    switch (encoding_) {
        case TextEncoding::Utf8:
            continues = Utf8Continues(bytes_, pending_, b);
            complete = pending_ + 1 == Utf8Length(bytes_[0]);
            break;
        case TextEncoding::Gb18030:
            if (pending_ == 1) {
                // A digit second byte opens a four-byte code; any other valid byte completes a
                // two-byte one.
                continues = In(b, 0x30, 0x39) || In(b, 0x40, 0x7E) || In(b, 0x80, 0xFE);
                complete = !In(b, 0x30, 0x39);
            } else {
                // The third byte is 81..FE and the fourth is 30..39.
                continues = pending_ == 2 ? In(b, 0x81, 0xFE) : In(b, 0x30, 0x39);
                complete = pending_ == 3;
            }
            break;
        default:  // Big5
            continues = In(b, 0x40, 0x7E) || In(b, 0xA1, 0xFE);
            complete = true;
            break;
    }
    if (!continues) {
        // Example: UTF-8 E2 then 41 marks E2, and 41 is then read with nothing pending and comes
        // out as 'A'.
        BreakOff(out, n);
        Read(b, out, n);
        return;
    }
    bytes_[pending_++] = b;
    if (!complete) {
        return;
    }
    // The length is saved here because pending_ is cleared before the bytes are marked.
    const int length = pending_;
    const char32_t ch = Lookup();
    pending_ = 0;
    if (ch != kUnmapped) {
        out[n++] = ch;
        return;
    }
    for (int i = 0; i < length; ++i) {
        if (length == 2 && i == 1 && bytes_[1] < 0x80) {
            // Example: a Big5 code with second byte 41 that the table leaves empty gives a mark,
            // then 'A'.
            Read(bytes_[1], out, n);
        } else {
            out[n++] = kReplacement;
        }
    }
}

char32_t TextDecoder::Lookup() {
    if (encoding_ == TextEncoding::Utf8) {
        return Utf8Value(bytes_, pending_);
    }
    if (pending_ == 2) {
        if (table2_.empty()) {
            table2_.assign(kLeads * kTrails, kUnknown);
        }
        // Example: bytes A4 40 land at (0xA4 - 0x81) * 191 + 0 = 6685.
        char32_t& slot = table2_[(bytes_[0] - 0x81) * kTrails + (bytes_[1] - 0x40)];
        if (slot == kUnknown) {
            slot = Convert(bytes_, 2);
        }
        return slot;
    }
    // The second and fourth bytes count in tens and the third in 126s: 81 30 81 30 is 0, 81 30 81
    // 31 is 1 and 81 30 82 30 is 10.
    const int index =
        (((bytes_[0] - 0x81) * 10 + (bytes_[1] - 0x30)) * 126 + (bytes_[2] - 0x81)) * 10 +
        (bytes_[3] - 0x30);
    if (index >= kGbFourSupplementary && index < kGbFourSupplementary + 0x100000) {
        // Example: 90 30 81 31 is index 189001, giving U+10001.
        return static_cast<char32_t>(0x10000 + (index - kGbFourSupplementary));
    }
    if (index >= kGbFourBmp) {
        return kUnmapped;
    }
    if (table4_.empty()) {
        // table4_ is only allocated at the first four-byte look-up.
        table4_.assign(kGbFourBmp, kUnknown);
    }
    char32_t& slot = table4_[index];
    if (slot == kUnknown) {
        slot = Convert(bytes_, 4);
    }
    return slot;
}

char32_t TextDecoder::Convert(const uint8_t* bytes, int length) {
    if (!converter_) {
        const iconv_t cd = iconv_open("UTF-32LE", IconvName(encoding_));
        if (cd == reinterpret_cast<iconv_t>(-1)) {
            return kUnmapped;  // no converter on this system: every such code is marked
        }
        converter_ = cd;
    }
    const auto cd = static_cast<iconv_t>(converter_);
    // Resets the converter's state, so an earlier conversion cannot affect this one.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char in[4];
    for (int i = 0; i < length; ++i) {
        in[i] = static_cast<char>(bytes[i]);
    }
    unsigned char result[8];
    char* inPtr = in;
    size_t inLeft = static_cast<size_t>(length);
    char* outPtr = reinterpret_cast<char*>(result);
    // Room for two UTF-32 characters, so a code that converts to more than one is detected through
    // outLeft.
    size_t outLeft = sizeof result;
    // One character exactly, or the code is taken as unmapped.
    if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1) || inLeft != 0 ||
        outLeft != sizeof result - 4) {
        return kUnmapped;
    }
    // Assembled little-endian, as UTF-32LE was requested.
    const char32_t ch =
        result[0] | (result[1] << 8) | (result[2] << 16) | (static_cast<char32_t>(result[3]) << 24);
    // A code that converts to ASCII is also treated as unmapped.
    return ch < 0x80 || ch > 0x10FFFF ? kUnmapped : ch;
}

}  // namespace pv
