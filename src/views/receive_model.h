#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>

#include "text_decoder.h"
#include "view_lines.h"
#include "view_options.h"

namespace pv {

// Everything between received bytes and the lines of the two receive views, without a widget:
// the display rules, the four receive counters, the trim and the clearing of one view. Byte 13
// ends the line of both views and is not shown; a text line ends after 81 characters, a hex
// line after 54 bytes. The views only take the changes of Lines() and paint them.
class ReceiveModel {
  public:
    enum View { Text = 0, Hex = 1 };

    static constexpr int kTextLineLimit = 80;  // a line ends when the count exceeds this
    static constexpr int kHexLineLimit = 160;
    static constexpr int kTrimLines = 100;

    // Continues the lines of both views with the bytes, in order.
    void ShowReceived(const uint8_t* bytes, size_t count);
    // How the text view reads the bytes from now on: one character per byte (the default), or
    // the characters of an encoding, whose bytes may come in several polls; a character left
    // unfinished by the change shows as marks. The hex view is the same in every encoding.
    void SetTextEncoding(TextEncoding encoding);
    TextEncoding Encoding() const { return decoding_ ? decoder_.Encoding() : TextEncoding::Bytes; }
    // The stream has ended (the link closed or was lost): a character left unfinished shows
    // as one mark per byte, so nothing received vanishes.
    void FinishText();
    // After a poll that showed data: a view whose line counter exceeds 100 loses as many lines
    // from the top, and its counter becomes the number of lines the view holds.
    void Trim();
    // Empties one view; the line in progress goes on counting from where it was.
    void ClearView(View view);
    void ResetCounters();

    ViewLines& Lines(View view) { return lines_[view]; }
    const ViewLines& Lines(View view) const { return lines_[view]; }

    // The character the text view shows for a byte other than 13.
    static QChar TextCharFor(uint8_t byte);

    int RecvCharCount = 0;
    int RecvHexCharCount = 0;
    int RecvLineCount = 0;
    int RecvHexLineCount = 0;
    uint64_t BytesShown = 0;  // every byte ever handed to the views, for measurements

  private:
    // Continues the text line with a decoded character, ending the line after 81.
    template <typename Run>
    void PushChar(char32_t ch, Run& text);

    int& LineCounter(View view) { return view == Text ? RecvLineCount : RecvHexLineCount; }

    ViewLines lines_[2];
    bool decoding_ = false;
    TextDecoder decoder_;
};

}  // namespace pv
