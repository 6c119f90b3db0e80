#pragma once

#include <QComboBox>
#include <QList>

#include "app/port_list.h"

namespace pv {

// The port box: says when its drop-down is about to open, so the list can be read again first.
class PortCombo : public QComboBox {
    Q_OBJECT
  public:
    using QComboBox::QComboBox;

    void showPopup() override;

    // Replaces the items with these ports, each with its description as a tool tip.
    void SetPorts(const QList<PortEntry>& ports);
    // The same, when the ports differ from the items, keeping the text in the field as the
    // user had it, caret and selection included.
    void RefreshPorts(const QList<PortEntry>& ports);

  signals:
    void popupAboutToShow();

  private:
    bool PortsAre(const QList<PortEntry>& ports) const;
};

}  // namespace pv
