#include "tfrmmodule.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>

#include "app/open_failure_text.h"
#include "lang/captions.h"
#include "lang/language_font.h"
#include "lang/languages.h"
#include "port_combo.h"
#include "recv_view.h"
#include "views/send_composer.h"

namespace pv {

const QColor TfrmModule::clSkyBlue(166, 202, 240);

namespace {

const char* const kBaudItems[] = {
    "4800,n,8,1",   "4800,e,8,1",   "9600,n,8,1",   "9600,e,8,1",   "19200,n,8,1",  "19200,e,8,1",
    "38400,n,8,1",  "38400,e,8,1",  "57600,n,8,1",  "57600,e,8,1",  "115200,n,8,1", "115200,e,8,1",
    "230400,n,8,1", "230400,e,8,1", "460800,n,8,1", "460800,e,8,1", "921600,n,8,1", "921600,e,8,1",
};

// QLineEdit cuts text at 32767 characters unless told otherwise; these fields have no limit.
constexpr int kNoLengthLimit = 1 << 30;

template <typename W>
W* Place(W* w, int left, int top, int width, int height) {
    w->setGeometry(left, top, width, height);
    return w;
}

QLabel* RightLabel(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignTop);
    return l;
}

template <typename Combo = QComboBox>
Combo* EditableCombo(QWidget* parent) {
    auto* c = new Combo(parent);
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);  // typed text stays text, never a new item
    c->setCompleter(nullptr);                 // and is never completed to an item
    return c;
}

// The width of the longest line of `text`, with a character's room to spare for the margins
// a selectable label keeps around its text.
int PlainTextWidth(const QFontMetrics& metrics, const QString& text) {
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        widest = std::max(widest, metrics.horizontalAdvance(line));
    }
    return widest + metrics.height();
}

}  // namespace

