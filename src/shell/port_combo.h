#pragma once

#include <QComboBox>

namespace pv {

// The port box: says when its drop-down is about to open, so the list can be read again first.
class PortCombo : public QComboBox {
    Q_OBJECT
  public:
    using QComboBox::QComboBox;

    void showPopup() override;

  signals:
    void popupAboutToShow();
};

}  // namespace pv
