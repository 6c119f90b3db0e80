/*
 * Holds the receive view's text as lines with one tag each and hands the view only what changed
 * since its last commit. Appends and tags touch the last line only, and DeleteFirstLine trims the
 * top. Every change passes through Changed(), which calls the hook once and then stays quiet until
 * TakeCommit() clears pending_. committedLines_, committedTail_ and removedLines_ record what the
 * view already holds, and TakeCommit() turns them into a Commit, then marks the current content as
 * committed.
 */
#include "view_lines.h"

namespace pv {

void ViewLines::Changed() {
    if (pending_) {
        return;
    }
    pending_ = true;
    if (hook_) {
        hook_(false);
    }
}

void ViewLines::Append(const QString& chars) {
    if (chars.isEmpty()) {
        return;
    }
    lines_.back() += chars;
    Changed();
}

void ViewLines::AppendLineEnd() {
    lines_.emplace_back();
    tags_.emplace_back();
    Changed();
}

void ViewLines::SetPrefix(int length) {
    // The length must fit in 0 to 255, as it is stored in one byte.
    tags_.back().prefix = static_cast<uint8_t>(length);
    tagged_ = true;
    Changed();
}

void ViewLines::SetMark(LineMark mark) {
    tags_.back().mark = mark;
    tagged_ = true;
    Changed();
}

void ViewLines::SetSent() {
    tags_.back().sent = true;
    tagged_ = true;
    Changed();
}

void ViewLines::DeleteFirstLine() {
    // The deque never empties, because back() is used everywhere; the only line is emptied in
    // place instead.
    if (lines_.size() == 1) {
        lines_.front().clear();
        tags_.front() = LineTag{};
    } else {
        lines_.pop_front();
        tags_.pop_front();
    }
    // Only committed lines need removing from the view; a line the view never got just disappears.
    // At zero, TakeCommit rebuilds everything.
    if (committedLines_ > 0) {
        --committedLines_;
        ++removedLines_;
    }
    Changed();
}

void ViewLines::Clear() {
    lines_.assign(1, QString());
    tags_.assign(1, LineTag{});
    removedLines_ = shownLines_;
    committedLines_ = 0;
    pending_ = true;
    if (hook_) {
        hook_(true);
    }
}

int ViewLines::LineCount() const {
    return static_cast<int>(lines_.size()) - (lines_.back().isEmpty() ? 1 : 0);
}

QString ViewLines::Text() const {
    QString text;
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (i > 0) {
            text += QChar('\n');
        }
        text += lines_[i];
    }
    return text;
}

ViewLines::Commit ViewLines::TakeCommit() {
    Commit c;
    size_t firstTouched = 0;
    if (committedLines_ == 0) {
        // Every line committed is gone: the view is rebuilt from what is left.
        c.removeAll = true;
        c.append = Text();
    } else {
        // With committedLines_ 3 and committedTail_ 5, the text appended starts at character 5 of
        // line index 2, followed by '\n' and each later line, and the tags run from index 2.
        firstTouched = static_cast<size_t>(committedLines_ - 1);
        c.removeFirstLines = removedLines_;
        const size_t last = static_cast<size_t>(committedLines_ - 1);
        c.append = lines_[last].mid(committedTail_);
        for (size_t i = last + 1; i < lines_.size(); ++i) {
            c.append += QChar('\n');
            c.append += lines_[i];
        }
    }
    if (tagged_) {
        c.tags.assign(tags_.begin() + static_cast<std::ptrdiff_t>(firstTouched), tags_.end());
    }
    shownLines_ = static_cast<int>(lines_.size());
    committedLines_ = shownLines_;
    committedTail_ = static_cast<int>(lines_.back().size());
    removedLines_ = 0;
    pending_ = false;
    return c;
}

}  // namespace pv
