#include "tfrmmodule.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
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
#include <QTabWidget>
#include <QTimer>

#include "lang/captions.h"
#include "language_font.h"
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

QComboBox* EditableCombo(QWidget* parent) {
    auto* c = new QComboBox(parent);
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);  // typed text stays text, never a new item
    c->setCompleter(nullptr);                 // and is never completed to an item
    return c;
}

}  // namespace

TfrmModule::TfrmModule(PortEnumerator enumeratePorts, QWidget* parent)
    : QMainWindow(parent), enumeratePorts_(std::move(enumeratePorts)) {
    setObjectName(QStringLiteral("frmModule"));
    BuildControls();
    BuildMenu();
    FormCreate();
}

TfrmModule::~TfrmModule() {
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

    tsCom = new QWidget;
    lblSpeed = Place(RightLabel(QStringLiteral("Speed:"), tsCom), 0, 45, 71, 28);
    lblPort = Place(RightLabel(QStringLiteral("Port:"), tsCom), 0, 9, 71, 28);
    cmbPort = Place(EditableCombo(tsCom), 80, 5, 225, 24);
    cmbBaudrate = Place(EditableCombo(tsCom), 80, 43, 225, 24);
    pcPort->addTab(tsCom, QStringLiteral("COM"));

    tsNet = new QWidget;
    lblNetPort = Place(RightLabel(QStringLiteral("Port:"), tsNet), 0, 45, 73, 28);
    lblIP = Place(RightLabel(QStringLiteral("IP:"), tsNet), 0, 9, 73, 28);
    edPort = Place(new QLineEdit(QStringLiteral("5003"), tsNet), 80, 43, 81, 24);
    edIP = Place(new QLineEdit(QStringLiteral("192.168.1.101"), tsNet), 80, 5, 225, 24);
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
    for (QLineEdit* e : {edSend, edSendHex, edPort})
        e->setMaxLength(kNoLengthLimit);
    edSOH->setMaxLength(2);
    edIP->setMaxLength(15);
    chkEOF->setChecked(true);
    cmbPort->addItem(QStringLiteral("COM1"));
    cmbPort->setCurrentIndex(0);
    for (const char* item : kBaudItems)
        cmbBaudrate->addItem(QString::fromLatin1(item));
    cmbBaudrate->setCurrentIndex(10);

    tmrPort = new QTimer(this);
    tmrPort->setTimerType(Qt::PreciseTimer);
    tmrPort->setInterval(1);
    PortPoll = new PollGate(tmrPort, this);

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

    // The Open button is the window's default button: Enter in these fields clicks it.
    for (QWidget* w : std::initializer_list<QWidget*>{edSend, edSendHex, edSOH, edIP, edPort,
                                                      chkEOF, chkSOH, chkBCC}) {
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
    connect(PortPoll, &PollGate::tick, this, &TfrmModule::tmrPortTimer);

    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

void TfrmModule::BuildMenu() {
    mnuMain = menuBar();
    mnuFile = mnuMain->addMenu(QStringLiteral("File"));
    mnuExit = mnuFile->addAction(QStringLiteral("Exit"));
    mnuLanguage = mnuMain->addMenu(QStringLiteral("Language"));
    mnuEnglish = mnuLanguage->addAction(QStringLiteral("English"));
    mnuSimplified = mnuLanguage->addAction(QStringLiteral("Simplified Chinese"));
    mnuTraditional = mnuLanguage->addAction(QStringLiteral("Traditional Chinese"));
    for (QAction* a : {mnuEnglish, mnuSimplified, mnuTraditional})
        a->setCheckable(true);
    mnuAbout = mnuMain->addAction(QStringLiteral("&About"));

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
            if (btnOpen->isEnabled())
                btnOpen->click();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, e);
}

// ---- start-up ---------------------------------------------------------------------------

void TfrmModule::FormCreate() {
    ComPortName = QStringLiteral("COM1");
    ComBaudRate = QStringLiteral("115200,n,8,1");
    NetPort = QStringLiteral("5003");
    NetIP = QStringLiteral("192.168.1.101");
    LanguageFlag = QStringLiteral("English");
    LanguageIndex = 0;

    int storedType = LoadSettings();
    FillPortList();

    cmbPort->setEditText(ComPortName);
    cmbBaudrate->setEditText(ComBaudRate);
    edIP->setText(NetIP);
    edPort->setText(NetPort);

    if (storedType == 0) {
        pcPort->setCurrentWidget(tsCom);
        PortType = 0;
    } else {
        pcPort->setCurrentWidget(tsNet);
        PortType = 1;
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
        PortType = 0;
        ComPortName = cmbPort->currentText();
        ComBaudRate = cmbBaudrate->currentText();
    } else {
        PortType = 1;
        NetIP = edIP->text();
        NetPort = edPort->text();
    }
}

bool TfrmModule::OpenCommunication() {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    QCoreApplication::processEvents();
    TakeActivePageSettings();
    bool opened = OpenPort();
    QGuiApplication::restoreOverrideCursor();
    QCoreApplication::processEvents();
    return opened;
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
    if (openTag_ != 0) {
        SetOpenLook(false);
        if (PortOpened == 1) {
            PortOpened = 0;
            PortPoll->Stop();
            ClosePort();
        }
        return;
    }
    if (OpenCommunication()) {
        SavePortSettings();
        PortOpened = 1;
        SetOpenLook(true);
        Recv.ResetCounters();
        PortPoll->Start(ActiveLink().Fd());
        moRecv->setFocus();
    } else {
        PortOpened = 0;
        const LanguageTextTable& t = LanguageTexts();
        ShowBox(t.strErrorCaption[LanguageIndex], t.strOpenError[LanguageIndex]);
    }
}

void TfrmModule::ShowBox(const QString& caption, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, this);
    box.button(QMessageBox::Ok)->setIcon(QIcon());  // a plain box: no picture anywhere
    box.exec();
}

