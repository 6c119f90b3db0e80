#include "tfrmmodule.h"

#include <QMenu>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTabWidget>

#include "app/open_failure_text.h"
#include "app/openable_settings.h"
#include "hex_line_text.h"
#include "lang/captions.h"
#include "lang/languages.h"
#include "line_panel.h"
#include "plain_box.h"
#include "port_combo.h"
#include "recv_view.h"
#include "send_tools.h"
#include "view_menu.h"
#include "views/send_composer.h"
#include "views/text_encoder.h"

namespace pv {

const QColor TfrmModule::clSkyBlue(166, 202, 240);

TfrmModule::TfrmModule(PortEnumerator enumeratePorts, QString settingsPath, QWidget* parent)
    : QMainWindow(parent),
      enumeratePorts_(std::move(enumeratePorts)),
      store_(std::move(settingsPath)),
      logFolder_(QDir::homePath()) {
    setObjectName(QStringLiteral("frmModule"));
    BuildControls();
    BuildMenu();
    linePanel = new LinePanel(this, mnuMain, mnuLanguage->menuAction(), Session, store_);
    viewMenu = new ViewMenu(this, mnuMain, mnuLanguage->menuAction(), store_);
    connect(viewMenu, &ViewMenu::changed, this, &TfrmModule::ApplyViewOptions);
    connect(edSOH, &QLineEdit::textChanged, this, [this](const QString& text) {
        Recv.SetFrameCheck(Recv.ChecksFrames(), SohValue(text));
    });
    ApplyViewOptions(viewMenu->Options());
    sendTools = new SendTools(this, store_.FilePath());
    FormCreate();
}

TfrmModule::~TfrmModule() {
    if (opening_) {
        QGuiApplication::restoreOverrideCursor();  // closed while a connect was under way
    }
    // The views outlive Recv, whose lines they paint.
    moRecv->Show(nullptr);
    moRecvHex->Show(nullptr);
}

// ---- start-up ---------------------------------------------------------------------------

void TfrmModule::FormCreate() {
    SetSettingsFields(StoredSettings{});

    int storedType = LoadSettings();
    FillPortList();

    cmbPort->setEditText(ComPortName);
    cmbBaudrate->setEditText(ComBaudRate);
    edIP->setText(NetIP);
    edPort->setText(NetPort);

    if (storedType == kSerialLink) {
        pcPort->setCurrentWidget(tsCom);
        PortType = kSerialLink;
    } else {
        pcPort->setCurrentWidget(tsNet);
        PortType = kNetLink;
    }
    PortOpened = 0;
}

void TfrmModule::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    if (!e->spontaneous()) {
        if (QScreen* s = screen()) {
            QRect frame = frameGeometry();
            frame.moveCenter(s->availableGeometry().center());
            move(frame.topLeft());
        }
        FormShow();
    }
}

void TfrmModule::mnuExitClick() {
    close();
}

// ---- open / close -----------------------------------------------------------------------

// The link kind and the two settings of the active page, as typed; the other page's settings
// keep what they held.
void TfrmModule::TakeActivePageSettings() {
    if (pcPort->currentWidget() == tsCom) {
        PortType = kSerialLink;
        ComPortName = cmbPort->currentText();
        ComBaudRate = cmbBaudrate->currentText();
    } else {
        PortType = kNetLink;
        NetIP = edIP->text();
        NetPort = edPort->text();
    }
}

void TfrmModule::FillComPage(const QString& portName, const QString& lineSettings) {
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
    opening_ = true;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    pcPort->setEnabled(false);
    btnOpen->setText(LanguageTexts().strClosePort[LanguageIndex]);
    OpenPort();
}

void TfrmModule::EndOpening() {
    opening_ = false;
    QGuiApplication::restoreOverrideCursor();
    pcPort->setEnabled(openTag_ == 0);
    const LanguageTextTable& t = LanguageTexts();
    btnOpen->setText(openTag_ != 0 ? t.strClosePort[LanguageIndex] : t.strOpenPort[LanguageIndex]);
}

