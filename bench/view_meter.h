#pragma once

#include <QObject>
#include <QString>

#include <cstdint>
#include <vector>

class QTextDocument;

namespace pvbench {

// Counts the received bytes that really reached one receive view, from the view's document
// alone (no hook in the window): every change the document reports is read back, each cell
// (one character in the text view, three in the hex view) is one byte, and a line end is one
// byte (13) unless it closes a line that is full, which the display rules break by length.
// Lines removed from the top to keep the view short do not lower the count.
class ViewMeter : public QObject {
    Q_OBJECT
  public:
    enum Kind { Text, Hex };
    ViewMeter(QTextDocument* doc, Kind kind);

    uint64_t Bytes() const { return cells_ + breaks_; }
    // Time spent counting, so a report can show what the measuring itself cost.
    double BusySeconds() const { return busyNs_ / 1e9; }

    // How many of the last bytes of `tail` (the end of what the far end sent) the view ends
    // with, exactly as the display rules show them; tail.size() when the view is complete.
    size_t MatchingTail(const std::vector<uint8_t>& tail) const;

  private:
    void Changed(int pos, int removed, int added);
    // What the display rules put into the view for these bytes, with '\r' for a line end
    // that stands for byte 13 (the views never show a raw 13).
    QString Render(uint8_t byte) const;

    QTextDocument* doc_;
    Kind kind_;
    int cellWidth_;
    int fullLine_;  // characters in a line the rules end by length
    uint64_t cells_ = 0;
    uint64_t chars_ = 0;
    uint64_t breaks_ = 0;
    int lineLength_ = 0;
    double busyNs_ = 0;
};

}  // namespace pvbench
