/*
 * Skips the base slider-change handling while the slider rectangle and the live state of both
 * arrows still match what the last paint recorded, so range steps smaller than a pixel cost no
 * repaint.
 */
#include "quiet_scroll_bar.h"

#include <QStyle>
#include <QStyleOptionSlider>

namespace pv {

void QuietScrollBar::sliderChange(SliderChange change) {
    if (Look() != painted_) {
        QScrollBar::sliderChange(change);
    }
}

void QuietScrollBar::paintEvent(QPaintEvent* e) {
    painted_ = Look();
    QScrollBar::paintEvent(e);
}

QuietScrollBar::LookState QuietScrollBar::Look() const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect slider =
        style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
    return {slider, value() > minimum(), value() < maximum()};
}

}  // namespace pv
