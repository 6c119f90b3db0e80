#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <string>

#include "open_window.h"
#include "shell/recv_view.h"
#include "shell/tfrmmodule.h"
#include "shell/view_menu.h"
#include "shown.h"
#include "support/wait.h"

using namespace Qt::StringLiterals;

namespace {

using Bytes = std::vector<unsigned char>;
using EncodingWindow = pvtest::OpenWindow;

Bytes BytesOf(const char* s) {
    return Bytes(s, s + std::char_traits<char>::length(s));
}

// A device prints a Chinese sentence in the chosen encoding, in two pieces split inside a
// character: the text view shows it once, whole, and copying it gives the sentence.
TEST_F(EncodingWindow, ChineseTextArrivesAndCopiesWhole) {
    const QString sentence = u"温度正常，设备就绪"_s;
    const struct {
        pv::TextEncoding encoding;
        QByteArray bytes;
    } cases[] = {
        {pv::TextEncoding::Gb18030,
         "\xCE\xC2\xB6\xC8\xD5\xFD\xB3\xA3\xA3\xAC\xC9\xE8\xB1\xB8\xBE\xCD\xD0\xF7"},
        {pv::TextEncoding::Utf8, sentence.toUtf8()},
    };
    for (const auto& c : cases) {
        w->viewMenu->encodings[static_cast<int>(c.encoding)]->trigger();
        QTest::mouseDClick(w->moRecv->viewport(), Qt::LeftButton);
        QTest::mouseDClick(w->moRecvHex->viewport(), Qt::LeftButton);
        pty.Write(c.bytes.left(5).toStdString());
        PV_TRY_COMPARE(w->Recv.RecvHexCharCount, 15);
        pty.Write(c.bytes.mid(5).toStdString() + "\r");
        PV_TRY_COMPARE(w->Recv.RecvHexCharCount, 0);

        EXPECT_EQ(pvtest::Shown(w->moRecv), sentence + "\n");
        w->moRecv->setFocus();
        QTest::keyClick(w->moRecv, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(w->moRecv, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QApplication::clipboard()->text(), sentence + "\n");
        // The hex view shows the bytes as in every encoding.
        EXPECT_EQ(pvtest::Shown(w->moRecvHex).left(15), c.bytes.left(5).toHex(' ').toUpper() + " ");
    }
}

TEST_F(EncodingWindow, ChineseTextGoesOutInTheChosenEncoding) {
    w->viewMenu->encodings[static_cast<int>(pv::TextEncoding::Gb18030)]->trigger();
    w->edSend->setText(u"串口调试"_s);
    QTest::mouseClick(w->btnSend, Qt::LeftButton);
    EXPECT_EQ(pty.ReadExactly(9), BytesOf("\xB4\xAE\xBF\xDA\xB5\xF7\xCA\xD4\r"));

    // Typed into the text view through an input method: the character's bytes.
    QInputMethodEvent commit;
    commit.setCommitString(u"中"_s);
    QApplication::sendEvent(w->moRecv, &commit);
    EXPECT_EQ(pty.ReadExactly(2), BytesOf("\xD6\xD0"));

    // A character past U+FFFF goes out once both of its halves are typed.
    w->viewMenu->encodings[static_cast<int>(pv::TextEncoding::Utf8)]->trigger();
    QInputMethodEvent emoji;
    emoji.setCommitString(u"\U0001F600A"_s);
    QApplication::sendEvent(w->moRecv, &emoji);
    EXPECT_EQ(pty.ReadExactly(5), BytesOf("\xF0\x9F\x98\x80"
                                          "A"));
    EXPECT_TRUE(pty.ReadAvailable(std::chrono::milliseconds(50)).empty());
}

// The encoding stored in the settings applies from the start.
TEST_F(EncodingWindow, TheStoredEncodingAppliesAtStartUp) {
    WriteFile(R"({"TextEncoding": "Big5"})");
    Start();
    EXPECT_EQ(w->Recv.Encoding(), pv::TextEncoding::Big5);
    EXPECT_TRUE(w->viewMenu->encodings[static_cast<int>(pv::TextEncoding::Big5)]->isChecked());
}

}  // namespace
