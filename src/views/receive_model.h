#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>

#include "frame_check.h"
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

    // From the next line on, each line of both views starts with the time its first byte
    // arrived (hh:mm:ss.mmm) or the time since the previous line of that view began
    // (+ss.mmm), and a blank; the line in progress keeps what it has. The prefix is no part
    // of the display rules: a text line still ends after 81 characters of its own.
    void SetTimestamps(Timestamps mode);
    Timestamps TimestampMode() const { return stamps_; }
    // Milliseconds since the epoch; the system's clock unless set (tests set their own).
    using Clock = std::function<int64_t()>;
    void SetClock(Clock clock) { clock_ = std::move(clock); }
    // When on, the received bytes are checked for frames (the SOH byte `soh`, any bytes, two
    // hex digits, CR; see FrameScanner): the text line where one ends gets its verdict as a
    // mark, and FramesRight or FramesWrong counts it. Turning it on, or a new SOH value,
    // forgets a frame under way.
    void SetFrameCheck(bool on, uint8_t soh);
    bool ChecksFrames() const { return checkFrames_; }
    // Forgets a frame under way, so that bytes after a new open never finish it.
    void ForgetFrame() { scanner_.Reset(); }
    int FramesRight = 0;
    int FramesWrong = 0;

    int RecvCharCount = 0;
    int RecvHexCharCount = 0;
    int RecvLineCount = 0;
    int RecvHexLineCount = 0;
    uint64_t BytesShown = 0;  // every byte ever handed to the views, for measurements

  private:
    // Continues the text line with a decoded character, ending the line after 81.
    template <typename Run>
    void PushChar(char32_t ch, Run& text);
    // kExtras: time prefixes or the frame check are on.
    template <bool kExtras>
    void Show(const uint8_t* bytes, size_t count);
    // Begins the line in progress of `view` with its time prefix.
    template <typename Run>
    void StampLine(View view, Run& pending);
    // Writes the prefix of a line of `view` beginning at `now`; returns its length.
    int StampText(View view, int64_t now, char16_t* out);
    int& LineCounter(View view) { return view == Text ? RecvLineCount : RecvHexLineCount; }

    ViewLines lines_[2];
    bool decoding_ = false;
    TextDecoder decoder_;

    Timestamps stamps_ = Timestamps::Off;
    Clock clock_;
    int64_t pollTime_ = -1;             // when this poll's bytes arrived, -1 until asked
    bool started_[2] = {false, false};  // the line in progress has had its prefix decided
    int64_t lastStart_[2] = {-1, -1};   // when the previous line began, -1 for none yet
    int64_t stampSecond_ = -1;          // the second stampClock_ spells
    char16_t stampClock_[8] = {};       // hh:mm:ss of that second, local time
    bool checkFrames_ = false;
    FrameScanner scanner_;
};

}  // namespace pv
