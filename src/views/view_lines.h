#pragma once

#include <QString>

#include <deque>
#include <functional>

namespace pv {

// The lines of one receive view as the display rules build them, ahead of the view that shows
// them. Changes land here at every poll; the view catches up in one step at most once per
// frame, so wrapping and painting never run at the poll rate.
class ViewLines {
  public:
    // Called at the first change after a commit (now=false), so a view can plan its next
    // catch-up, and at every Clear (now=true), which a view shows at once.
    using ChangeHook = std::function<void(bool now)>;
    void SetChangeHook(ChangeHook hook) { hook_ = std::move(hook); }

    // Continues the last line (no line breaks in `chars`).
    void Append(const QString& chars);
    void AppendLineEnd();
    // Removes the first line with its line end; the only line when there is no line end.
    void DeleteFirstLine();
    void Clear();

    // Lines as stored: text after the last line end counts only when it is not empty.
    int LineCount() const;
    // The whole content, '\n' between lines.
    QString Text() const;

    // What turns the lines as last committed into the current content.
    struct Commit {
        bool removeAll = false;
        int removeFirstLines = 0;  // lines to delete from the top (when not removeAll)
        QString append;            // text to add at the end; '\n' starts a new line
    };
    bool Pending() const { return pending_; }
    Commit TakeCommit();

  private:
    void Changed();
    ChangeHook hook_;
    std::deque<QString> lines_{QString()};  // the last one is the line in progress
    int shownLines_ = 1;                    // lines as last committed
    int committedLines_ = 1;                // leading lines_ entries that were committed
    int committedTail_ = 0;                 // characters of the last of them committed
    int removedLines_ = 0;                  // committed lines deleted since the last commit
    bool pending_ = false;
};

}  // namespace pv
