// What a user at the keyboard and mouse meets in the first hour: where keys go, what disabled
// controls look like, pressing Open while a connect waits, and leaving with a link open.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <termios.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "links/net_link.h"
#include "links/serial_link.h"
#include "shell/recv_view.h"
#include "shell/tfrmmodule.h"
#include "shown.h"
#include "support/engine_link.h"
#include "support/fd_read.h"
#include "support/loopback_server.h"
#include "support/modal_box.h"
#include "support/pty_pair.h"
#include "support/settings_folder.h"
#include "support/wait.h"

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<unsigned char>;
using pv::TfrmModule;

class UserWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        w = std::make_unique<TfrmModule>([] { return QStringList{}; }, settings.FilePath());
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    }
    void OpenSerial(const std::string& path, const QString& settings) {
        w->pcPort->setCurrentWidget(w->tsCom);
        w->cmbPort->setEditText(QString::fromStdString(path));
        w->cmbBaudrate->setEditText(settings);
        QTest::mouseClick(w->btnOpen, Qt::LeftButton);
        ASSERT_EQ(w->OpenTag(), 1);
    }
    // The bytes that reached the line while `action` ran: a marker written after it through the
    // fixture's own slave descriptor follows them, so nothing has to wait for silence.
    Bytes SentBy(const std::function<void()>& action) {
        action();
        const unsigned char marker = 0xFF;
        EXPECT_EQ(::write(pty.SlaveFd(), &marker, 1), 1);
        Bytes got;
        for (;;) {
            const Bytes b = pty.ReadExactly(1, 5s);
            if (b.empty() || b[0] == marker) {
                return got;
            }
            got.push_back(b[0]);
        }
    }

    pvtest::SettingsFolder settings;
    pvtest::PtyPair pty;
    std::unique_ptr<TfrmModule> w;
};

// Each row: a focused widget, a key as X11 delivers it (key, modifiers, the text attached),
// the bytes that go out and what else must hold afterwards.
TEST_F(UserWindow, KeysGoWhereAUserExpects) {
    OpenSerial(pty.SlavePath(), QStringLiteral("115200,n,8,1"));
    QClipboard* clipboard = QApplication::clipboard();
    pv::RecvView* view = w->moRecv;
    QScrollBar* bar = view->verticalScrollBar();
    QWidget* tabs = w->pcPort->tabBar();
    auto receive = [&](const std::string& bytes, const QString& shown) {
        pty.Write(bytes);
        ASSERT_TRUE(QTest::qWaitFor([&] { return pvtest::Shown(view).endsWith(shown); }));
    };
    auto select = [&](int from, int to) { view->SetSelection(from, to); };

    using Step = std::function<void()>;
    using Check = std::function<bool()>;
    const Step selectHello = [&] {
        receive("hello world\r", "hello world\n");
        select(0, 5);
        clipboard->setText("before");
    };
    const Step selectNothing = [&] { select(0, 0); };
    const Step scrollToTop = [&] {
        receive(std::string(60 * 4, '\r') + "end\r", "end\n");
        bar->setValue(0);
    };
    const Step closeByMouse = [&] { QTest::mouseClick(w->btnOpen, Qt::LeftButton); };
    const Check copied = [&] { return clipboard->text() == "hello"; };
    const Check allSelected = [&] {
        return view->SelectionStart() == 0 && view->SelectionEnd() == view->toPlainText().size();
    };
    const Check notPaged = [&] { return bar->value() == 0; };
    const Check stays = [&] { return view->hasFocus() && w->OpenTag() == 1; };
    const Check open = [&] { return w->OpenTag() == 1 && pvtest::LinkOpen(w->Session); };
    const Check closed = [&] { return w->OpenTag() == 0 && !pvtest::LinkOpen(w->Session); };
    const Check echoed = [&] { return w->edSendHex->text() == "41 0D " && w->OpenTag() == 1; };
    const Qt::KeyboardModifiers none = Qt::NoModifier, ctrl = Qt::ControlModifier,
                                alt = Qt::AltModifier, shift = Qt::ShiftModifier,
                                pad = Qt::KeypadModifier;

    struct Row {
        QWidget* widget;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* text;
        Bytes sent;
        Step before;
        Check effect;
    } rows[] = {
        // clang-format off
        {view,          Qt::Key_C,       ctrl,        "\x03", {0x03},             selectHello,   copied},
        {view,          Qt::Key_A,       ctrl,        "\x01", {0x01},             selectNothing, allSelected},
        {view,          Qt::Key_Space,   none,        " ",    {0x20},             scrollToTop,   notPaged},
        {view,          Qt::Key_Delete,  none,        "\x7f", {},                 {},            stays},
        {view,          Qt::Key_Q,       alt,         "q",    {},                 {},            stays},
        {view,          Qt::Key_Q,       alt | shift, "Q",    {},                 {},            stays},
        {view,          Qt::Key_Escape,  none,        "\x1b", {0x1B},             {},            stays},
        {view,          Qt::Key_Z,       ctrl,        "\x1a", {0x1A},             {},            stays},
        {view,          Qt::Key_Backtab, shift,       "",     {0x09},             {},            stays},
        {view,          Qt::Key_Return,  none,        "\r",   {0x0D},             {},            stays},
        {w->btnSendHex, Qt::Key_Enter,   pad,         "\r",   {0x42, 0x31, 0x0D}, {},            open},
        {w->btnSend,    Qt::Key_Return,  none,        "\r",   {0x41, 0x0D},       {},            echoed},
        {w->btnOpen,    Qt::Key_Return,  none,        "\r",   {},                 {},            closed},
        {w->btnOpen,    Qt::Key_Return,  none,        "\r",   {},                 {},            open},
        {tabs,          Qt::Key_Return,  none,        "\r",   {},                 closeByMouse,  open},
        // clang-format on
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.widget->metaObject()->className() + std::string(" ") +
                     QKeySequence(r.key | r.modifiers).toString().toStdString());
        if (r.before) {
            r.before();
        }
        r.widget->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return r.widget->hasFocus(); }));
        const Bytes sent = SentBy([&] {
            QTest::sendKeyEvent(QTest::Click, r.widget, r.key, QString::fromLatin1(r.text),
                                r.modifiers);
        });
        EXPECT_EQ(sent, r.sent);
        EXPECT_TRUE(r.effect());
        EXPECT_EQ(w->Session.IsOpen(), w->OpenTag() == 1);
    }
}