TfrmModule::TfrmModule(PortEnumerator enumeratePorts, QString settingsPath, QWidget* parent)
    : QMainWindow(parent),
      enumeratePorts_(std::move(enumeratePorts)),
      store_(std::move(settingsPath)),
      logFolder_(QDir::homePath()) {
    setObjectName(QStringLiteral("frmModule"));
    BuildControls();
    BuildMenu();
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

void TfrmModule::BuildControls() {
    setWindowTitle(QStringLiteral("Portvane"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFont(DesignTimeFont());

    auto* client = new QWidget(this);
    client->setFixedSize(772, 638);
    setCentralWidget(client);
    windowBase_ = client->palette().color(QPalette::Base);

    // Docking is fixed because the window is: Panel1 on top, gbData filling the rest.
    gbData = Place(new QGroupBox(client), 0, 113, 772, 525);
    gbData->setObjectName(QStringLiteral("gbData"));

    gbRecv = Place(new QGroupBox(QStringLiteral("Reciver data"), gbData), 2, 18, 768, 223);
    moRecv = Place(new RecvView(gbRecv), 2, 18, 764, 203);
    gbRecvHex =
        Place(new QGroupBox(QStringLiteral("Reciver data (Hex)"), gbData), 2, 241, 768, 203);
    moRecvHex = Place(new RecvView(gbRecvHex), 2, 18, 764, 183);
    gbSend = Place(new QGroupBox(QStringLiteral("Send data"), gbData), 2, 444, 768, 79);

    edSend = Place(new QLineEdit(QStringLiteral("A"), gbSend), 8, 17, 417, 24);
    edSendHex = Place(new QLineEdit(QStringLiteral("42 31 0D"), gbSend), 8, 49, 630, 24);
    btnSendHex = Place(new QPushButton(QStringLiteral("Send (Hex)"), gbSend), 640, 48, 121, 25);
    btnSend = Place(new QPushButton(QStringLiteral("Send"), gbSend), 640, 16, 121, 25);
    chkEOF = Place(new QCheckBox(QStringLiteral("EOF"), gbSend), 587, 16, 49, 25);
    chkSOH = Place(new QCheckBox(QStringLiteral("SOH"), gbSend), 431, 18, 49, 25);
    edSOH = Place(new QLineEdit(QStringLiteral("01"), gbSend), 486, 17, 25, 24);
    chkBCC = Place(new QCheckBox(QStringLiteral("BCC"), gbSend), 523, 16, 49, 25);

    Panel1 = Place(new QFrame(client), 0, 0, 772, 113);
    Panel1->setFrameShape(QFrame::NoFrame);
    btnOpen = Place(new QPushButton(QStringLiteral("Open"), Panel1), 374, 32, 396, 81);
    pcPort = Place(new QTabWidget(Panel1), 8, 8, 360, 105);

    // The link fields start as a first start shows them.
    const StoredSettings defaults;
    tsCom = new QWidget;
    lblSpeed = Place(RightLabel(QStringLiteral("Speed:"), tsCom), 0, 45, 71, 28);
    lblPort = Place(RightLabel(QStringLiteral("Port:"), tsCom), 0, 9, 71, 28);
    auto* portCombo = Place(EditableCombo<PortCombo>(tsCom), 80, 5, 225, 24);
    cmbPort = portCombo;
    cmbBaudrate = Place(EditableCombo(tsCom), 80, 43, 225, 24);
    pcPort->addTab(tsCom, QStringLiteral("COM"));

    tsNet = new QWidget;
    lblNetPort = Place(RightLabel(QStringLiteral("Port:"), tsNet), 0, 45, 73, 28);
    lblIP = Place(RightLabel(QStringLiteral("IP:"), tsNet), 0, 9, 73, 28);
    edPort = Place(new QLineEdit(defaults.netPort, tsNet), 80, 43, 81, 24);
    edIP = Place(new QLineEdit(defaults.netIP, tsNet), 80, 5, 225, 24);
    pcPort->addTab(tsNet, QStringLiteral("NET"));
    pcPort->setCurrentWidget(tsCom);

    // Settings beyond the tree.
    for (RecvView* v : {moRecv, moRecvHex}) {
        v->setFont(FixedPitchFont());
        v->WarmUp();
        SetBase(v, clSkyBlue);
    }
    moRecv->Show(&Recv.Lines(ReceiveModel::Text));
    moRecvHex->Show(&Recv.Lines(ReceiveModel::Hex));
    moRecv->SetTerminalKeys(true);
    moRecvHex->SetFramePhase(20);  // half a frame after the text view
    for (QLineEdit* e : {edSend, edSendHex, edPort}) {
        e->setMaxLength(kNoLengthLimit);
    }
    edSOH->setMaxLength(2);
    edIP->setMaxLength(15);
    chkEOF->setChecked(true);
    cmbPort->addItem(defaults.comPortName);
    cmbPort->setCurrentIndex(0);
    for (const char* item : kBaudItems) {
        cmbBaudrate->addItem(QString::fromLatin1(item));
    }
    cmbBaudrate->setCurrentIndex(cmbBaudrate->findText(defaults.comBaudRate));

    tmrPort = Session.Timer();
    PortPoll = Session.Gate();

    // Tab order among siblings, as declared.
    setTabOrder(edSend, edSendHex);
    setTabOrder(edSendHex, btnSendHex);
    setTabOrder(btnSendHex, btnSend);
    setTabOrder(btnSend, chkEOF);
    setTabOrder(chkEOF, chkSOH);
    setTabOrder(chkSOH, edSOH);
    setTabOrder(edSOH, chkBCC);
    setTabOrder(cmbPort, cmbBaudrate);
    setTabOrder(edPort, edIP);

    // The Open button is the window's default button: Enter in these fields clicks it. A
    // focused push button takes Enter itself, and the tab bar hands it to the default button.
    for (QWidget* w :
         std::initializer_list<QWidget*>{edSend, edSendHex, edSOH, edIP, edPort, chkEOF, chkSOH,
                                         chkBCC, btnOpen, btnSend, btnSendHex, pcPort->tabBar()}) {
        w->installEventFilter(this);
    }
    for (QComboBox* c : {cmbPort, cmbBaudrate}) {
        c->installEventFilter(this);
        c->lineEdit()->installEventFilter(this);
    }

    connect(btnOpen, &QPushButton::clicked, this, &TfrmModule::btnOpenClick);
    connect(btnSend, &QPushButton::clicked, this, &TfrmModule::btnSendClick);
    connect(btnSendHex, &QPushButton::clicked, this, &TfrmModule::btnSendHexClick);
    connect(moRecv, &RecvView::typed, this, &TfrmModule::moRecvKeyPress);
    connect(moRecv, &RecvView::doubleClicked, this, &TfrmModule::moRecvDblClick);
    connect(moRecvHex, &RecvView::doubleClicked, this, &TfrmModule::moRecvHexDblClick);
    // The window's own handler runs each tick, as the program is known to.
    disconnect(PortPoll, &PollGate::tick, &Session, nullptr);
    connect(PortPoll, &PollGate::tick, this, &TfrmModule::tmrPortTimer);
    connect(&Session, &SessionEngine::opened, this, &TfrmModule::OnOpened);
    connect(&Session, &SessionEngine::openFailed, this, &TfrmModule::OnOpenFailed);
    connect(portCombo, &PortCombo::popupAboutToShow, this, &TfrmModule::RefreshPortList);

    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

void TfrmModule::BuildMenu() {
    mnuMain = menuBar();
    mnuFile = mnuMain->addMenu(QStringLiteral("File"));
    // No Ctrl shortcut: Ctrl+letter typed into moRecv goes to the device.
    mnuLogToFile = mnuFile->addAction(QStringLiteral("Log to file..."));
    mnuLogToFile->setCheckable(true);
    mnuExit = mnuFile->addAction(QStringLiteral("Exit"));
    mnuLanguage = mnuMain->addMenu(QStringLiteral("Language"));
    mnuEnglish = mnuLanguage->addAction(QStringLiteral("English"));
    mnuSimplified = mnuLanguage->addAction(QStringLiteral("Simplified Chinese"));
    mnuTraditional = mnuLanguage->addAction(QStringLiteral("Traditional Chinese"));
    for (QAction* a : {mnuEnglish, mnuSimplified, mnuTraditional}) {
        a->setCheckable(true);
    }
    mnuAbout = mnuMain->addAction(QStringLiteral("&About"));

    connect(mnuLogToFile, &QAction::triggered, this, &TfrmModule::mnuLogToFileClick);
    connect(&Session, &SessionEngine::logFailed, this, [this](int error) {
        mnuLogToFile->setChecked(false);
        ShowLogFault(LanguageTexts().strLogWriteError, PortLog.Path(), error);
    });
    connect(mnuExit, &QAction::triggered, this, &TfrmModule::mnuExitClick);
    connect(mnuEnglish, &QAction::triggered, this, &TfrmModule::mnuEnglishClick);
    connect(mnuSimplified, &QAction::triggered, this, &TfrmModule::mnuSimplifiedClick);
    connect(mnuTraditional, &QAction::triggered, this, &TfrmModule::mnuTraditionalClick);
    connect(mnuAbout, &QAction::triggered, this, &TfrmModule::mnuAboutClick);
}

void TfrmModule::SetBase(QWidget* w, const QColor& c) {
    QPalette p = w->palette();
    p.setColor(QPalette::Base, c);
    w->setPalette(p);
}

bool TfrmModule::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) &&
            (k->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            QPushButton* target = btnOpen;
            if (watched == btnSend || watched == btnSendHex) {
                target = static_cast<QPushButton*>(watched);
            }
            if (target->isEnabled()) {
                target->click();
            }
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, e);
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
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, this);
    box.button(QMessageBox::Ok)->setIcon(QIcon());  // a plain box: no picture anywhere
    if (!detail.isEmpty()) {
        box.setInformativeText(detail);
        // The detail carries typed names and paths: never let one read as markup.
        if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
            label->setTextFormat(Qt::PlainText);
            // Wide enough that a command in it stays on one line, and it can be copied.
            label->setMinimumWidth(std::min(PlainTextWidth(label->fontMetrics(), detail), 600));
            label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        } else {
            box.setInformativeText(Qt::convertFromPlainText(detail));
        }
    }
    box.exec();
}

