/*
 * Drives one main window through what a user sees. It checks the fixed layout and starting field
 * values, and that typed combo text stays as typed. It opens and closes ports on pseudo-terminals
 * and on a scripted RFC 2217 peer, refuses bad line settings and paths that cannot be opened,
 * handles a device that vanishes while open, and checks the Enter key and File > Exit. Each test
 * starts from a fresh shown window with its own settings folder, made by the fixture's Start in
 * SetUp. Results are read back through the window's public widgets, its Session, the LinePanel
 * status bar and the stored settings file. Message boxes are dismissed by CloseNextBox, which
 * returns a BoxSeen describing the box.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QGroupBox>
#include <QJsonValue>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <termios.h>
#include <unistd.h>

#include "lang/captions.h"
#include "links/modem_control.h"
#include "links/serial_link.h"
#include "shell/line_panel.h"
#include "shell/recv_view.h"
#include "shell/send_box.h"
#include "shell/send_tools.h"
#include "shell/tfrmmodule.h"
#include "shell/view_menu.h"
#include "shown.h"
#include "support/modal_box.h"
#include "support/pty_pair.h"
#include "support/rfc2217_peer.h"
#include "support/wait.h"
#include "window_fixture.h"

namespace {

using pv::TfrmModule;

// Reads the Base role of the widget's palette, the fill behind text in edits and views. Tests
// compare it with TfrmModule::clSkyBlue to see which widgets carry that colour in the current open
// or closed state.
QColor Base(QWidget* w) {
    return w->palette().color(QPalette::Base);
}

class Window : public pvtest::WindowTest {
  protected:
    // Start's default enumerator lists no ports, so cmbPort holds its own fallback list, which
    // TypedComboTextStaysText counts as 16 entries.
    void SetUp() override { Start(); }
    // Only selects the COM page and types into the two combos' edit fields; it never clicks Open,
    // so each test presses btnOpen itself. The default settings equal the baud combo's starting
    // item at index 10.
    void OpenOn(const std::string& path, const QString& settings = QStringLiteral("115200,n,8,1")) {
        w->pcPort->setCurrentWidget(w->tsCom);
        w->cmbPort->setEditText(QString::fromStdString(path));
        w->cmbBaudrate->setEditText(settings);
    }
};

TEST_F(Window, LayoutAsDesigned) {
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Portvane 0150"));
    EXPECT_EQ(w->centralWidget()->size(), QSize(772, 638));
    EXPECT_EQ(w->minimumSize(), w->maximumSize());  // fixed size
    EXPECT_FALSE(w->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(w->windowFlags() & Qt::WindowMinimizeButtonHint);

    // Each row names a widget, the parent it must sit in and its rectangle in parent coordinates.
    // For example, Panel1 takes rows 0 to 112 and gbData starts at 113 with height 525, so 113 +
    // 525 = 638 fills the central widget's height.
    struct Geo {
        QWidget* widget;
        QWidget* parent;
        QRect rect;
    } geos[] = {
        {w->gbData, w->centralWidget(), {0, 113, 772, 525}},
        {w->Panel1, w->centralWidget(), {0, 0, 772, 113}},
        {w->gbRecv, w->gbData, {2, 18, 768, 223}},
        {w->moRecv, w->gbRecv, {2, 18, 764, 203}},
        {w->gbRecvHex, w->gbData, {2, 241, 768, 203}},
        {w->moRecvHex, w->gbRecvHex, {2, 18, 764, 183}},
        {w->gbSend, w->gbData, {2, 444, 768, 79}},
        {w->edSend, w->gbSend, {8, 17, 417, 24}},
        {w->edSendHex, w->gbSend, {8, 49, 630, 24}},
        {w->btnSendHex, w->gbSend, {640, 48, 121, 25}},
        {w->btnSend, w->gbSend, {640, 16, 121, 25}},
        {w->chkEOF, w->gbSend, {587, 16, 49, 25}},
        {w->chkSOH, w->gbSend, {431, 18, 49, 25}},
        {w->edSOH, w->gbSend, {486, 17, 25, 24}},
        {w->chkBCC, w->gbSend, {523, 16, 49, 25}},
        {w->btnOpen, w->Panel1, {374, 32, 396, 81}},
        {w->pcPort, w->Panel1, {8, 8, 360, 105}},
        {w->cmbPort, w->tsCom, {80, 5, 225, 24}},
        {w->cmbBaudrate, w->tsCom, {80, 43, 225, 24}},
        {w->edPort, w->tsNet, {80, 43, 81, 24}},
        {w->edIP, w->tsNet, {80, 5, 225, 24}},
    };
    for (const Geo& g : geos) {
        // The class name in the failure message tells which row failed, since the loop has no
        // index.
        EXPECT_EQ(g.widget->parentWidget(), g.parent) << g.widget->metaObject()->className();
        EXPECT_EQ(g.widget->geometry(), g.rect) << g.widget->metaObject()->className();
    }

    // Tab walks the send box as declared; the window's fields are the send box's own.
    QWidget* const tabs[] = {w->edSend, w->edSendHex, w->btnSendHex, w->btnSend,
                             w->chkEOF, w->chkSOH,    w->edSOH,      w->chkBCC};
    // The window's gbSend and its sendBox are the same object, so the send fields below are the
    // send box's own.
    EXPECT_EQ(w->gbSend, w->sendBox);
    // Starting at 1 compares each neighbouring pair: the 8 entries give 7 focus-chain checks.
    for (size_t i = 1; i < std::size(tabs); ++i) {
        EXPECT_EQ(tabs[i - 1]->nextInFocusChain(), tabs[i]) << i;
    }
    EXPECT_EQ(w->edSend->text(), "A");
    EXPECT_EQ(w->edSendHex->text(), "42 31 0D");
    EXPECT_EQ(w->edSOH->text(), "01");
    EXPECT_EQ(w->edSOH->maxLength(), 2);
    EXPECT_EQ(w->edIP->maxLength(), 15);
    // 1 << 20 is 1048576 characters, far above any typed line, and is taken as no practical limit.
    EXPECT_GE(w->edSend->maxLength(), 1 << 20);  // no limit
    EXPECT_GE(w->edSendHex->maxLength(), 1 << 20);
    EXPECT_EQ(w->edIP->text(), "192.168.1.101");
    EXPECT_EQ(w->edPort->text(), "5003");
    EXPECT_TRUE(w->chkEOF->isChecked());
    EXPECT_FALSE(w->chkSOH->isChecked());
    EXPECT_FALSE(w->chkBCC->isChecked());
    EXPECT_EQ(w->chkSOH->text(), "SOH");
    EXPECT_EQ(w->lblIP->text(), "IP:");
    EXPECT_EQ(w->cmbBaudrate->count(), 18);
    EXPECT_EQ(w->cmbBaudrate->currentIndex(), 10);
    EXPECT_EQ(w->cmbBaudrate->itemText(0), "4800,n,8,1");
    EXPECT_EQ(w->cmbBaudrate->itemText(17), "921600,e,8,1");
    EXPECT_EQ(w->cmbBaudrate->currentText(), "115200,n,8,1");
    EXPECT_EQ(w->pcPort->currentWidget(), w->tsCom);
    EXPECT_EQ(w->PortType(), pv::kSerialLink);

    EXPECT_EQ(Base(w->moRecv), TfrmModule::clSkyBlue);
    EXPECT_EQ(Base(w->moRecvHex), TfrmModule::clSkyBlue);
    EXPECT_EQ(TfrmModule::clSkyBlue, QColor(166, 202, 240));
    EXPECT_TRUE(QFontInfo(w->moRecv->font()).fixedPitch());
    EXPECT_TRUE(QFontInfo(w->moRecvHex->font()).fixedPitch());

    EXPECT_FALSE(w->PortPoll->IsOn());
    // The port timer is set to 1 ms, but the poll gate is still off until a port opens.
    EXPECT_EQ(w->tmrPort->interval(), 1);
    EXPECT_TRUE(w->gbData->isEnabled());
    EXPECT_TRUE(w->pcPort->isEnabled());

    QList<QAction*> bar = w->menuBar()->actions();
    // Six menu bar entries; the last is a bare action with no submenu, so it is compared with
    // mnuAbout directly.
    ASSERT_EQ(bar.size(), 6);
    EXPECT_EQ(bar[0]->menu(), w->mnuFile);
    EXPECT_EQ(bar[1]->menu(), w->linePanel->menu);
    EXPECT_EQ(bar[2]->menu(), w->viewMenu->menu);
    EXPECT_EQ(bar[3]->menu(), w->sendTools->mnuSend);
    EXPECT_EQ(bar[4]->menu(), w->mnuLanguage);
    EXPECT_EQ(bar[5], w->mnuAbout);
    // The status bar is below the client area, which keeps its size.
    EXPECT_EQ(w->centralWidget()->size(), QSize(772, 638));
    // The status bar's top must not rise above the central widget's bottom, so the 772x638 client
    // area is never covered.
    EXPECT_GE(w->linePanel->bar->geometry().top(), w->centralWidget()->geometry().bottom());
    EXPECT_EQ(w->btnOpen->text(), "Open Communication Port");
}

TEST_F(Window, TypedComboTextStaysText) {
    w->cmbBaudrate->setFocus();
    w->cmbBaudrate->lineEdit()->selectAll();
    // "1152" is a prefix of the 115200 item; the check shows the typed text is kept, not
    // completed.
    QTest::keyClicks(w->cmbBaudrate->lineEdit(), "1152");
    EXPECT_EQ(w->cmbBaudrate->currentText(), "1152");  // never completed to an item
    w->cmbPort->lineEdit()->selectAll();
    QTest::keyClicks(w->cmbPort->lineEdit(), "/dev/none");
    QTest::keyClick(w->cmbPort->lineEdit(), Qt::Key_Tab);
    EXPECT_EQ(w->cmbPort->currentText(), "/dev/none");
    EXPECT_EQ(w->cmbPort->count(), 16);  // COM1..COM16 when the system lists none
    EXPECT_EQ(w->cmbBaudrate->count(), 18);

    QTest::keyClicks(w->edSOH, "abc");
    // edSOH has maxLength 2, so typing "abc" keeps only two characters.
    EXPECT_EQ(w->edSOH->text().size(), 2);
}

// On a pty the modem-line items are unavailable and say why; the bar shows the link and counts.
TEST_F(Window, PortMenuAndStatusBarOnAPty) {
    pvtest::PtyPair pty;
    OpenOn(pty.SlavePath(), QStringLiteral("9600,n,8,1"));
    pv::LinePanel& p = *w->linePanel;
    // The greyed lights say why, closed and on a pty alike.
    for (QLabel* light : p.lights) {
        EXPECT_FALSE(light->isEnabled());
        EXPECT_EQ(light->toolTip(), pv::LanguageTexts().strLightsClosed[pv::kEnglish]);
    }
    EXPECT_EQ(p.linkLabel->toolTip(), "");
    QTest::mouseClick(w->btnOpen, Qt::LeftButton);
    // OpenTag 1 is the window's open state and 0 its closed state, as the open and close tests
    // below show.
    ASSERT_EQ(w->OpenTag(), 1);
    // A pty's driver has no low latency: the link's name says received times may be late.
    EXPECT_EQ(p.linkLabel->toolTip(), pv::LanguageTexts().strLowLatencyRefused[pv::kEnglish]);
    for (QAction* a : {p.dtr, p.rts, p.sendBreak}) {
        EXPECT_FALSE(a->isEnabled());
        EXPECT_EQ(a->toolTip(), pv::LanguageTexts().strNoModemLines[pv::kEnglish]);
    }
    EXPECT_TRUE(p.flowMenu->isEnabled());  // a serial link carries line control, lines or not
    for (QLabel* light : p.lights) {
        EXPECT_FALSE(light->isEnabled());
        EXPECT_EQ(light->toolTip(), pv::LanguageTexts().strNoModemLines[pv::kEnglish]);
    }
    EXPECT_FALSE(p.autoReconnect->isChecked());
    // A pty's link is named pts/N, not a bare number.
    EXPECT_TRUE(p.linkLabel->text().startsWith(QString::fromStdString(pty.SlavePath()).mid(5) +
                                               QStringLiteral(" 9600,n,8,1")))
        << p.linkLabel->text().toStdString();
    EXPECT_FALSE(p.clockLabel->isHidden());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$"))
                    .match(p.clockLabel->text())
                    .hasMatch())
        << p.clockLabel->text().toStdString();
    pty.Write("hello");
    // Waits until the five bytes written to the master have reached the session's receive count.
    PV_TRY_VERIFY(w->Session.BytesReceived() == 5);
    // Refresh is called so the counters label shows the count now, without waiting for the panel
    // to update on its own.
    p.Refresh();
    EXPECT_EQ(p.countersLabel->text(), QStringLiteral("RX 5  TX 0"));
    // A click on the counters label resets both counts to zero.
    QTest::mouseClick(p.countersLabel, Qt::LeftButton);
    EXPECT_EQ(p.countersLabel->text(), QStringLiteral("RX 0  TX 0"));
    p.autoReconnect->trigger();
    // Toggling AutoReconnect writes the key to the settings file at once and sets it on the
    // session.
    EXPECT_EQ(Stored().value(QStringLiteral("AutoReconnect")), QJsonValue(true));
    EXPECT_TRUE(w->Session.AutoReconnect());
}

// A device server's port is typed on the COM page; what the server did not confirm is greyed
// and says why, and its modem state lights the bar.
TEST_F(Window, DeviceServerPortGreysWhatItDidNotConfirm) {
    pvtest::Rfc2217Peer::Script script;
    // The peer stays silent on RTS and break, so only those two are left unconfirmed while DTR is
    // answered.
    script.rts = script.breakState = pvtest::Rfc2217Peer::Reply::Silent;
    pvtest::Rfc2217Peer peer(script);
    OpenOn(peer.PortName(), QStringLiteral("9600,n,8,1"));
    QTest::mouseClick(w->btnOpen, Qt::LeftButton);
    PV_TRY_VERIFY(w->OpenTag() == 1);
    pv::LinePanel& p = *w->linePanel;
    EXPECT_TRUE(p.dtr->isEnabled());
    EXPECT_TRUE(p.dtr->isChecked());
    for (QAction* a : {p.rts, p.sendBreak}) {
        EXPECT_FALSE(a->isEnabled());
        EXPECT_EQ(a->toolTip(), pv::LanguageTexts().strNotConfirmed[pv::kEnglish]);
    }
    peer.SendModemState(0x10);  // CTS
    // Waits until the modem state sent by the peer has reached both the first light and the
    // session's modem bits.
    PV_TRY_VERIFY(p.lights[0]->isEnabled() && w->Session.ModemBits() & pv::modem::kCts);
    p.dtr->trigger();
    const std::vector<uint8_t> dtrOff{5, 9};
    // After DTR is toggled, the last request the peer logged must be exactly these two bytes.
    PV_TRY_VERIFY(!peer.Requests().empty() && peer.Requests().back() == dtrOff);
}

// Typed keys go out, Ctrl+C and Ctrl+A too: the text view's tip tells how to copy without
// sending, in each language.
TEST_F(Window, TheTextViewSaysHowToCopyWithoutSending) {
    for (QAction* language : {w->mnuEnglish, w->mnuSimplified, w->mnuTraditional}) {
        // Triggering a language sets LanguageIndex, and the tip must then match the table entry
        // for that index.
        language->trigger();
        const QString tip = w->moRecv->toolTip();
        EXPECT_EQ(tip, pv::LanguageTexts().strRecvViewTip[w->LanguageIndex]);
        EXPECT_TRUE(tip.contains("Ctrl+Insert")) << tip.toStdString();
        EXPECT_TRUE(tip.contains("Ctrl+C")) << tip.toStdString();
    }
    EXPECT_TRUE(w->moRecvHex->toolTip().isEmpty());  // it types nothing
}

TEST_F(Window, OpenAndCloseOnAPty) {
    pvtest::PtyPair pty;
    // The master's termios is read before opening, so the output speed can be compared after the
    // close.
    termios before{};
    tcgetattr(pty.MasterFd(), &before);
    OpenOn(pty.SlavePath(), QStringLiteral("9600,n,8,1"));
    // Text placed in the text view before opening must still be shown after the close.
    w->Recv.Lines(pv::ReceiveModel::Text).Append(QStringLiteral("kept"));

    QTest::mouseClick(w->btnOpen, Qt::LeftButton);
    EXPECT_EQ(w->OpenTag(), 1);
    EXPECT_TRUE(w->Session.IsOpen());
    EXPECT_EQ(w->btnOpen->text(), "Close Communication Port");
    EXPECT_TRUE(w->PortPoll->IsOn());
    EXPECT_FALSE(w->pcPort->isEnabled());
    EXPECT_TRUE(w->gbData->isEnabled());
    // While open, the port combo takes the sky-blue fill and the receive view loses it; after the
    // close the colours swap back.
    EXPECT_EQ(Base(w->cmbPort), TfrmModule::clSkyBlue);
    EXPECT_NE(Base(w->moRecv), TfrmModule::clSkyBlue);
    EXPECT_EQ(pty.Speed(), B9600);
    // Opening must leave no override or wait cursor behind.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_NE(w->cursor().shape(), Qt::WaitCursor);

    QTest::mouseClick(w->btnOpen, Qt::LeftButton);
    EXPECT_EQ(w->OpenTag(), 0);
    EXPECT_FALSE(w->Session.IsOpen());
    EXPECT_EQ(w->btnOpen->text(), "Open Communication Port");
    EXPECT_FALSE(w->PortPoll->IsOn());
    EXPECT_TRUE(w->linePanel->clockLabel->isHidden());
    EXPECT_FALSE(w->gbData->isEnabled());
    EXPECT_TRUE(w->pcPort->isEnabled());
    for (QWidget* sky :
         std::initializer_list<QWidget*>{w->moRecv, w->moRecvHex, w->edSend, w->edSendHex}) {
        EXPECT_EQ(Base(sky), TfrmModule::clSkyBlue);
    }
    EXPECT_NE(Base(w->cmbPort), TfrmModule::clSkyBlue);
    EXPECT_EQ(pvtest::Shown(w->moRecv), "kept");  // a close never clears the views
    termios after{};
    tcgetattr(pty.MasterFd(), &after);
    // Closing must restore the speed the pty had before the port was opened.
    EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&before));
    EXPECT_FALSE(pvtest::LinkOpen(w->Session));
}

// Settings that cannot be read refuse to open, naming the wrong part; the port is untouched.
TEST_F(Window, UnreadableSettingsRefuseToOpen) {
    // Each pair is a settings string and the start of the detail text expected for it. The empty
    // string gives the no-settings message.
    const std::pair<const char*, const char*> cases[] = {
        {"", "No line settings were given."},
        {"abc", "The line settings \"abc\" are not four parts separated by commas."},
        {"4800,x,8,1", "The parity \"x\" is not one of n, e, o, m, s."},
        {"4800,n,9,1", "The data bits \"9\" are not one of 5, 6, 7, 8."},
        {"4800,n,8,3", "The stop bits \"3\" are not one of 1, 1.5, 2."},
    };
    for (const auto& [settings, reason] : cases) {
        // A fresh pty for each case, so the speed compared afterwards belongs to this case's
        // device.
        pvtest::PtyPair pty;
        speed_t before = pty.Speed();
        OpenOn(pty.SlavePath(), QString::fromLatin1(settings));
        const pvtest::BoxSeen box =
            pvtest::CloseNextBox([&] { QTest::mouseClick(w->btnOpen, Qt::LeftButton); });
        EXPECT_TRUE(box.shown) << settings;
        EXPECT_TRUE(box.detail.startsWith(QString::fromLatin1(reason))) << box.detail.toStdString();
        EXPECT_TRUE(box.detail.contains("rate,parity,data,stop")) << settings;
        EXPECT_EQ(w->OpenTag(), 0) << settings;
        EXPECT_EQ(pty.Speed(), before) << settings;
        // The refused settings are left in the combo as typed.
        EXPECT_EQ(w->cmbBaudrate->currentText(), QString::fromLatin1(settings));
    }
}

TEST_F(Window, FailedOpensShowTheBoxAndChangeNothing) {
    QTemporaryDir dir;
    QString regular = dir.filePath("plain");
    {
        QFile f(regular);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    pvtest::PtyPair held;
    pv::SerialLink other;
    // This pty is held open by another SerialLink, so the last name fails like the missing path,
    // the directory, the plain file and /dev/null.
    ASSERT_TRUE(other.Open(held.SlavePath(), "9600,n,8,1"));

    const std::string names[] = {"/dev/portvane-missing", dir.path().toStdString(),
                                 regular.toStdString(), "/dev/null", held.SlavePath()};
    for (const std::string& name : names) {
        OpenOn(name);
        pvtest::BoxSeen box = pvtest::CloseNextBox([&] { w->btnOpen->click(); });
        EXPECT_TRUE(box.shown) << name;
        EXPECT_EQ(box.title, "Error message") << name;
        EXPECT_EQ(box.text, "Open communication port error!") << name;
        // The error box has no icon and only an OK button.
        EXPECT_EQ(box.icon, QMessageBox::NoIcon);
        EXPECT_EQ(box.buttonCount, 1);
        EXPECT_TRUE(box.okButton);
        EXPECT_EQ(w->OpenTag(), 0) << name;
        EXPECT_FALSE(w->Session.IsOpen());
        EXPECT_EQ(w->btnOpen->text(), "Open Communication Port");
        EXPECT_TRUE(w->pcPort->isEnabled());
        EXPECT_EQ(Base(w->moRecv), TfrmModule::clSkyBlue);
        EXPECT_FALSE(w->PortPoll->IsOn());
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_NE(w->cursor().shape(), Qt::WaitCursor);
    }
}

TEST_F(Window, DeviceDisappearsWhileOpen) {
    // A stable name for the device, as a udev link gives a USB adapter.
    QTemporaryDir dir;
    const std::string name = dir.filePath("adapter").toStdString();
    auto pty = std::make_unique<pvtest::PtyPair>();
    // The window opens the symlink's name, not the pty's own path, so the name can later point to
    // a new device.
    ASSERT_EQ(symlink(pty->SlavePath().c_str(), name.c_str()), 0);
    OpenOn(name);
    QTest::mouseClick(w->btnOpen, Qt::LeftButton);
    ASSERT_EQ(w->OpenTag(), 1);
    // Closing the master hangs up the slave side that the window holds.
    pty->CloseMaster();
    // The poll finds the line hung up and stops for good; the window keeps its open look, and
    // the status bar says the link was lost and how to get it back, with no box.
    PV_TRY_VERIFY(!w->PortPoll->IsOn());
    QSignalSpy ticks(w->PortPoll, &pv::PollGate::tick);
    // No tick may arrive within 50 ms, which shows the poll has stopped and not merely paused.
    EXPECT_FALSE(ticks.wait(50));
    EXPECT_EQ(w->OpenTag(), 1);
    EXPECT_TRUE(w->Session.IsOpen());
    EXPECT_EQ(pvtest::Shown(w->moRecv), "");
    EXPECT_EQ(w->linePanel->linkLabel->text(),
              QStringLiteral("%1: link lost. Press Close, then Open, to reconnect.")
                  .arg(dir.filePath("adapter")));
    EXPECT_TRUE(w->linePanel->clockLabel->isHidden());
    EXPECT_EQ(w->findChild<QMessageBox*>(), nullptr);
    // The window still counts as open, so this click closes the session and clears the link label.
    QTest::mouseClick(w->btnOpen, Qt::LeftButton);
    EXPECT_EQ(w->OpenTag(), 0);
    EXPECT_FALSE(pvtest::LinkOpen(w->Session));
    EXPECT_EQ(w->linePanel->linkLabel->text(), "");

    // The device comes back under the same name: it opens again.
    pty = std::make_unique<pvtest::PtyPair>();
    ASSERT_EQ(unlink(name.c_str()), 0);
    ASSERT_EQ(symlink(pty->SlavePath().c_str(), name.c_str()), 0);
    QTest::mouseClick(w->btnOpen, Qt::LeftButton);
    EXPECT_EQ(w->OpenTag(), 1);
    pty->Write("back\r");
    // The received "\r" is shown as a newline in the text view.
    PV_TRY_COMPARE(pvtest::Shown(w->moRecv), QString("back\n"));
}

TEST_F(Window, EnterInTheFieldsClicksOpen) {
    QSignalSpy clicks(w->btnOpen, &QPushButton::clicked);
    std::vector<QWidget*> fields = {w->edSend, w->edSendHex, w->edSOH, w->cmbPort->lineEdit(),
                                    w->cmbBaudrate->lineEdit()};
    for (QWidget* f : fields) {
        // The missing path makes each Enter's click fail with an error box, which CloseNextBox
        // dismisses.
        OpenOn("/dev/portvane-missing");
        pvtest::BoxSeen box = pvtest::CloseNextBox([&] { QTest::keyClick(f, Qt::Key_Return); });
        EXPECT_TRUE(box.shown);
    }
    w->pcPort->setCurrentWidget(w->tsNet);
    // The NET page fields: a port nobody could reach keeps this on the machine.
    w->edIP->setText("999.1.1.1");
    for (QWidget* f : {static_cast<QWidget*>(w->edIP), static_cast<QWidget*>(w->edPort)}) {
        pvtest::BoxSeen box = pvtest::CloseNextBox([&] { QTest::keyClick(f, Qt::Key_Enter); });
        EXPECT_TRUE(box.shown);
    }
    // Five COM and send fields plus the two NET fields make seven clicks.
    EXPECT_EQ(clicks.count(), static_cast<int>(fields.size()) + 2);
    EXPECT_EQ(w->edSend->text(), "A");  // Enter did not send or change the field
}

TEST_F(Window, ExitClosesTheWindow) {
    // The trigger is posted with a zero delay so it runs from the event loop, and the wait then
    // checks that the window is hidden.
    QTimer::singleShot(0, [&] { w->mnuExit->trigger(); });
    PV_TRY_VERIFY(!w->isVisible());
}

}  // namespace
