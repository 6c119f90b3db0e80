#pragma once

#include <QMainWindow>
#include <QString>

#include <cstdint>

#include "app/held_settings.h"
#include "app/port_list.h"
#include "app/settings_store.h"
#include "lang/languages.h"
#include "links/link.h"
#include "log_dialog.h"
#include "session/session_engine.h"
#include "views/poll_gate.h"
#include "views/receive_model.h"
#include "views/session_log.h"
#include "views/typed_key.h"
#include "views/view_options.h"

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

class DefaultButton;
class PortCombo;
class LinePanel;
class LogControl;
class NetModeMenu;
class RecvView;
class SendBox;
class SendTools;
class ViewMenu;
class WindowSet;

// A main window: the first one and any further ones are of this kind. It builds the
// controls, keeps the member names the program is known by, and hands the work to the session
// engine, the composer and the settings classes.
class TfrmModule : public QMainWindow {
    Q_OBJECT
    // First: the settings the public members below refer to.
    SettingsStore store_;
    HeldSettings settings_;

  public:
    // The port list and the settings file are always handed in (the program gives
    // SystemPorts and DefaultSettingsPath()), so that no test can reach the user's own.
    // This is the first window, the one whose closing ends the program; it owns the set of
    // windows, and File > New window adds further ones to it.
    TfrmModule(PortEnumerator enumeratePorts, QString settingsPath, QWidget* parent = nullptr);
    ~TfrmModule() override;

    // 1 for the first window, 2 and up for further ones (their titles end with [2] ...).
    int Number() const { return number_; }
    WindowSet& Windows() { return *windows_; }

    static const QColor clSkyBlue;

    // Controls, in declaration order.
    QMenuBar* mnuMain = nullptr;
    QMenu* mnuLanguage = nullptr;
    QAction* mnuEnglish = nullptr;
    QAction* mnuSimplified = nullptr;
    QAction* mnuTraditional = nullptr;
    QMenu* mnuFile = nullptr;
    QAction* mnuNewWindow = nullptr;
    QAction* mnuLogToFile = nullptr;  // checked exactly while PortLog is on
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
    // The send box and its controls, which the Send tools and the command list share.
    SendBox* sendBox = nullptr;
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
    // The Port menu and the status bar.
    LinePanel* linePanel = nullptr;
    // Port > Network mode: what the NET page opens.
    NetModeMenu* netMode = nullptr;
    // The View menu: text encoding, timestamps, the check of received frames.
    ViewMenu* viewMenu = nullptr;
    // The Send menu: history, Enter choices, repeat, file send.
    SendTools* sendTools = nullptr;

    // Event handlers.
    void FormCreate();
    void FormShow();
    void mnuEnglishClick();
    void mnuSimplifiedClick();
    void mnuTraditionalClick();
    void mnuNewWindowClick();
    void mnuLogToFileClick();
    void mnuExitClick();
    void mnuAboutClick();
    void btnOpenClick();
    void tmrPortTimer();
    void btnSendClick();
    void moRecvDblClick();
    void moRecvHexDblClick();
    void moRecvKeyPress(QChar key);
    void btnSendHexClick();

    // Controller and links. Opening takes the settings of the active page and starts the open;
    // the engine's opened() or openFailed() finishes the click, at once or when a connect ends.
    void OpenCommunication();
    void OpenPort();
    void ClosePort();
    void WritePort(size_t length, const uint8_t* data);
    bool ReadPort();
    void ShowReceived(const uint8_t* bytes, size_t count);
    // Port name and line settings from the command line: they go into the COM page's boxes
    // and that page is shown; nothing is opened or stored until the user opens. An empty text
    // leaves its box as it is.
    void FillComPage(const QString& portName, const QString& lineSettings);

    // Settings.
    int LoadSettings();
    void SavePortSettings();
    void SaveLanguage();
    void FillPortList();
    // Reads the port list again; the text in cmbPort stays as it is.
    void RefreshPortList();
    void SetLanguageFont(QWidget* target);

    // The engine behind the window: the open link, its poll, the views' lines and the log.
    SessionEngine Session;

    // State. Whether a link is open or opening, and of which kind, the engine knows.
    uint8_t PortOpened() const { return Session.IsOpen() ? 1 : 0; }
    QString& NetIP = settings_.values.netIP;
    QString& NetPort = settings_.values.netPort;
    QString& ComBaudRate = settings_.values.comBaudRate;
    QString& ComPortName = settings_.values.comPortName;
    // The page of the link open or being opened (kSerialLink or kNetLink, whatever the network
    // mode); with none, the page shown.
    uint8_t PortType() const {
        if (Session.IsOpen() || Session.IsOpening()) {
            return Session.Kind() == kSerialLink ? kSerialLink : kNetLink;
        }
        return PageKind();
    }
    QString& LanguageFlag = settings_.values.languageFlag;
    int LanguageIndex = kEnglish;
    // The lines of both views, the four receive counters and their rules.
    ReceiveModel& Recv = Session.Recv();
    // What ReadPort delivered and WritePort wrote, while a log is on.
    SessionLog& PortLog = Session.Log();
    // The Open button's state: 0 closed, 1 open.
    int OpenTag() const { return Session.IsOpen() ? 1 : 0; }
    // A press of the Open button is connecting: the button then cancels. A reconnect is not.
    bool Opening() const { return Session.IsOpening() && !Session.IsOpen(); }

    // The dialog that asks for the log file; tests answer in the user's place.
    void SetLogDialog(LogDialog dialog);

  protected:
    void showEvent(QShowEvent* e) override;
    void changeEvent(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

  private:
    friend class WindowSet;
    // A further window of `set`, its settings in the set's file under its number.
    TfrmModule(WindowSet& set, int number);
    void Build();
    // The link fields, the send fields and their frame options as `other`'s stand.
    void TakeFields(const TfrmModule& other);
    // The program's language, chosen in this window or another.
    void TakeLanguage(int index);
    void BuildControls();
    void BuildMenu();
    void TakeActivePageSettings();
    LinkKind PageKind() const;
    void OnOpened();
    void OnOpenFailed(const OpenFailure& failure);
    // Ends the look of an open under way: the window's cursor, the link choice and the button's
    // caption.
    void EndOpening();
    void SetOpenLook(bool open);
    void SetBase(QWidget* w, const QColor& c);
    void SwitchLanguage(int index);
    // Makes the views and the send fields follow the View menu's choices.
    void ApplyViewOptions(const ViewOptions& options);
    void ShowBox(const QString& caption, const QString& text, const QString& detail = {});
    void ShowLogFault(const LanguageText& what, const QString& path, int error);

    PortCombo* portCombo_ = nullptr;          // cmbPort, as the box that lists the ports
    DefaultButton* defaultButton_ = nullptr;  // where Enter goes
    WindowSet* windows_ = nullptr;
    int number_ = 1;
    QColor windowBase_;
    LogControl* logControl_ = nullptr;
    TypedKeyEncoder typedKeys_;
};

}  // namespace pv