// ---- links ------------------------------------------------------------------------------

Link& TfrmModule::ActiveLink() {
    if (PortType == 1)
        return net_;
    return serial_;
}

bool TfrmModule::OpenPort() {
    Recv.ResetCounters();
    if (serial_.IsOpen() || net_.IsOpen())
        return false;  // a nested click already opened one
    if (PortType == 1) {
        return net_.Open(NetIP.toLocal8Bit().toStdString(), NetPort.toLocal8Bit().toStdString());
    }
    return serial_.Open(ComPortName.toLocal8Bit().toStdString(),
                        ComBaudRate.toLocal8Bit().toStdString());
}

void TfrmModule::ClosePort() {
    ActiveLink().Close();
}

void TfrmModule::WritePort(size_t length, const uint8_t* data) {
    ActiveLink().Write(data, length);
}

bool TfrmModule::ReadPort() {
    uint8_t buffer[kPollBufferSize];
    size_t n = ActiveLink().Poll(buffer);
    if (n == 0)
        return false;
    ShowReceived(buffer, n);
    return true;
}

// ---- receive view -----------------------------------------------------------------------

void TfrmModule::ShowReceived(const uint8_t* bytes, size_t count) {
    Recv.ShowReceived(bytes, count);
}

void TfrmModule::tmrPortTimer() {
    // PortPoll never starts a tick while one runs, so ticks cannot nest; open and close start
    // and stop it.
    if (ReadPort()) {
        // Deleting a line is bookkeeping now; events run once after the trim, not after every
        // line, since letting them run costs far more than the deletion itself.
        Recv.Trim();
        // An empty poll changed nothing, so the event loop this returns to serves as well.
        QCoreApplication::processEvents();
    }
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

// ---- settings ---------------------------------------------------------------------------

int TfrmModule::LoadSettings() {
    StoredSettings s;
    s.comBaudRate = ComBaudRate;
    s.comPortName = ComPortName;
    s.netIP = NetIP;
    s.netPort = NetPort;
    s.languageFlag = LanguageFlag;
    store_.Load(s);
    ComBaudRate = s.comBaudRate;
    ComPortName = s.comPortName;
    NetIP = s.netIP;
    NetPort = s.netPort;
    LanguageFlag = s.languageFlag;
    LanguageIndex = LanguageIndexForFlag(LanguageFlag);
    return s.type;
}

void TfrmModule::SavePortSettings() {
    TakeActivePageSettings();
    store_.SavePortSettings(PortType, NetPort, NetIP, ComBaudRate, ComPortName);
}

void TfrmModule::SaveLanguage() {
    store_.SaveLanguage(LanguageFlag);
}

void TfrmModule::FillPortList() {
    cmbPort->clear();
    cmbPort->addItems(BuildPortList(enumeratePorts_));
    cmbPort->setCurrentIndex(0);
}

// ---- language ---------------------------------------------------------------------------

void TfrmModule::SetLanguageFont(QWidget* target) {
    target->setFont(FontForLanguage(LanguageIndex, target->font()));
    QPalette p = target->palette();
    p.setColor(QPalette::WindowText, LanguageFontColor(LanguageIndex));
    p.setColor(QPalette::ButtonText, LanguageFontColor(LanguageIndex));
    p.setColor(QPalette::Text, LanguageFontColor(LanguageIndex));
    target->setPalette(p);
}

void TfrmModule::FormShow() {
    const LanguageTextTable& t = LanguageTexts();
    const int i = LanguageIndex;
    SetLanguageFont(this);
    mnuEnglish->setChecked(i == 0);
    mnuSimplified->setChecked(i == 1);
    mnuTraditional->setChecked(i == 2);

    setWindowTitle(t.strTitle[i]);
    mnuLanguage->setTitle(t.strLanguage[i]);
    mnuEnglish->setText(t.strLanguageNames[0]);
    mnuSimplified->setText(t.strLanguageNames[1]);
    mnuTraditional->setText(t.strLanguageNames[2]);
    mnuFile->setTitle(t.strFile[i]);
    mnuAbout->setText(t.strAbout[i]);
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

void TfrmModule::SwitchLanguage(int index, const QString& flag) {
    LanguageIndex = index;
    LanguageFlag = flag;
    SaveLanguage();
    FormShow();
}

void TfrmModule::mnuEnglishClick() {
    SwitchLanguage(0, QStringLiteral("English"));
}
void TfrmModule::mnuSimplifiedClick() {
    SwitchLanguage(1, QStringLiteral("ChineseGB"));
}
void TfrmModule::mnuTraditionalClick() {
    SwitchLanguage(2, QStringLiteral("ChineseBIG5"));
}

void TfrmModule::mnuAboutClick() {
    const LanguageTextTable& t = LanguageTexts();
    ShowBox(t.strAboutCaption[LanguageIndex], t.strAboutText[LanguageIndex]);
}

}  // namespace pv