// After an open the link choice is disabled, after a close the send area: their text keeps
// the style's greyed colour while live controls are black.
TEST_F(UserWindow, DisabledControlsLookDisabled) {
    struct Row {
        const char* when;
        std::function<void()> step;
        std::vector<QWidget*> disabled;
    } rows[] = {
        {"after an open",
         [&] { OpenSerial(pty.SlavePath(), QStringLiteral("115200,n,8,1")); },
         {w->pcPort->tabBar(), w->lblPort, w->lblSpeed, w->cmbPort, w->cmbBaudrate}},
        {"after a close",
         [&] { QTest::mouseClick(w->btnOpen, Qt::LeftButton); },
         {w->gbRecv, w->gbSend, w->btnSend, w->btnSendHex, w->chkEOF, w->chkSOH, w->chkBCC,
          w->edSend, w->edSOH}},
    };
    const QColor black(Qt::black);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.when);
        r.step();
        for (QWidget* c : r.disabled) {
            SCOPED_TRACE(c->metaObject()->className());
            ASSERT_FALSE(c->isEnabled());
            for (QPalette::ColorRole role :
                 {QPalette::WindowText, QPalette::ButtonText, QPalette::Text}) {
                // The window's one grey, made readable on the sky blue (another test
                // measures it), never the live black.
                const QColor greyed = c->palette().color(QPalette::Disabled, role);
                EXPECT_NE(greyed, black) << role;
                EXPECT_EQ(greyed, w->palette().color(QPalette::Disabled, QPalette::Text)) << role;
                EXPECT_EQ(c->palette().color(QPalette::Active, role), black) << role;
            }
        }
    }
}

