#pragma once

#include <QMainWindow>
#include <QString>

#include <cstdint>

#include "app/port_list.h"
#include "app/settings_store.h"
#include "lang/languages.h"
#include "links/link.h"
#include "log_dialog.h"
#include "session/session_engine.h"
#include "views/poll_gate.h"
#include "views/receive_model.h"
#include "views/session_log.h"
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
class RecvView;
class SendTools;
class ViewMenu;

// The one main window. It builds the controls, keeps the state the program is known by,
// and hands the work to the session engine, the composer and the settings classes.
class TfrmModule : public QMainWindow {
    Q_OBJECT
  public:
    // The port list and the settings file are always handed in (the program gives
    // SystemPorts and DefaultSettingsPath()), so that no test can reach the user's own.
    TfrmModule(PortEnumerator enumeratePorts, QString settingsPath, QWidget* parent = nullptr);
    ~TfrmModule() override;

    static const QColor clSkyBlue;

    // Controls, in declaration order.
    QMenuBar* mnuMain = nullptr;
    QMenu* mnuLanguage = nullptr;
    QAction* mnuEnglish = nullptr;
    QAction* mnuSimplified = nullptr;
    QAction* mnuTraditional = nullptr;
    QMenu* mnuFile = nullptr;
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

    // State.
    uint8_t PortOpened = 0;
    QString NetIP;
    QString NetPort;
    QString ComBaudRate;
    QString ComPortName;
    uint8_t PortType = kSerialLink;
    QString LanguageFlag;
    int LanguageIndex = kEnglish;
    // The lines of both views, the four receive counters and their rules.
    ReceiveModel& Recv = Session.Recv();
    // What ReadPort delivered and WritePort wrote, while a log is on.
    SessionLog& PortLog = Session.Log();
    int OpenTag() const { return openTag_; }
    // A press of the Open button is connecting: the button then cancels.
    bool Opening() const { return opening_; }

    // The dialog that asks for the log file; tests answer in the user's place.
    void SetLogDialog(LogDialog dialog) { logDialog_ = std::move(dialog); }

  protected:
    void showEvent(QShowEvent* e) override;
    void changeEvent(QEvent* e) override;

  private:
    void BuildControls();
    void BuildMenu();
    void TakeActivePageSettings();
    void OnOpened();
    void OnOpenFailed(const OpenFailure& failure);
    // Ends the look of an open under way: the cursor, the link choice and the button's caption.
    void EndOpening();
    // The link kind, the four link settings and the language as the fields hold them, and
    // back (all but the link kind, which the caller decides on).
    StoredSettings SettingsFields() const;
    void SetSettingsFields(const StoredSettings& s);
    void SetOpenLook(bool open);
    void SetBase(QWidget* w, const QColor& c);
    void SwitchLanguage(int index);
    // Makes the views and the send fields follow the View menu's choices.
    void ApplyViewOptions(const ViewOptions& options);
    void ShowBox(const QString& caption, const QString& text, const QString& detail = {});
    void StartLog(const LogChoice& choice);
    void ShowLogFault(const LanguageText& what, const QString& path, int error);

    PortCombo* portCombo_ = nullptr;          // cmbPort, as the box that lists the ports
    DefaultButton* defaultButton_ = nullptr;  // where Enter goes
    PortEnumerator enumeratePorts_;
    SettingsStore store_;
    int openTag_ = 0;       // the Open button's state: 0 closed, 1 open
    bool opening_ = false;  // an open is under way: the button shows Close and cancels it
    QColor windowBase_;
    LogDialog logDialog_ = AskLogFile;
    QString logFolder_;  // where the log dialog opens: the folder used last
    bool logAsking_ = false;
    QChar typedHigh_;  // the first half of a character typed into the text view
};

}  // namespace pv
