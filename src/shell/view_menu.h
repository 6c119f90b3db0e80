#pragma once

#include <QObject>

#include <functional>
#include <optional>

#include "app/settings_store.h"
#include "views/view_options.h"

class QAction;
class QActionGroup;
class QMainWindow;
class QMenu;
class QMenuBar;

namespace pv {

// The View menu: the text encoding of the text view and the send fields, timestamps before
// received lines, the check of received frames and of packets, the packet rules, and
// whether sent data shows. Each choice is stored at once. Its last item opens the timeline
// of every window's packets.
class ViewMenu : public QObject {
    Q_OBJECT
  public:
    // The menu goes into `menus` before `before`, showing the stored choices.
    ViewMenu(QMainWindow* window, QMenuBar* menus, QAction* before, const SettingsStore& store);

    // The texts in language `index`.
    void Retranslate(int index);
    ViewOptions Options() const { return options_; }

    QMenu* menu = nullptr;
    QMenu* encodingMenu = nullptr;
    QAction* encodings[4] = {};  // in the order of TextEncoding
    QMenu* timestampsMenu = nullptr;
    QAction* timestamps[3] = {};  // in the order of Timestamps
    QAction* checkFrames = nullptr;
    QAction* showSent = nullptr;
    QAction* packetCheck = nullptr;  // opens askPacketCheck
    QAction* timeline = nullptr;     // asks for the timeline's window (timelineAsked)
    QAction* packets = nullptr;      // opens askPackets
    // Asks for the packet rules, starting from those given; false when cancelled. The dialog
    // unless a test puts something else here.
    std::function<bool(PacketRules* rules)> askPackets;
    // Asks for the check received packets end with, starting from the one given; none when
    // cancelled. The dialog unless a test puts something else here.
    std::function<std::optional<HexLineCheck>(const HexLineCheck& current)> askPacketCheck;

  signals:
    void changed(const pv::ViewOptions& options);
    void timelineAsked();

  private:
    void Choose(const ViewOptions& options);

    const SettingsStore& store_;
    ViewOptions options_;
    int language_ = 0;
};

}  // namespace pv
