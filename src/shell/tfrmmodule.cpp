/*
 * The main window's behaviour beyond its layout: wiring at construction, opening and closing the
 * link, sending from the fields and the text view, the session log and the stored settings. Build
 * makes the controls and menus first, then the helpers that hang their menus on those, then loads
 * the stored settings through FormCreate, and joins the window set last. An open runs
 * OpenCommunication, then OpenPort, then the engine's opened or openFailed signal into OnOpened or
 * OnOpenFailed, both of which end the busy look through EndOpening. NetIP, NetPort, ComPortName
 * and ComBaudRate are references into settings_.values, so TakeActivePageSettings must run before
 * an open or a save reads them.
 */
#include "tfrmmodule.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QWindowStateChangeEvent>

#include "app/open_failure_text.h"
#include "lang/captions.h"
#include "lang/languages.h"
#include "line_panel.h"
#include "log_control.h"
#include "net_mode_menu.h"
#include "plain_box.h"
#include "port_combo.h"
#include "recv_view.h"
#include "send_box.h"
#include "send_tools.h"
#include "view_menu.h"
#include "views/send_composer.h"
#include "window_set.h"

namespace pv {

// The base colour of controls not in use: the views and send fields while closed, the link fields
// while open (see SetOpenLook).
const QColor TfrmModule::clSkyBlue(166, 202, 240);

// settings_ is built from store_, so store_ must stay declared before it in the class.
TfrmModule::TfrmModule(PortEnumerator enumeratePorts, QString settingsPath, QWidget* parent)
    : QMainWindow(parent), store_(settingsPath), settings_(store_) {
    // settingsPath is moved only here, after store_ has already been built from it in the
    // initializer list.
    windows_ = new WindowSet(this, std::move(enumeratePorts), std::move(settingsPath));
    Build();
}

void TfrmModule::Build() {
    // Window 1 is named frmModule; window 3, for example, is named frmModule3.
    setObjectName(number_ == 1 ? QStringLiteral("frmModule")
                               : QStringLiteral("frmModule%1").arg(number_));
    BuildControls();
    BuildMenu();
    // LinePanel, ViewMenu and SendTools put their menus before the Language menu's action, so
    // BuildMenu must already have run. NetModeMenu goes into the line panel's menu, so it must
    // follow LinePanel.
    linePanel = new LinePanel(this, mnuMain, mnuLanguage->menuAction(), Session, store_);
    netMode = new NetModeMenu(this, linePanel->menu, edIP, edPort, store_);
    viewMenu = new ViewMenu(this, mnuMain, mnuLanguage->menuAction(), store_);
    connect(viewMenu, &ViewMenu::changed, this, &TfrmModule::ApplyViewOptions);
    connect(viewMenu, &ViewMenu::timelineAsked, this, [this] { windows_->ShowTimeline(this); });
    // Each finished packet, sent or received, goes to the set's shared timeline, tagged with this
    // window's number.
    connect(&Session, &SessionEngine::packetEnded, this,
            [this](const QByteArray& bytes, qint64 firstUs, qint64 answerUs, bool sent) {
                TimelineEntry e;
                e.firstUs = firstUs;
                e.direction = sent ? TimelineEntry::Sent : TimelineEntry::Received;
                e.window = number_;
                e.bytes = bytes;
                e.answerUs = answerUs;
                windows_->AddToTimeline(std::move(e));
            });
    // A SOH edit takes effect at once and keeps the current on/off choice of the frame check.
    connect(edSOH, &QLineEdit::textChanged, this, [this](const QString& text) {
        Recv.SetFrameCheck(Recv.ChecksFrames(), SohValue(text));
    });
    // Applied once before any data arrives, so the model matches the menu's stored choices from
    // the start.
    ApplyViewOptions(viewMenu->Options());
    logControl_ = new LogControl(PortLog, nullptr, this);
    // AskLogFile is the default; tests replace it through SetLogDialog.
    SetLogDialog(AskLogFile);
    // The menu's check follows the log control's state, not the click itself.
    connect(logControl_, &LogControl::checked, mnuLogToFile, &QAction::setChecked);
    connect(logControl_, &LogControl::failed, this, &TfrmModule::ShowLogFault);
    connect(&Session, &SessionEngine::logFailed, logControl_, &LogControl::WriteFailed);
    connect(sendBox, &SendBox::checkAppended, linePanel, &LinePanel::ShowAppended);
    // The lambda reads LanguageIndex at each call, so a later language change reaches the Send
    // tools' texts.
    sendTools = new SendTools(this, mnuMain, mnuLanguage->menuAction(), *sendBox, Session, store_,
                              [this] { return LanguageIndex; });
    // Runs only after every helper exists, because it fills fields that those helpers already
    // watch.
    FormCreate();
    windows_->Join(this);
}

TfrmModule::~TfrmModule() {
    // The views outlive Recv, whose lines they paint.
    moRecv->Show(nullptr);
    moRecvHex->Show(nullptr);
}

// ---- start-up ---------------------------------------------------------------------------

void TfrmModule::FormCreate() {
    // Also sets LanguageIndex from the stored flag.
    int storedType = LoadSettings();
    // The list is filled first because it selects item 0. The stored texts set just below then
    // replace that selection; in the other order, item 0 would win.
    FillPortList();

    cmbPort->setEditText(ComPortName);
    cmbBaudrate->setEditText(ComBaudRate);
    edIP->setText(NetIP);
    edPort->setText(NetPort);

    // Any stored type other than kSerialLink shows the NET page.
    pcPort->setCurrentWidget(storedType == kSerialLink ? tsCom : tsNet);
}

// ---- open / close -----------------------------------------------------------------------

// The link kind and the two settings of the active page, as typed; the other page's settings
// keep what they held.
void TfrmModule::TakeActivePageSettings() {
    // Only the page shown is read: with NET shown, a port name typed on the COM page is neither
    // opened nor stored.
    if (PageKind() == kSerialLink) {
        ComPortName = cmbPort->currentText();
        ComBaudRate = cmbBaudrate->currentText();
    } else {
        NetIP = edIP->text();
        NetPort = edPort->text();
    }
}

LinkKind TfrmModule::PageKind() const {
    // Any page other than tsCom counts as a network link.
    return pcPort->currentWidget() == tsCom ? kSerialLink : kNetLink;
}

void TfrmModule::FillComPage(const QString& portName, const QString& lineSettings) {
    // When both texts are empty nothing changes, and the COM page is not brought forward.
    if (portName.isEmpty() && lineSettings.isEmpty()) {
        return;
    }
    if (!portName.isEmpty()) {
        cmbPort->setEditText(portName);
    }
    if (!lineSettings.isEmpty()) {
        cmbBaudrate->setEditText(lineSettings);
    }
    pcPort->setCurrentWidget(tsCom);
}

void TfrmModule::OpenCommunication() {
    // The settings are taken before any event can run, and the link choice is locked until
    // the open ends, so the link opened and the settings stored always agree.
    TakeActivePageSettings();
    if (PageKind() == kSerialLink) {
        // The exclusive open would refuse it too, but could not say which window holds it.
        const QString held = windows_->HeldElsewhere(ComPortName, this, LanguageIndex);
        if (!held.isEmpty()) {
            const LanguageTextTable& t = LanguageTexts();
            ShowBox(t.strErrorCaption[LanguageIndex], t.strOpenError[LanguageIndex], held);
            return;
        }
    }
    // The busy look is this window's: the others stay as they are.
    setCursor(Qt::WaitCursor);
    pcPort->setEnabled(false);
    // The button reads Close while connecting, so that a second press cancels (see btnOpenClick).
    btnOpen->setText(LanguageTexts().strClosePort[LanguageIndex]);
    // The open may end inside this call, so the busy look has to be in place first, or EndOpening
    // would run before the look it undoes.
    OpenPort();
}

void TfrmModule::EndOpening() {
    unsetCursor();
    // After a success OpenTag is 1, so the page stays locked and the button keeps Close. After a
    // failure or a cancel, both return to the closed state.
    pcPort->setEnabled(OpenTag() == 0);
    const LanguageTextTable& t = LanguageTexts();
    btnOpen->setText(OpenTag() != 0 ? t.strClosePort[LanguageIndex] : t.strOpenPort[LanguageIndex]);
}

void TfrmModule::SetOpenLook(bool open) {
    const LanguageTextTable& t = LanguageTexts();
    gbData->setEnabled(open);
    for (QWidget* w : std::initializer_list<QWidget*>{moRecv, edSend, edSendHex}) {
        // The two colours swap: while closed, the views and send fields are sky blue; while open,
        // the link fields are.
        SetBase(w, open ? windowBase_ : clSkyBlue);
    }
    for (QWidget* w : std::initializer_list<QWidget*>{cmbPort, cmbBaudrate, edIP, edPort}) {
        SetBase(w, open ? clSkyBlue : windowBase_);
    }
    pcPort->setEnabled(!open);
    btnOpen->setText(open ? t.strClosePort[LanguageIndex] : t.strOpenPort[LanguageIndex]);
}

void TfrmModule::btnOpenClick() {
    // While the engine reconnects an already open link, Opening() is false, so the press falls
    // through and closes the link.
    if (Opening()) {
        // A connect under way: the button reads Close, and pressing it gives the closed look back.
        Session.CancelOpen();
        EndOpening();
        return;
    }
    if (OpenTag() != 0) {
        ClosePort();
        SetOpenLook(false);
        return;
    }
    OpenCommunication();
}

// EndOpening runs first so that SetOpenLook has the last word on the button and the page. Focus
// moves to the text view so that typed keys go straight to the device.
void TfrmModule::OnOpened() {
    EndOpening();
    // Settings are stored only after a successful open; a failed or cancelled open stores nothing.
    SavePortSettings();
    SetOpenLook(true);
    // The counters were already reset when the open began; data that arrived during a connect is
    // cleared here.
    Recv.ResetCounters();
    moRecv->setFocus();
}

void TfrmModule::OnOpenFailed(const OpenFailure& failure) {
    EndOpening();
    const LanguageTextTable& t = LanguageTexts();
    ShowBox(t.strErrorCaption[LanguageIndex], t.strOpenError[LanguageIndex],
            OpenFailureText(failure, LanguageIndex));
}

void TfrmModule::ShowBox(const QString& caption, const QString& text, const QString& detail) {
    ShowPlainBox(this, caption, text, detail);
}

// ---- links ------------------------------------------------------------------------------

void TfrmModule::OpenPort() {
    Recv.ResetCounters();
    // Converts the field text to the local 8-bit encoding before it reaches the engine.
    const auto local = [](const QString& text) { return text.toLocal8Bit().toStdString(); };
    if (PageKind() == kSerialLink) {
        // Flow control comes from the line panel's Port menu, not from the page.
        Session.Open(SerialTarget{local(ComPortName), local(ComBaudRate), linePanel->Flow()});
    } else {
        // The network mode decides which kind of target the IP and port open.
        Session.Open(netMode->Target(local(NetIP), local(NetPort)));
    }
}

void TfrmModule::ClosePort() {
    Session.Close();
    // Updates the panel, which would otherwise keep showing the closed link's state.
    linePanel->Refresh();
}

void TfrmModule::WritePort(size_t length, const uint8_t* data) {
    // The engine takes the data first and the length second, the reverse of this method's order.
    Session.Write(data, length);
}

bool TfrmModule::ReadPort() {
    return Session.ReadPort();
}

// ---- receive view -----------------------------------------------------------------------

void TfrmModule::ShowReceived(const uint8_t* bytes, size_t count) {
    Recv.ShowReceived(bytes, count);
}

void TfrmModule::tmrPortTimer() {
    Session.Tick();
}

void TfrmModule::moRecvDblClick() {
    QCoreApplication::processEvents();
    Recv.ClearView(ReceiveModel::Text);
    QCoreApplication::processEvents();
}

void TfrmModule::moRecvHexDblClick() {
    QCoreApplication::processEvents();
    Recv.ClearView(ReceiveModel::Hex);
    QCoreApplication::processEvents();
}

void TfrmModule::ApplyViewOptions(const ViewOptions& options) {
    // The text view reads in this encoding, and the send fields and typed keys send in it.
    Recv.SetTextEncoding(options.encoding);
    Recv.SetTimestamps(options.timestamps);
    // Frames are looked for with the SOH field's value, whether its box is ticked or not.
    Recv.SetFrameCheck(options.checkFrames, SohValue(edSOH->text()));
    Recv.SetPackets(options.packets);
    Session.SetShowSent(options.showSent);
    Recv.SetPacketCheck(options.packetCheck);
    // The mark column and the frame counts are shown only when the model marks lines.
    moRecv->SetMarkColumn(Recv.MarksLines());
    linePanel->ShowFrameCounts(Recv.MarksLines());
}

// ---- send composer ----------------------------------------------------------------------

void TfrmModule::btnSendClick() {
    // The frame is built in the View menu's encoding. The hex field is then replaced by exactly
    // the bytes sent.
    const QByteArray frame = sendBox->Frame(Recv.Encoding());
    edSendHex->clear();
    edSendHex->setText(FormatHexLine(frame));
    WritePort(static_cast<size_t>(frame.size()),
              reinterpret_cast<const uint8_t*>(frame.constData()));
    // Goes into the history only after the write.
    sendTools->SentFromField(edSend);
}

void TfrmModule::btnSendHexClick() {
    QByteArray bytes;
    // On false nothing is written and the history stays as it is.
    if (!sendBox->HexLine(this, LanguageIndex, &bytes)) {
        return;
    }
    WritePort(static_cast<size_t>(bytes.size()),
              reinterpret_cast<const uint8_t*>(bytes.constData()));
    sendTools->SentFromField(edSendHex);
}

void TfrmModule::moRecvKeyPress(QChar key) {
    // Enter sends the bytes chosen under Send > Enter sends. Keys that type nothing give empty
    // bytes and are dropped.
    const QByteArray bytes = typedKeys_.Bytes(key, Recv.Encoding(), sendTools->EnterTyped());
    if (!bytes.isEmpty()) {
        Session.Write(reinterpret_cast<const uint8_t*>(bytes.constData()),
                      static_cast<size_t>(bytes.size()), true);
    }
}

// ---- session log ------------------------------------------------------------------------

void TfrmModule::mnuLogToFileClick() {
    // The menu's check is set by the checked signal connected in Build, not here.
    logControl_->Toggle(LanguageIndex);
}

void TfrmModule::SetLogDialog(LogDialog dialog) {
    logControl_->SetAsk(
        [this, dialog = std::move(dialog)](const LogDialogRequest& request, LogChoiceDone done) {
            dialog(this, request, std::move(done));
        });
}

// Shown without waiting for the user: it may come up in the middle of a poll, which must be
// able to finish while the box is open.
void TfrmModule::ShowLogFault(const LanguageText& what, const QString& path, int error) {
    OpenPlainBox(this, LanguageTexts().strErrorCaption[LanguageIndex],
                 LogFaultText(what, path, error, LanguageIndex));
}

// ---- settings ---------------------------------------------------------------------------

int TfrmModule::LoadSettings() {
    settings_.Load();
    LanguageIndex = LanguageIndexForFlag(LanguageFlag);
    // The stored link kind, which FormCreate uses to pick the page to show.
    return settings_.values.type;
}

void TfrmModule::SavePortSettings() {
    TakeActivePageSettings();
    // The link is open at this point, so PortType gives the kind of link opened, not only the page
    // shown.
    settings_.values.type = PortType();
    settings_.SaveOpened();
}

void TfrmModule::SaveLanguage() {
    settings_.SaveLanguage();
}

void TfrmModule::FillPortList() {
    // The list comes from the set's shared port enumerator.
    portCombo_->SetPorts(BuildPortEntries(windows_->Ports()));
    cmbPort->setCurrentIndex(0);
}

void TfrmModule::RefreshPortList() {
    portCombo_->RefreshPorts(BuildPortEntries(windows_->Ports()));
}

void TfrmModule::changeEvent(QEvent* e) {
    QMainWindow::changeEvent(e);
    if (e->type() != QEvent::WindowStateChange) {
        return;
    }
    const auto* change = static_cast<QWindowStateChangeEvent*>(e);
    // Any change from minimized to a non-minimized state counts, maximized included.
    const bool restored =
        (change->oldState() & Qt::WindowMinimized) && !(windowState() & Qt::WindowMinimized);
    // While a link is open its page is locked, and the drop-down reads the list anyway.
    if (restored && OpenTag() == 0) {
        RefreshPortList();
    }
}

}  // namespace pv
