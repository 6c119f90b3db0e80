#pragma once

#include <QString>

#include <cstdint>
#include <vector>

namespace pv {
class RecvView;
}

namespace pvbench {

// Reads one receive view back to check that it ends with what the far end sent.
class ViewMeter {
  public:
    enum Kind { Text, Hex };
    ViewMeter(const pv::RecvView* view, Kind kind);

    // How many of the last bytes of `tail` (the end of what the far end sent) the view ends
    // with, exactly as the display rules show them; tail.size() when the view is complete.
    size_t MatchingTail(const std::vector<uint8_t>& tail) const;

  private:
    // What the display rules put into the view for these bytes, with '\r' for a line end
    // that stands for byte 13 (the views never show a raw 13).
    QString Render(uint8_t byte) const;

    const pv::RecvView* view_;
    Kind kind_;
    int cellWidth_;
    int fullLine_;  // characters in a line the rules end by length
};

}  // namespace pvbench
