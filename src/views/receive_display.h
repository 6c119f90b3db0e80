#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>

namespace pv {

// Where the display step puts what it produces. The window implements it over the two
// text views; tests implement it over strings.
class ReceiveSink {
  public:
    enum View { Text = 0, Hex = 1 };
    virtual ~ReceiveSink() = default;
    // Continues the last line of the view with `chars` (never contains a line break).
    virtual void Append(View view, const QString& chars) = 0;
    // Ends the last line of the view.
    virtual void AppendLineEnd(View view) = 0;
};

// The receive display rules: bytes in, view operations out. Byte 13 ends the line of both
// views and is not shown; a text line ends after 81 characters, a hex line after 54 bytes.
class ReceiveDisplay {
  public:
    static constexpr int kTextLineLimit = 80;  // a line ends when the count exceeds this
    static constexpr int kHexLineLimit = 160;
    static constexpr int kTrimLines = 100;

    void ShowReceived(const uint8_t* bytes, size_t count, ReceiveSink& sink);
    void ResetCounters();

    // The character the text view shows for a byte other than 13.
    static QChar TextCharFor(uint8_t byte);

    int RecvCharCount = 0;
    int RecvHexCharCount = 0;
    int RecvLineCount = 0;
    int RecvHexLineCount = 0;
    uint64_t BytesShown = 0;  // every byte ever handed to the views, for measurements
};

}  // namespace pv
