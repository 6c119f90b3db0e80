#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <string>

#include "app/settings_store.h"
#include "links/link_target.h"

class QAction;
class QLineEdit;
class QMenu;
class QWidget;

namespace pv {

// Port > Network mode and Port > UDP local port...: which link the NET page opens (a TCP client,
// a TCP server or UDP), and the tips that say what the page's two fields mean in that mode.
// Each window keeps its own choice; a choice made while a link is open applies at the next open.
class NetModeMenu : public QObject {
    Q_OBJECT
  public:
    // The items go at the end of `portMenu`; `address` and `port` are the NET page's fields.
    NetModeMenu(QWidget* window, QMenu* portMenu, QLineEdit* address, QLineEdit* port,
                const SettingsStore& store);

    // kNetLink (a TCP client), kServerLink or kUdpLink.
    LinkKind Mode() const;
    void SetMode(LinkKind mode);
    // The UDP local port as set; empty when the system picks it.
    const QString& LocalPort() const { return localPort_; }
    // What the NET page opens in this mode, with the fields as typed.
    LinkTarget Target(const std::string& address, const std::string& port) const;
    void Retranslate(int index);

    QMenu* modeMenu = nullptr;
    QAction* tcpClient = nullptr;
    QAction* tcpServer = nullptr;
    QAction* udp = nullptr;
    QAction* udpLocalPort = nullptr;

    // Asks for the local port, showing the one set; nothing when the user cancels. Tests answer
    // in the user's place.
    std::function<std::optional<QString>(const QString& current)> askLocalPort;

  private:
    void Choose(QAction* item);
    void ShowTips();
    std::optional<QString> AskLocalPort(const QString& current);

    QWidget* window_;
    QLineEdit* address_;
    QLineEdit* port_;
    const SettingsStore& store_;
    QString localPort_;
    int language_ = 0;
};

}  // namespace pv
