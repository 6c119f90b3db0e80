#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "views/view_options.h"

namespace pv {

// The index of the first byte that is not part of a valid UTF-8 character (an overlong form,
// a surrogate, a sequence broken off or cut by the end), or -1 when every byte is.
ptrdiff_t FirstNonUtf8(const uint8_t* bytes, size_t length);

// Turns received bytes into characters of a text encoding, one byte at a time, so that a
// character whose bytes arrive in two polls is shown once, whole. A byte that cannot be part
// of a valid character becomes one replacement mark: when a sequence breaks off, its first
// byte is marked and the bytes after it are read again, so a lone lead byte never takes an
// ASCII character with it; a complete sequence the encoding's table leaves empty is marked
// byte by byte, except that an ASCII second byte is read again. ASCII bytes always come out at
// once, byte 13 included, which therefore ends any sequence under way.
class TextDecoder {
  public:
    static constexpr char32_t kReplacement = 0xFFFD;
    // The most characters one Feed or Finish gives.
    static constexpr int kMaxChars = 4;

    explicit TextDecoder(TextEncoding encoding = TextEncoding::Utf8);
    ~TextDecoder();
    TextDecoder(const TextDecoder&) = delete;
    TextDecoder& operator=(const TextDecoder&) = delete;

    // Bytes: every byte is the character of the same number (Latin-1).
    void SetEncoding(TextEncoding encoding);
    TextEncoding Encoding() const { return encoding_; }

    // Takes the next byte; the characters it completes go to `out`, their number is returned.
    int Feed(uint8_t byte, char32_t* out);
    // The bytes of a character left unfinished, as marks (and what they hide read again), so
    // that nothing received vanishes when the stream ends.
    int Finish(char32_t* out);
    bool HasPending() const { return pending_ > 0; }

  private:
    void Read(uint8_t byte, char32_t* out, int& n);
    // Marks the first pending byte and reads the others again.
    void BreakOff(char32_t* out, int& n);
    // The character of a complete sequence, or kUnmapped.
    char32_t Lookup();
    char32_t Convert(const uint8_t* bytes, int length);

    TextEncoding encoding_;
    uint8_t bytes_[4] = {};
    int pending_ = 0;
    // Characters of the two-byte codes (and GB18030's four-byte codes below U+10000) as the
    // system's converter gives them, looked up once each.
    std::vector<char32_t> table2_;
    std::vector<char32_t> table4_;
    void* converter_ = nullptr;  // iconv_t, opened at the first look-up
};

}  // namespace pv