// While a connect waits for an answer the window stays live: the busy cursor shows, the link
// choice takes no input, and the button reads Close; pressing it cancels the connect and gives
// the closed look back. A connect that is answered opens on the page it was started from, even
// when the other tab was clicked meanwhile.
TEST_F(UserWindow, AConnectKeepsTheWindowLiveAndAPressCancelsIt) {
    w->pcPort->setCurrentWidget(w->tsNet);
    w->edIP->setText(QStringLiteral("127.0.0.1"));
    w->Session.SetLinkMaker(
        pvtest::Tuned<pv::NetLink>([](pv::NetLink& l) { l.SetConnectTimeout(20s); }));
    pvtest::SilentListener silent;
    w->edPort->setText(QString::fromStdString(silent.PortText()));
    QTabBar* tabs = w->pcPort->tabBar();
    auto clickComTab = [&] {
        QTest::mouseClick(tabs, Qt::LeftButton, {},
                          tabs->tabRect(w->pcPort->indexOf(w->tsCom)).center());
    };
    const int before = pvtest::OpenDescriptorCount();

    QTest::mouseClick(w->btnOpen, Qt::LeftButton);
    ASSERT_TRUE(w->Session.IsOpening());
    EXPECT_EQ(w->OpenTag(), 0);
    EXPECT_EQ(w->btnOpen->text(), "Close Communication Port");
    EXPECT_FALSE(w->pcPort->isEnabled());
    EXPECT_EQ(w->cursor().shape(), Qt::WaitCursor);  // the window's own, not the program's
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    bool fired = false;
    QTimer::singleShot(10, [&] { fired = true; });
    PV_TRY_VERIFY(fired);
    EXPECT_TRUE(w->Session.IsOpening());
    clickComTab();
    EXPECT_EQ(w->pcPort->currentWidget(), w->tsNet);

    QTest::mouseClick(w->btnOpen, Qt::LeftButton);
    EXPECT_FALSE(w->Session.IsOpening());
    EXPECT_EQ(w->OpenTag(), 0);
    EXPECT_EQ(w->btnOpen->text(), "Open Communication Port");
    EXPECT_TRUE(w->pcPort->isEnabled());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_NE(w->cursor().shape(), Qt::WaitCursor);
    EXPECT_FALSE(w->PortPoll->IsOn());
    EXPECT_EQ(pvtest::OpenDescriptorCount(), before);

    QTest::mouseClick(w->btnOpen, Qt::LeftButton);
    ASSERT_TRUE(w->Session.IsOpening());
    clickComTab();
    silent.Answer();
    PV_TRY_VERIFY_T(w->OpenTag() == 1, 20000);
    EXPECT_TRUE(w->Session.IsOpen());
    EXPECT_EQ(w->Session.Kind(), pv::kNetLink);
    EXPECT_EQ(w->pcPort->currentWidget(), w->tsNet);
    EXPECT_FALSE(w->pcPort->isEnabled());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_NE(w->cursor().shape(), Qt::WaitCursor);
    EXPECT_TRUE(pvtest::LinkOpen(w->Session));
    EXPECT_TRUE(w->PortPoll->IsOn());

    const int open = pvtest::OpenDescriptorCount();
    QTest::mouseClick(w->btnOpen, Qt::LeftButton);
    EXPECT_EQ(w->OpenTag(), 0);
    EXPECT_FALSE(pvtest::LinkOpen(w->Session));
    EXPECT_EQ(pvtest::OpenDescriptorCount(), open - 1);  // the one connection went with the close
}

// Leaving with a link open: the frame still queued for the line arrives whole, and the port is
// given back with its settings and free for the next program.
TEST_F(UserWindow, ExitHandsThePortBackWithTheOutputStillQueued) {
    const speed_t before = pty.Speed();
    ASSERT_NE(before, B9600);
    OpenSerial(pty.SlavePath(), QStringLiteral("9600,n,8,1"));
    ASSERT_EQ(pty.Speed(), B9600);
    const QByteArray frame(8000, 'x');
    w->edSend->setText(QString::fromLatin1(frame));
    QTest::mouseClick(w->btnSend, Qt::LeftButton);  // nobody reads yet: it waits in the queue

    w->mnuExit->trigger();
    PV_TRY_VERIFY(!w->isVisible());
    w.reset();  // what the program does once its window has closed

    Bytes expected(frame.begin(), frame.end());
    expected.push_back(0x0D);
    const Bytes got = pty.ReadExactly(expected.size(), 5s);
    EXPECT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected);
    EXPECT_EQ(pty.Speed(), before);
    pv::SerialLink next;
    EXPECT_TRUE(next.Open(pty.SlavePath(), "9600,n,8,1"));
}

}  // namespace