// ---- links ------------------------------------------------------------------------------

void TfrmModule::OpenPort() {
    Recv.ResetCounters();
    LinkTarget target;
    target.kind = static_cast<LinkKind>(PortType);
    target.portName = ComPortName.toLocal8Bit().toStdString();
    target.lineSettings = ComBaudRate.toLocal8Bit().toStdString();
    target.address = NetIP.toLocal8Bit().toStdString();
    target.tcpPort = NetPort.toLocal8Bit().toStdString();
    Session.Open(target);
}

void TfrmModule::ClosePort() {
    Session.Close();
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

// ---- send composer ----------------------------------------------------------------------

void TfrmModule::btnSendClick() {
    SendOptions options;
    options.soh = chkSOH->isChecked();
    options.sohText = edSOH->text();
    options.bcc = chkBCC->isChecked();
    options.eof = chkEOF->isChecked();
    QByteArray frame = BuildSendFrame(edSend->text().toLocal8Bit(), options);
    edSendHex->clear();
    edSendHex->setText(FormatHexLine(frame));
    WritePort(static_cast<size_t>(frame.size()),
              reinterpret_cast<const uint8_t*>(frame.constData()));
}

void TfrmModule::btnSendHexClick() {
    QByteArray bytes = ParseHexLine(edSendHex->text());
    WritePort(static_cast<size_t>(bytes.size()),
              reinterpret_cast<const uint8_t*>(bytes.constData()));
}

void TfrmModule::moRecvKeyPress(QChar key) {
    const uint8_t byte = static_cast<uint8_t>(key.unicode() & 0xFF);
    WritePort(1, &byte);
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
    auto* box =
        new QMessageBox(QMessageBox::NoIcon, LanguageTexts().strErrorCaption[LanguageIndex],
                        LogFaultText(what, path, error, LanguageIndex), QMessageBox::Ok, this);
    box->button(QMessageBox::Ok)->setIcon(QIcon());
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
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
    store_.SavePortSettings(SettingsFields());
}

void TfrmModule::SaveLanguage() {
    store_.SaveLanguage(LanguageFlag);
}

void TfrmModule::FillPortList() {
    SetPortItems(BuildPortEntries(enumeratePorts_));
    cmbPort->setCurrentIndex(0);
}

void TfrmModule::SetPortItems(const QList<PortEntry>& ports) {
    cmbPort->clear();
    for (const PortEntry& port : ports) {
        cmbPort->addItem(port.name);
        const QString tip = PortToolTip(port);
        if (!tip.isEmpty()) {
            cmbPort->setItemData(cmbPort->count() - 1, tip, Qt::ToolTipRole);
        }
    }
}

bool TfrmModule::PortItemsAre(const QList<PortEntry>& ports) const {
    if (cmbPort->count() != ports.size()) {
        return false;
    }
    for (int i = 0; i < cmbPort->count(); ++i) {
        if (cmbPort->itemText(i) != ports[i].name ||
            cmbPort->itemData(i, Qt::ToolTipRole).toString() != PortToolTip(ports[i])) {
            return false;
        }
    }
    return true;
}

void TfrmModule::RefreshPortList() {
    const QList<PortEntry> ports = BuildPortEntries(enumeratePorts_);
    if (PortItemsAre(ports)) {
        return;
    }
    // Replacing the items moves the current index, which rewrites the field: put back what
    // the user had there, caret and selection included.
    QLineEdit* edit = cmbPort->lineEdit();
    const QString text = edit->text();
    const int cursor = edit->cursorPosition();
    const int selectionStart = edit->selectionStart();
    const int selectionLength = edit->selectionLength();
    const QSignalBlocker quiet(cmbPort);
    SetPortItems(ports);
    cmbPort->setCurrentIndex(
        std::max(0, cmbPort->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive)));
    cmbPort->setEditText(text);
    if (selectionStart >= 0) {
        edit->setSelection(selectionStart, selectionLength);
    } else {
        edit->setCursorPosition(cursor);
    }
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

// ---- language ---------------------------------------------------------------------------

void TfrmModule::SetLanguageFont(QWidget* target) {
    target->setFont(FontForLanguage(LanguageIndex, target->font()));
    // Live controls only: disabled ones keep the style's greyed text, or they would look live.
    QPalette p = target->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        for (QPalette::ColorRole role :
             {QPalette::WindowText, QPalette::ButtonText, QPalette::Text}) {
            p.setColor(group, role, LanguageFontColor(LanguageIndex));
        }
    }
    target->setPalette(p);
}

