#pragma once

#include <QRect>
#include <QScrollBar>

#include <tuple>

namespace pv {

// A scroll bar that repaints only when it looks different: a catch-up moves the range by a row
// or two, which seldom moves the slider by a whole pixel, and a paint of the bar took 0.2 ms,
// close to half of what painting a view's text took.
class QuietScrollBar : public QScrollBar {
  public:
    using QScrollBar::QScrollBar;

  protected:
    void sliderChange(SliderChange change) override;
    void paintEvent(QPaintEvent* e) override;

  private:
    // The slider, and whether the arrows at either end are live.
    using LookState = std::tuple<QRect, bool, bool>;
    LookState Look() const;
    LookState painted_;
};

}  // namespace pv
