#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>

#include "view_lines.h"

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
    int& LineCounter(View view) { return view == Text ? RecvLineCount : RecvHexLineCount; }

    ViewLines lines_[2];
};

}  // namespace pv
