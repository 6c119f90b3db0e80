#include "port_combo.h"

namespace pv {

void PortCombo::showPopup() {
    emit popupAboutToShow();
    QComboBox::showPopup();
}

}  // namespace pv
