/*
 * Keeps the sent texts with the newest last and a browse position into them. SetItems and Add move
 * the position below the newest and drop the saved draft. Up and Down move the position one step
 * at a time.
 */
#include "send_history.h"

namespace pv {

void SendHistory::SetItems(const QStringList& items) {
    items_.clear();
    for (const QString& text : items) {
        if (!text.isEmpty()) {
            // Removing before appending keeps a single copy of a repeated text, at the place of
            // its last appearance.
            items_.removeAll(text);
            items_.append(text);
        }
    }
    while (items_.size() > kLimit) {
        items_.removeFirst();
    }
    position_ = static_cast<int>(items_.size());
    draft_.clear();
}

bool SendHistory::Add(const QString& text) {
    const bool unchanged = text.isEmpty() || (!items_.isEmpty() && items_.last() == text);
    if (!unchanged) {
        items_.removeAll(text);
        items_.append(text);
        if (items_.size() > kLimit) {
            items_.removeFirst();
        }
    }
    position_ = static_cast<int>(items_.size());
    draft_.clear();
    return !unchanged;
}

QString SendHistory::Up(const QString& current) {
    if (position_ <= 0) {
        return current;
    }
    // The typed text is saved only when browsing leaves the place below the newest, so Down can
    // bring it back there.
    if (position_ == items_.size()) {
        draft_ = current;
    }
    --position_;
    return items_.at(position_);
}

QString SendHistory::Down(const QString& current) {
    if (position_ >= items_.size()) {
        return current;
    }
    ++position_;
    return position_ == items_.size() ? draft_ : items_.at(position_);
}

}  // namespace pv
