/*
 * Drives the main window's send area through its widgets and checks the exact bytes that reach the
 * far end of the pseudo-terminal pair held by the OpenWindow fixture. Each test sets the text, the
 * frame switches or the hex line, clicks a button or types into the received-text view, then reads
 * back a known count of bytes, so a short or extra frame shows as a timeout or a mismatch. The
 * hex-line tests also check the refusal box, the focus and the selection left for correcting. A
 * last test builds a window with no link to show that frames are still built and echoed but
 * sending has no effect.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <thread>

#include "open_window.h"
#include "shell/recv_view.h"
#include "shell/tfrmmodule.h"
#include "shown.h"
#include "support/modal_box.h"
#include "support/pty_pair.h"
#include "support/settings_folder.h"

namespace {

using Bytes = std::vector<unsigned char>;

class SendWindow : public pvtest::OpenWindow {
  protected:
    // Reads exactly count bytes from the far end of the pty, so each expectation takes one frame
    // and leaves the next one unread.
    Bytes Sent(size_t count) { return pty.ReadExactly(count); }
};

TEST_F(SendWindow, FramesFromTheSendArea) {
    // The block check is the XOR of the SOH byte, when on, and the text bytes, sent as two
    // uppercase hex digits: "ABC" with SOH 02 gives 0x02^0x41^0x42^0x43 = 0x42, sent as 0x34 0x32;
    // without SOH, "Z" gives 0x5A, sent as 0x35 0x41. The end switch adds 0x0D.
    struct Case {
        const char* text;
        bool soh, bcc, eof;
        const char* sohText;
        Bytes expected;
    } cases[] = {
        {"A", false, false, true, "01", {0x41, 0x0D}},
        {"A", true, true, true, "01", {0x01, 0x41, 0x34, 0x30, 0x0D}},
        {"ABC", true, true, true, "02", {0x02, 0x41, 0x42, 0x43, 0x34, 0x32, 0x0D}},
        {"Z", false, true, false, "01", {0x5A, 0x35, 0x41}},
        {"中", false, true, false, "01", {0xE4, 0xB8, 0xAD, 0x46, 0x31}},
    };
    for (const Case& c : cases) {
        // Text goes out as UTF-8: 中 is E4 B8 AD, whose XOR is 0xF1, sent as 0x46 0x31.
        w->edSend->setText(QString::fromUtf8(c.text));
        w->chkSOH->setChecked(c.soh);
        w->chkBCC->setChecked(c.bcc);
        w->chkEOF->setChecked(c.eof);
        // The SOH text is two hex digits that become the single leading byte, here 0x01 or 0x02.
        w->edSOH->setText(QString::fromLatin1(c.sohText));
        QTest::mouseClick(w->btnSend, Qt::LeftButton);
        EXPECT_EQ(Sent(c.expected.size()), c.expected) << c.text;
    }
    // The echo of the last frame is a hex line that sends the same bytes again.
    EXPECT_EQ(w->edSendHex->text(), "E4 B8 AD 46 31 ");
    QTest::mouseClick(w->btnSendHex, Qt::LeftButton);
    EXPECT_EQ(Sent(5), (Bytes{0xE4, 0xB8, 0xAD, 0x46, 0x31}));
    // Nothing past the expected frames arrived, so the hex send added no end byte of its own.
    EXPECT_TRUE(pty.ReadAvailable(std::chrono::milliseconds(50)).empty());
}

TEST_F(SendWindow, InitialValuesAndHexLine) {
    // The hex line as the window starts sends 0x42 0x31 0x0D, and the starting "A" of the text
    // field sends 0x41 0x0D, so SOH and BCC start off and the end byte starts on.
    QTest::mouseClick(w->btnSendHex, Qt::LeftButton);
    EXPECT_EQ(Sent(3), (Bytes{0x42, 0x31, 0x0D}));
    QTest::mouseClick(w->btnSend, Qt::LeftButton);
    EXPECT_EQ(Sent(2), (Bytes{0x41, 0x0D}));
    // Each send rewrites the hex line with the frame just sent, every byte as two digits and a
    // trailing space.
    EXPECT_EQ(w->edSendHex->text(), "41 0D ");
}

// A line that breaks the rule sends nothing at all, and the box names the character and where
// it stands; back in the line that character is selected.
TEST_F(SendWindow, RefusedHexLineSendsNothing) {
    struct Case {
        const char* text;
        const char* names;  // in the box's detail
        // Zero-based selection start, one less than the position the box counts from 1: "41 4"
        // reports position 4 and selects from 3.
        int selected;
    } cases[] = {
        {"zz", "The character \"z\" at position 1 is not a hex digit.", 0},
        {"GG 41", "The character \"G\" at position 1 is not a hex digit.", 0},
        {"41 4", "The digit \"4\" at position 4 stands alone", 3},
        {"4 1", "The digit \"4\" at position 1 stands alone", 0},
        {"0x41", "The character \"x\" at position 2 is not a hex digit.", 1},
        {"41,", "The \",\" at position 3 does not stand between two bytes.", 2},
        {"41\u300042", "The character \"\u3000\" (U+3000) at position 3", 2},
    };
    for (const Case& c : cases) {
        w->edSendHex->setText(QString::fromUtf8(c.text));
        // Runs the click and reports the message box it closed, so the modal box does not hold up
        // the test.
        const pvtest::BoxSeen box =
            pvtest::CloseNextBox([&] { QTest::mouseClick(w->btnSendHex, Qt::LeftButton); });
        EXPECT_TRUE(box.shown) << c.text;
        EXPECT_EQ(box.text, "Nothing was sent: the hex line cannot be read.") << c.text;
        EXPECT_TRUE(box.detail.startsWith(QString::fromUtf8(c.names))) << box.detail.toStdString();
        EXPECT_TRUE(box.detail.contains("two hex digits (0-9, A-F)")) << c.text;
        EXPECT_EQ(w->focusWidget(), w->edSendHex) << c.text;
        EXPECT_EQ(w->edSendHex->selectionStart(), c.selected) << c.text;
        EXPECT_EQ(w->edSendHex->text(), QString::fromUtf8(c.text));  // kept for correcting
    }
    // No case sent even its readable leading bytes, such as the 41 of "41 4".
    EXPECT_TRUE(pty.ReadAvailable(std::chrono::milliseconds(50)).empty());

    // Written as pairs with any of the allowed separators, the same bytes go out.
    for (const char* text : {"4142", "41  42", "41,42", " 41-42 ", "41:42"}) {
        // Pairs may run together or be split by spaces, a comma, a dash or a colon, with spaces
        // around the line; each form sends 0x41 0x42.
        w->edSendHex->setText(QString::fromLatin1(text));
        QTest::mouseClick(w->btnSendHex, Qt::LeftButton);
        EXPECT_EQ(Sent(2), (Bytes{0x41, 0x42})) << text;
    }
}

TEST_F(SendWindow, KeysTypedIntoTheTextViewGoOutAsBytes) {
    w->moRecv->setFocus();
    QTest::keyClick(w->moRecv, Qt::Key_A);
    QTest::keyClick(w->moRecv, Qt::Key_Return);
    QTest::keyClick(w->moRecv, Qt::Key_Tab);
    QTest::keyClick(w->moRecv, Qt::Key_Backspace);
    // A key event with no key code and the text é; it goes out as the single byte 0xE9, not as
    // UTF-8.
    QKeyEvent eAcute(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(0x00E9)));
    QApplication::sendEvent(w->moRecv, &eAcute);
    // Key A gives lowercase 0x61; Return, Tab and Backspace give 0x0D, 0x09 and 0x08, in the order
    // typed.
    EXPECT_EQ(Sent(5), (Bytes{0x61, 0x0D, 0x09, 0x08, 0xE9}));
    EXPECT_TRUE(w->moRecv->hasFocus());  // Tab stayed in the view
    EXPECT_EQ(w->OpenTag(), 1);          // Enter did not press Open

    // Text committed by an input method goes out one byte per UTF-16 unit.
    QInputMethodEvent commit;
    // U+4E2D is one UTF-16 unit, of which only the low byte 0x2D goes out.
    commit.setCommitString(QString(QChar(0x4E2D)));
    QApplication::sendEvent(w->moRecv, &commit);
    EXPECT_EQ(Sent(1), (Bytes{0x2D}));
    EXPECT_EQ(pvtest::Shown(w->moRecv), "");  // nothing typed shows
}

TEST_F(SendWindow, A100KbFrameArrivesWholeWithItsCheck) {
    QByteArray text(100 * 1024, 'x');
    for (int i = 0; i < text.size(); ++i) {
        text[i] = static_cast<char>('A' + i % 26);
    }
    // The check is seeded with the SOH byte 0x01 from the default SOH text, then each of the
    // 102,400 letters is XORed in.
    uint8_t x = 0x01;
    for (char c : text) {
        x ^= static_cast<uint8_t>(c);
    }
    char hex[3];
    // The check goes out as two uppercase hex digits, the same form the window writes.
    snprintf(hex, sizeof hex, "%02X", x);
    Bytes expected;
    expected.push_back(0x01);
    expected.insert(expected.end(), text.begin(), text.end());
    expected.push_back(static_cast<unsigned char>(hex[0]));
    expected.push_back(static_cast<unsigned char>(hex[1]));
    // The end switch is still on by default, so 0x0D closes the frame.
    expected.push_back(0x0D);

    w->edSend->setText(QString::fromLatin1(text));
    w->chkSOH->setChecked(true);
    w->chkBCC->setChecked(true);
    Bytes got;
    // The reader drains the pty on its own thread while this thread is inside the click sending
    // the frame, with 20 seconds for all of it.
    std::thread reader([&] { got = pty.ReadExactly(expected.size(), std::chrono::seconds(20)); });
    QTest::mouseClick(w->btnSend, Qt::LeftButton);
    reader.join();
    EXPECT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected);
    // The window is still responsive afterwards.
    QTest::mouseClick(w->btnOpen, Qt::LeftButton);
    // This click closed the link, so the window still answers after the large send.
    EXPECT_EQ(w->OpenTag(), 0);
}

TEST(SendWithoutLink, BuildsAndEchoesButSendsNothing) {
    pvtest::SettingsFolder config;
    // A window built directly, with an enumerator that names no ports and its own settings file,
    // and never opened, so no link exists.
    pv::TfrmModule w([] { return QStringList{}; }, config.FilePath());
    w.chkBCC->setChecked(true);
    QTest::mouseClick(w.btnSend, Qt::LeftButton);
    // The frame is still built and echoed: "A", its check "41" and the end byte.
    EXPECT_EQ(w.edSendHex->text(), "41 34 31 0D ");
    QTest::mouseClick(w.btnSendHex, Qt::LeftButton);
    QTest::keyClick(w.moRecv, Qt::Key_A);
    // Neither the hex send nor the key typed into the view opened a link.
    EXPECT_EQ(w.OpenTag(), 0);
}

}  // namespace
