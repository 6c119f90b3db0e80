#pragma once

#include <QString>

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

namespace pv {

// The verdict on a received frame, kept beside the line where it ended.
enum class LineMark : uint8_t { None, Right, Wrong };

// What a line carries beside its characters: how many of its first characters are its time
// prefix (shown quieter, never counted by the display rules), a frame's mark, and whether it
// shows bytes the window sent rather than received.
struct LineTag {
    uint8_t prefix = 0;
    LineMark mark = LineMark::None;
    bool sent = false;
    bool operator==(const LineTag& o) const {
        return prefix == o.prefix && mark == o.mark && sent == o.sent;
    }
};

// The lines of one receive view as the display rules build them, ahead of the view that shows
// them. Changes land here at every poll; the view catches up in one step at most once per
// frame, so wrapping and painting never run at the poll rate.
class ViewLines {
  public:
    // Called at the first change after a commit (now=false), so a view can plan its next
    // catch-up, and at every Clear (now=true), which a view shows at once.
    using ChangeHook = std::function<void(bool now)>;
    void SetChangeHook(ChangeHook hook) { hook_ = std::move(hook); }
    // The owner's look at the clock, run before each catch-up: what it decides by time (a
    // packet ended by a quiet line) lands in the lines first. It returns the milliseconds until
    // it wants to look again, or -1 when nothing waits on the clock.
    using LookHook = std::function<int64_t()>;
    void SetLookHook(LookHook hook) { look_ = std::move(hook); }
    int64_t Look() { return look_ ? look_() : -1; }
    // The view's side: asks for a catch-up within `ms` even with nothing changed, so that the
    // owner gets its look in time.
    using WakeHook = std::function<void(int64_t ms)>;
    void SetWakeHook(WakeHook hook) { wake_ = std::move(hook); }
    void Wake(int64_t ms) {
        if (wake_) {
            wake_(ms);
        }
    }

    // Continues the last line (no line breaks in `chars`).
    void Append(const QString& chars);
    void AppendLineEnd();
    // Removes the first line with its line end; the only line when there is no line end.
    void DeleteFirstLine();
    void Clear();
    // The line in progress starts with a time prefix of `length` characters (appended by the
    // caller), or holds the end of a frame.
    void SetPrefix(int length);
    void SetMark(LineMark mark);
    // The line in progress shows sent bytes.
    void SetSent();
    bool LastLineEmpty() const { return lines_.back().isEmpty(); }

    // Lines as stored: text after the last line end counts only when it is not empty.
    int LineCount() const;
    // The whole content, '\n' between lines.
    QString Text() const;
    LineTag Tag(int line) const { return tags_[static_cast<size_t>(line)]; }

    // What turns the lines as last committed into the current content.
    struct Commit {
        bool removeAll = false;
        int removeFirstLines = 0;  // lines to delete from the top (when not removeAll)
        QString append;            // text to add at the end; '\n' starts a new line
        // The tags of the lines `append` touches, the line it continues first; empty while no
        // line ever had one.
        std::vector<LineTag> tags;
    };
    bool Pending() const { return pending_; }
    Commit TakeCommit();

  private:
    void Changed();
    ChangeHook hook_;
    LookHook look_;
    WakeHook wake_;
    std::deque<QString> lines_{QString()};  // the last one is the line in progress
    std::deque<LineTag> tags_{LineTag{}};   // one per line
    bool tagged_ = false;                   // some line has had a tag
    int shownLines_ = 1;                    // lines as last committed
    int committedLines_ = 1;                // leading lines_ entries that were committed
    int committedTail_ = 0;                 // characters of the last of them committed
    int removedLines_ = 0;                  // committed lines deleted since the last commit
    bool pending_ = false;
};

}  // namespace pv
