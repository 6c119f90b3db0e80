#pragma once

#include <QString>
#include <QStringList>

namespace pv {

// What the user sent from one field, oldest first, and where Up and Down have got to in it.
// A text sent again moves to the end instead of appearing twice; the oldest fall off past
// kLimit. Browsing starts below the newest entry, where the text being typed is kept.
class SendHistory {
  public:
    static constexpr int kLimit = 50;

    const QStringList& Items() const { return items_; }
    // Takes a stored list, as read (oldest first); empty texts, repeats and overflow dropped.
    void SetItems(const QStringList& items);
    // A text the user sent: false when the list is unchanged (it was already the newest).
    bool Add(const QString& text);

    // The text Up brings into a field that holds `current`; `current` itself at the oldest.
    QString Up(const QString& current);
    // The text Down brings; back below the newest, the text that was being typed.
    QString Down(const QString& current);

  private:
    QStringList items_;
    int position_ = 0;  // items_.size() means below the newest
    QString draft_;
};

}  // namespace pv
