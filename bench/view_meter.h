#pragma once

#include <QString>

#include "views/view_options.h"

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
    // A text view reading UTF-8 is checked character by character; with `timeOfDay`, every
    // line's time prefix is left out.
    ViewMeter(const pv::RecvView* view, Kind kind,
              pv::TextEncoding encoding = pv::TextEncoding::Bytes, bool timeOfDay = false);

    // How many of the last bytes of `tail` (the end of what the far end sent) the view ends
    // with, exactly as the display rules show them; tail.size() when the view is complete.
    size_t MatchingTail(const std::vector<uint8_t>& tail) const;

  private:
    // What the display rules put into the view for these bytes, with '\r' for a line end
    // that stands for byte 13 (the views never show a raw 13).
    QString Render(uint8_t byte) const;

    // The view's text with '\r' for every line end that stands for byte 13.
    QString Shown() const;
    // UTF-8: all of the tail, or 0, checked from the first line end in it on, where a
    // character starts.
    size_t MatchingDecodedTail(const std::vector<uint8_t>& tail) const;

    const pv::RecvView* view_;
    Kind kind_;
    pv::TextEncoding encoding_;
    bool timeOfDay_;
    int cellWidth_;
    int fullLine_;  // characters in a line the rules end by length
};

}  // namespace pvbench
