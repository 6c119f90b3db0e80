#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include "app/settings_store.h"
#include "links/link.h"

class QAction;
class QActionGroup;
class QLabel;
class QMainWindow;
class QMenu;
class QMenuBar;
class QStatusBar;
class QTimer;

namespace pv {

class SessionEngine;

// The Port menu (DTR, RTS, flow control, break, reconnecting) and the status bar below the
// window's client area (the link and how long it is open, the byte counters, the input lines,
// the wait while reconnecting, a link lost). The window only builds it and hands it the
// language.
class LinePanel : public QObject {
    Q_OBJECT
  public:
    // The menu goes into `menus` before `before`; the bar becomes the window's status bar.
    LinePanel(QMainWindow* window, QMenuBar* menus, QAction* before, SessionEngine& engine,
              const SettingsStore& store);

    // The texts in language `index`.
    void Retranslate(int index);
    // The flow control chosen, for the next open.
    FlowControl Flow() const;

    QMenu* menu = nullptr;
    QAction* dtr = nullptr;
    QAction* rts = nullptr;
    QMenu* flowMenu = nullptr;
    QAction* flowNone = nullptr;
    QAction* flowRtsCts = nullptr;
    QAction* flowXonXoff = nullptr;
    QAction* sendBreak = nullptr;
    QAction* autoReconnect = nullptr;
    QStatusBar* bar = nullptr;
    QLabel* linkLabel = nullptr;
    QLabel* clockLabel = nullptr;  // time open, beside the link while it is open
    QLabel* countersLabel = nullptr;
    QLabel* checkLabel = nullptr;   // the block check last appended to a hex line
    QLabel* framesLabel = nullptr;  // shown while received frames are checked
    QLabel* answerLabel = nullptr;  // the last answer time, once a packet has had one
    QLabel* lights[4] = {};         // CTS, DSR, DCD, RI

    // The bar's texts as now: the link and time open (or the wait), and the counters.
    void Refresh();
    // Shows the check bytes appended to the hex line last sent; nothing for none.
    void ShowAppended(const QByteArray& appended);
    // Shows or hides the counts of right and wrong frames received.
    void ShowFrameCounts(bool on);

  protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

  private:
    // The link hung up and is not being opened again: it stays so until closed.
    bool LinkLost() const;
    void OnOpened();
    void OnLines(int bits);
    void UpdateItems();
    QString LinkName() const;
    // The open link as the bar names it: the port and its settings, the address listened on and
    // the clients, or the UDP peer and local port; and a peer that was unreachable.
    QString OpenLinkText() const;
    void RefreshFrames();
    void SetClock(const QString& text);
    void RefreshCounters();

    SessionEngine& engine_;
    const SettingsStore& store_;
    QTimer* ticker_ = nullptr;
    QTimer* framesDue_ = nullptr;
    QTimer* answerDue_ = nullptr;
    QElapsedTimer openFor_;
    int language_ = 0;
    qsizetype clockLength_ = -1;  // length of the clock text its size was measured for
};

}  // namespace pv