void TfrmModule::FormShow() {
    const LanguageTextTable& t = LanguageTexts();
    const int i = LanguageIndex;
    SetLanguageFont(this);
    mnuEnglish->setChecked(i == kEnglish);
    mnuSimplified->setChecked(i == kSimplifiedChinese);
    mnuTraditional->setChecked(i == kTraditionalChinese);

    setWindowTitle(t.strTitle[i]);
    mnuLanguage->setTitle(t.strLanguage[i]);
    mnuEnglish->setText(t.strLanguageNames[kEnglish]);
    mnuSimplified->setText(t.strLanguageNames[kSimplifiedChinese]);
    mnuTraditional->setText(t.strLanguageNames[kTraditionalChinese]);
    mnuFile->setTitle(t.strFile[i]);
    mnuAbout->setText(t.strAbout[i]);
    mnuLogToFile->setText(t.strLogToFile[i]);
    mnuExit->setText(t.strExit[i]);
    btnOpen->setText(openTag_ != 0 ? t.strClosePort[i] : t.strOpenPort[i]);
    pcPort->setTabText(pcPort->indexOf(tsNet), t.strNet[i]);
    pcPort->setTabText(pcPort->indexOf(tsCom), t.strCom[i]);
    lblPort->setText(t.strPort[i]);
    lblNetPort->setText(t.strPort[i]);
    lblSpeed->setText(t.strSpeed[i]);
    gbRecv->setTitle(t.strReceiveData[i]);
    gbRecvHex->setTitle(t.strReceiveData[i] + QStringLiteral("(HEX)"));
    gbSend->setTitle(t.strSendData[i]);
    btnSend->setText(t.strSend[i]);
    btnSendHex->setText(t.strSend[i] + QStringLiteral("(HEX)"));
}

void TfrmModule::SwitchLanguage(int index) {
    LanguageIndex = index;
    LanguageFlag = LanguageFlagFor(index);
    SaveLanguage();
    FormShow();
}

void TfrmModule::mnuEnglishClick() {
    SwitchLanguage(kEnglish);
}
void TfrmModule::mnuSimplifiedClick() {
    SwitchLanguage(kSimplifiedChinese);
}
void TfrmModule::mnuTraditionalClick() {
    SwitchLanguage(kTraditionalChinese);
}

void TfrmModule::mnuAboutClick() {
    const LanguageTextTable& t = LanguageTexts();
    ShowBox(t.strAboutCaption[LanguageIndex], t.strAboutText[LanguageIndex]);
}

}  // namespace pv
