#include "tfrmmodule.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

#include "default_button.h"
#include "disabled_text.h"
#include "lang/language_font.h"
#include "port_combo.h"
#include "recv_view.h"
#include "send_box.h"

// The window's controls and menus, where and how the layout has them.
namespace pv {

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

}  // namespace

void TfrmModule::BuildControls() {
    setWindowTitle(QStringLiteral("Portvane"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFont(DesignTimeFont());
    setPalette(WithReadableDisabledText(palette(), {clSkyBlue}));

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
    sendBox = Place(new SendBox(gbData), 2, 444, 768, 79);
    gbSend = sendBox;
    edSend = sendBox->edSend;
    edSendHex = sendBox->edSendHex;
    btnSendHex = sendBox->btnSendHex;
    btnSend = sendBox->btnSend;
    chkEOF = sendBox->chkEOF;
    chkSOH = sendBox->chkSOH;
    edSOH = sendBox->edSOH;
    chkBCC = sendBox->chkBCC;

    Panel1 = Place(new QFrame(client), 0, 0, 772, 113);
    Panel1->setFrameShape(QFrame::NoFrame);
    btnOpen = Place(new QPushButton(QStringLiteral("Open"), Panel1), 374, 32, 396, 81);
    pcPort = Place(new QTabWidget(Panel1), 8, 8, 360, 105);

    // The link fields start as a first start shows them.
    const StoredSettings defaults;
    tsCom = new QWidget;
    lblSpeed = Place(RightLabel(QStringLiteral("Speed:"), tsCom), 0, 45, 71, 28);
    lblPort = Place(RightLabel(QStringLiteral("Port:"), tsCom), 0, 9, 71, 28);
    portCombo_ = Place(EditableCombo<PortCombo>(tsCom), 80, 5, 225, 24);
    cmbPort = portCombo_;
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
    edPort->setMaxLength(kNoLengthLimit);
    edIP->setMaxLength(15);
    cmbPort->addItem(defaults.comPortName);
    cmbPort->setCurrentIndex(0);
    for (const char* item : kBaudItems) {
        cmbBaudrate->addItem(QString::fromLatin1(item));
    }
    cmbBaudrate->setCurrentIndex(cmbBaudrate->findText(defaults.comBaudRate));

    tmrPort = Session.Timer();
    PortPoll = Session.Gate();

    // Tab order among siblings, as declared (the send box orders its own).
    setTabOrder(cmbPort, cmbBaudrate);
    setTabOrder(edPort, edIP);

    // The Open button is the window's default button: Enter in these fields clicks it. A
    // focused push button takes Enter itself, and the tab bar hands it to the default button.
    defaultButton_ = new DefaultButton(btnOpen, this);
    for (QWidget* w :
         std::initializer_list<QWidget*>{edSend, edSendHex, edSOH, edIP, edPort, chkEOF, chkSOH,
                                         chkBCC, btnOpen, pcPort->tabBar()}) {
        defaultButton_->Route(w);
    }
    for (QPushButton* b : {btnSend, btnSendHex}) {
        defaultButton_->Route(b, b);
    }
    for (QComboBox* c : {cmbPort, cmbBaudrate}) {
        defaultButton_->Route(c);
        defaultButton_->Route(c->lineEdit());
    }

    connect(btnOpen, &QPushButton::clicked, this, &TfrmModule::btnOpenClick);
    connect(btnSend, &QPushButton::clicked, this, &TfrmModule::btnSendClick);
    connect(btnSendHex, &QPushButton::clicked, this, &TfrmModule::btnSendHexClick);
    connect(moRecv, &RecvView::typed, this, &TfrmModule::moRecvKeyPress);
    connect(moRecv, &RecvView::doubleClicked, this, &TfrmModule::moRecvDblClick);
    connect(moRecvHex, &RecvView::doubleClicked, this, &TfrmModule::moRecvHexDblClick);
    connect(&Session, &SessionEngine::opened, this, &TfrmModule::OnOpened);
    connect(&Session, &SessionEngine::openFailed, this, &TfrmModule::OnOpenFailed);
    connect(portCombo_, &PortCombo::popupAboutToShow, this, &TfrmModule::RefreshPortList);

    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

void TfrmModule::BuildMenu() {
    mnuMain = menuBar();
    mnuFile = mnuMain->addMenu(QStringLiteral("File"));
    // The text view takes Ctrl+Shift+N as a typed key for the device, as it takes every key
    // that types something; everywhere else it opens a window.
    mnuNewWindow = mnuFile->addAction(QStringLiteral("New window"));
    mnuNewWindow->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N));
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

    connect(mnuNewWindow, &QAction::triggered, this, &TfrmModule::mnuNewWindowClick);
    connect(mnuLogToFile, &QAction::triggered, this, &TfrmModule::mnuLogToFileClick);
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

}  // namespace pv