void TfrmModule::SetOpenLook(bool open) {
    const LanguageTextTable& t = LanguageTexts();
    gbData->setEnabled(open);
    for (QWidget* w : std::initializer_list<QWidget*>{moRecv, edSend, edSendHex}) {
        SetBase(w, open ? windowBase_ : clSkyBlue);
    }
    for (QWidget* w : std::initializer_list<QWidget*>{cmbPort, cmbBaudrate, edIP, edPort}) {
        SetBase(w, open ? clSkyBlue : windowBase_);
    }
    openTag_ = open ? 1 : 0;
    pcPort->setEnabled(!open);
    btnOpen->setText(open ? t.strClosePort[LanguageIndex] : t.strOpenPort[LanguageIndex]);
}

void TfrmModule::btnOpenClick() {
    if (opening_) {
        // A connect under way: the button reads Close, and pressing it gives the closed look back.
        Session.CancelOpen();
        EndOpening();
        return;
    }
    if (openTag_ != 0) {
        SetOpenLook(false);
        if (PortOpened == 1) {
            PortOpened = 0;
            PortPoll->Stop();
            ClosePort();
        }
        return;
    }
    OpenCommunication();
}

void TfrmModule::OnOpened() {
    EndOpening();
    SavePortSettings();
    PortOpened = 1;
    SetOpenLook(true);
    Recv.ResetCounters();
    moRecv->setFocus();
}

void TfrmModule::OnOpenFailed(const OpenFailure& failure) {
    EndOpening();
    PortOpened = 0;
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
    const auto local = [](const QString& text) { return text.toLocal8Bit().toStdString(); };
    if (PortType == kSerialLink) {
        Session.Open(SerialTarget{local(ComPortName), local(ComBaudRate), linePanel->Flow()});
    } else {
        Session.Open(NetTarget{local(NetIP), local(NetPort)});
    }
}

void TfrmModule::ClosePort() {
    Session.Close();
    linePanel->Refresh();
}

void TfrmModule::WritePort(size_t length, const uint8_t* data) {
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
    moRecv->SetMarkColumn(options.checkFrames);
    linePanel->ShowFrameCounts(options.checkFrames);
}

// ---- send composer ----------------------------------------------------------------------

void TfrmModule::btnSendClick() {
    SendOptions options;
    options.soh = chkSOH->isChecked();
    options.sohText = edSOH->text();
    options.bcc = chkBCC->isChecked();
    options.eof = chkEOF->isChecked();
    QByteArray frame = BuildSendFrame(EncodeText(edSend->text(), Recv.Encoding()), options);
    edSendHex->clear();
    edSendHex->setText(FormatHexLine(frame));
    WritePort(static_cast<size_t>(frame.size()),
              reinterpret_cast<const uint8_t*>(frame.constData()));
    sendTools->SentFromField(edSend);
}

void TfrmModule::btnSendHexClick() {
    const QString text = edSendHex->text();
    const HexLineResult line = ParseHexLine(text);
    if (!line.ok) {
        RefuseHexLine(this, LanguageTexts().strHexRefused, text, line, LanguageIndex, edSendHex);
        return;
    }
    WritePort(static_cast<size_t>(line.bytes.size()),
              reinterpret_cast<const uint8_t*>(line.bytes.constData()));
    sendTools->SentFromField(edSendHex);
}

void TfrmModule::moRecvKeyPress(QChar key) {
    if (key == QLatin1Char('\r')) {
        const QByteArray enter = sendTools->EnterTyped();
        WritePort(static_cast<size_t>(enter.size()),
                  reinterpret_cast<const uint8_t*>(enter.constData()));
        return;
    }
    const TextEncoding encoding = Recv.Encoding();
    if (encoding == TextEncoding::Bytes) {
        const uint8_t byte = static_cast<uint8_t>(key.unicode() & 0xFF);
        WritePort(1, &byte);
        return;
    }
    // A character of an encoding goes out as its bytes; one past U+FFFF comes in two halves.
    if (key.isHighSurrogate()) {
        typedHigh_ = key;
        return;
    }
    QString typed(key);
    if (key.isLowSurrogate() && !typedHigh_.isNull()) {
        typed.prepend(typedHigh_);
    }
    typedHigh_ = QChar();
    const QByteArray bytes = EncodeText(typed, encoding);
    WritePort(static_cast<size_t>(bytes.size()),
              reinterpret_cast<const uint8_t*>(bytes.constData()));
}

