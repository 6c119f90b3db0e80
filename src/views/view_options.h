#pragma once

namespace pv {

enum class TextEncoding { Bytes, Utf8, Gb18030, Big5 };
enum class Timestamps { Off, Time, Delta };

struct ViewOptions {
    TextEncoding encoding = TextEncoding::Bytes;
    Timestamps timestamps = Timestamps::Off;
    bool checkFrames = false;
};

}  // namespace pv
