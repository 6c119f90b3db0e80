#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>

#include "frame_check.h"
#include "hex_line_check.h"
#include "packet_splitter.h"
#include "text_decoder.h"
#include "view_lines.h"
#include "view_options.h"

namespace pv {

// Everything between received bytes and the lines of the two receive views, without a widget:
// the display rules, the four receive counters, the trim and the clearing of one view. Byte 13
// ends the line of both views and is not shown; a text line ends after 81 characters, a hex
// line after 54 bytes. The views only take the changes of Lines() and paint them.
// In packet mode a packet, not byte 13, makes a line (see SetPackets).
class ReceiveModel : private PacketSplitter::Sink {
  public:
    enum View { Text = 0, Hex = 1 };

    ReceiveModel();
    ReceiveModel(const ReceiveModel&) = delete;
    ReceiveModel& operator=(const ReceiveModel&) = delete;

    static constexpr int kTextLineLimit = 80;  // a line ends when the count exceeds this
    static constexpr int kHexLineLimit = 160;
    static constexpr int kTrimLines = 100;

    // Continues the lines of both views with the bytes, in order. `endsMessage`: they are one
    // whole message (a datagram), which in packet mode ends the packet under way.
    void ShowReceived(const uint8_t* bytes, size_t count, bool endsMessage = false);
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
    // In packet mode with a check, each packet's line gets the mark of whether it ends with
    // its right check (before the end bytes that ended it), counted as frames are, in place
    // of the frame check; none leaves packets to the frame check.
    void SetPacketCheck(const HexLineCheck& check) { packetCheck_ = check; }
    const HexLineCheck& PacketCheck() const { return packetCheck_; }
    // Whether received lines get marks at all, by frames or by packets' checks.
    bool MarksLines() const { return checkFrames_ || (packetCheck_.check && PacketMode()); }

    // Packet mode while any rule is on: each packet is a line of both views, shown when it
    // ends, beginning with the time of its first byte (as the timestamps show it; none when
    // they are off), its length ("[12] ") and, for the first packet after a send, the time
    // from the last byte sent to its first byte ("↩12.4 ms "). A packet longer than a line
    // goes on in rows that begin "↳ ". Byte 13 shows as the other control bytes do. Turning it
    // on ends the line under way; turning it off or changing the rules shows the packet under
    // way as it is.
    void SetPackets(const PacketRules& rules);
    const PacketRules& Packets() const { return packets_.Rules(); }
    bool PacketMode() const { return packets_.Rules().On(); }
    // Ends a packet whose gap has run out by now; returns the milliseconds until the next look
    // is due, -1 when nothing waits on the clock. The views look before each catch-up.
    int64_t LookAtClock();
    // The last byte of a send went out at `us` (µs since the epoch, the packets' clock).
    void NoteSent(int64_t us) { sentUs_ = us; }
    // The answer time of the last packet that had one, in µs; -1 before any.
    int64_t LastAnswerUs = -1;
    int Answers = 0;  // packets that had an answer time
    // Called with each packet as it ends and its answer time (-1 for none).
    using PacketHook = std::function<void(const Packet& packet, int64_t answerUs)>;
    void SetPacketHook(PacketHook hook) { packetHook_ = std::move(hook); }
    // Microseconds since the epoch for the packets' times; when unset, the clock of SetClock
    // (in whole milliseconds) or the system's.
    using MicroClock = std::function<int64_t()>;
    void SetMicroClock(MicroClock clock) { microClock_ = std::move(clock); }
    int64_t NowUs() const;
    // Shows bytes the window sent, begun at `firstUs` (µs since the epoch), on lines of their
    // own marked as sent ("→ " after the time), wrapped as a packet is; in line mode the
    // received line under way ends first. The frame check and the text view's decoding of
    // received bytes go on undisturbed.
    void ShowSent(const QByteArray& bytes, int64_t firstUs);
    // "↩12.4 ms": how an answer time of `us` shows.
    static QString AnswerText(int64_t us);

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
    // Feeds the frame check one byte; where a frame ends at its CR, the text line that CR ends
    // gets the verdict beside it.
    void CheckFrameByte(uint8_t b) {
        FrameScanner::Found found{};
        if (scanner_.Feed(b, &found)) {
            Mark(found.verdict == FrameVerdict::Right);
        }
    }
    // Gives the text line under way its mark and counts it.
    void Mark(bool right) {
        lines_[Text].SetMark(right ? LineMark::Right : LineMark::Wrong);
        ++(right ? FramesRight : FramesWrong);
    }
    void PacketStarted(int64_t firstUs) override;
    void PacketEnded(const Packet& packet) override;
    // A line of both views (and rows of it) for a whole block: `lead` after the time prefix.
    void ShowBlock(const QByteArray& bytes, int64_t firstUs, const QString& lead, bool sent);
    // Ends the line under way in each view that has one.
    void EndLines();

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
    HexLineCheck packetCheck_;

    PacketSplitter packets_;
    MicroClock microClock_;
    PacketHook packetHook_;
    int64_t sentUs_ = -1;      // the last send's last byte
    int64_t answeredUs_ = -1;  // the send the last answer time was for
    int64_t answerUs_ = -1;    // the packet under way's
};

}  // namespace pv
