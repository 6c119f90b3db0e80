#pragma once

#include <QMainWindow>
#include <QString>

#include <cstdint>

#include "links/net_link.h"
#include "links/serial_link.h"
#include "port_list.h"
#include "settings_store.h"
#include "views/poll_gate.h"
#include "views/receive_model.h"

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPushButton;
class QTabWidget;
class QTimer;

namespace pv {

class RecvView;

// The one main window. It builds the controls, keeps the state the program is known by,
// and hands the work to the link, view, composer and settings classes.
class TfrmModule : public QMainWindow {
    Q_OBJECT
  public:
    explicit TfrmModule(PortEnumerator enumeratePorts = SystemPortNames, QWidget* parent = nullptr);
    ~TfrmModule() override;

    static const QColor clSkyBlue;

    // Controls, in declaration order.
    QMenuBar* mnuMain = nullptr;
    QMenu* mnuLanguage = nullptr;
    QAction* mnuEnglish = nullptr;
    QAction* mnuSimplified = nullptr;
    QAction* mnuTraditional = nullptr;
    QMenu* mnuFile = nullptr;
    QAction* mnuExit = nullptr;
    QAction* mnuAbout = nullptr;
    QGroupBox* gbData = nullptr;
    QTimer* tmrPort = nullptr;
    // Runs tmrPortTimer on tmrPort's rhythm while the open link may have something waiting.
    PollGate* PortPoll = nullptr;
    QGroupBox* gbRecv = nullptr;
    RecvView* moRecv = nullptr;
    QGroupBox* gbRecvHex = nullptr;
    RecvView* moRecvHex = nullptr;
    QGroupBox* gbSend = nullptr;
    QLineEdit* edSend = nullptr;
    QLineEdit* edSendHex = nullptr;
    QPushButton* btnSendHex = nullptr;
    QPushButton* btnSend = nullptr;
    QCheckBox* chkEOF = nullptr;
    QFrame* Panel1 = nullptr;
    QPushButton* btnOpen = nullptr;
    QTabWidget* pcPort = nullptr;
    QWidget* tsCom = nullptr;
    QLabel* lblSpeed = nullptr;
    QLabel* lblPort = nullptr;
    QComboBox* cmbPort = nullptr;
    QComboBox* cmbBaudrate = nullptr;
    QWidget* tsNet = nullptr;
    QLabel* lblNetPort = nullptr;
    QLabel* lblIP = nullptr;
    QLineEdit* edPort = nullptr;
    QLineEdit* edIP = nullptr;
    QCheckBox* chkSOH = nullptr;
    QLineEdit* edSOH = nullptr;
    QCheckBox* chkBCC = nullptr;

    // Event handlers.
    void FormCreate();
    void FormShow();
    void mnuEnglishClick();
    void mnuSimplifiedClick();
    void mnuTraditionalClick();
    void mnuExitClick();
    void mnuAboutClick();
    void btnOpenClick();
    void tmrPortTimer();
    void btnSendClick();
    void moRecvDblClick();
    void moRecvHexDblClick();
    void moRecvKeyPress(QChar key);
    void btnSendHexClick();

    // Controller and links.
    bool OpenCommunication();
    bool OpenPort();
    void ClosePort();
    void WritePort(size_t length, const uint8_t* data);
    bool ReadPort();
    void ShowReceived(const uint8_t* bytes, size_t count);

    // Settings.
    int LoadSettings();
    void SavePortSettings();
    void SaveLanguage();
    void FillPortList();
    void SetLanguageFont(QWidget* target);

    // State.
    uint8_t PortOpened = 0;
    QString NetIP;
    QString NetPort;
    QString ComBaudRate;
    QString ComPortName;
    uint8_t PortType = 0;
    QString LanguageFlag;
    int LanguageIndex = 0;
    ReceiveModel Recv;  // the lines of both views, the four receive counters and their rules
    int OpenTag() const { return openTag_; }

    SerialLink& Serial() { return serial_; }
    NetLink& Net() { return net_; }
    SettingsStore& Store() { return store_; }

  protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

  private:
    void BuildControls();
    void BuildMenu();
    Link& ActiveLink();
    void TakeActivePageSettings();
    void SetOpenLook(bool open);
    void SetBase(QWidget* w, const QColor& c);
    void SwitchLanguage(int index, const QString& flag);
    void ShowBox(const QString& caption, const QString& text);

    PortEnumerator enumeratePorts_;
    SettingsStore store_;
    SerialLink serial_;
    NetLink net_;
    int openTag_ = 0;  // the Open button's state: 0 closed, 1 open
    QColor windowBase_;
};

}  // namespace pv