// ---- session log ------------------------------------------------------------------------

void TfrmModule::mnuLogToFileClick() {
    if (PortLog.IsOn()) {
        const int error = PortLog.Stop();
        mnuLogToFile->setChecked(false);
        if (error != 0) {
            ShowLogFault(LanguageTexts().strLogWriteError, PortLog.Path(), error);
        }
        return;
    }
    mnuLogToFile->setChecked(false);  // checked once a log is open, not before
    if (logAsking_) {
        return;
    }
    logAsking_ = true;
    const LogDialogRequest request =
        MakeLogDialogRequest(LanguageIndex, logFolder_, QDateTime::currentDateTime());
    logDialog_(this, request, [this](const LogChoice& choice) {
        logAsking_ = false;
        StartLog(choice);
    });
}

void TfrmModule::StartLog(const LogChoice& choice) {
    if (choice.path.isEmpty()) {
        return;  // cancelled
    }
    logFolder_ = QFileInfo(choice.path).absolutePath();
    int error = 0;
    if (!PortLog.Start(choice.path, choice.format, &error)) {
        ShowLogFault(LanguageTexts().strLogCreateError, choice.path, error);
        return;
    }
    mnuLogToFile->setChecked(true);
}

// Shown without waiting for the user: it may come up in the middle of a poll, which must be
// able to finish while the box is open.
void TfrmModule::ShowLogFault(const LanguageText& what, const QString& path, int error) {
    OpenPlainBox(this, LanguageTexts().strErrorCaption[LanguageIndex],
                 LogFaultText(what, path, error, LanguageIndex));
}

// ---- settings ---------------------------------------------------------------------------

StoredSettings TfrmModule::SettingsFields() const {
    StoredSettings s;
    s.type = PortType;
    s.comBaudRate = ComBaudRate;
    s.comPortName = ComPortName;
    s.netIP = NetIP;
    s.netPort = NetPort;
    s.languageFlag = LanguageFlag;
    return s;
}

void TfrmModule::SetSettingsFields(const StoredSettings& s) {
    ComBaudRate = s.comBaudRate;
    ComPortName = s.comPortName;
    NetIP = s.netIP;
    NetPort = s.netPort;
    LanguageFlag = s.languageFlag;
    LanguageIndex = LanguageIndexForFlag(LanguageFlag);
}

int TfrmModule::LoadSettings() {
    StoredSettings s = SettingsFields();
    s.type = kSerialLink;  // what is returned when nothing could be read
    store_.Load(s);
    SetSettingsFields(s);
    return s.type;
}

void TfrmModule::SavePortSettings() {
    TakeActivePageSettings();
    StoredSettings stored;
    store_.Load(stored);
    store_.SavePortSettings(OpenableSettings(SettingsFields(), stored));
}

void TfrmModule::SaveLanguage() {
    store_.SaveLanguage(LanguageFlag);
}

void TfrmModule::FillPortList() {
    portCombo_->SetPorts(BuildPortEntries(enumeratePorts_));
    cmbPort->setCurrentIndex(0);
}

void TfrmModule::RefreshPortList() {
    portCombo_->RefreshPorts(BuildPortEntries(enumeratePorts_));
}

void TfrmModule::changeEvent(QEvent* e) {
    QMainWindow::changeEvent(e);
    if (e->type() != QEvent::WindowStateChange) {
        return;
    }
    const auto* change = static_cast<QWindowStateChangeEvent*>(e);
    const bool restored =
        (change->oldState() & Qt::WindowMinimized) && !(windowState() & Qt::WindowMinimized);
    // While a link is open its page is locked, and the drop-down reads the list anyway.
    if (restored && openTag_ == 0) {
        RefreshPortList();
    }
}

}  // namespace pv
