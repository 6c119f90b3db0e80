#pragma once

#include "views/packet_splitter.h"

class QWidget;

namespace pv {

// View > Packets...: a tick and a value for each rule, in language `language`. On OK `rules`
// holds the choice (no rule ticked: packets off) and true comes back; end bytes that are not
// a hex line keep the dialog open with a box that says so.
bool AskPacketRules(QWidget* parent, int language, PacketRules* rules);

}  // namespace pv
