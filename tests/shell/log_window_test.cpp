/*
 * Tests the window's File > Log to file item from end to end: the menu item and the request it
 * sends to the log dialog, the contents of raw and transcript files, how create and write failures
 * are reported, and the helpers that turn an error number into text and a file suffix into a
 * format. The LogWindow fixture swaps the dialog for a function that records each request and
 * answers at once. It opens the link with btnOpen and feeds bytes through the pty, then waits
 * until the receive model has counted them. RealLogDialog drives the real QFileDialog through its
 * child widgets instead, and answers confirmation boxes from a timer.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <tuple>
#include <vector>

#include "lang/captions.h"
#include "open_window.h"
#include "shell/line_panel.h"
#include "shell/log_dialog.h"
#include "shell/recv_view.h"
#include "shell/tfrmmodule.h"
#include "shown.h"
#include "support/wait.h"

namespace {

using pv::LogFormat;

// Returns an empty array when the file cannot be opened, so a missing log fails any comparison
// with non-empty expected content.
QByteArray ReadFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Null both when no modal widget is active and when the active one is not a QMessageBox.
QMessageBox* OpenBox() {
    return qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
}

class LogWindow : public pvtest::ReadyWindow {
  protected:
    // A box left open, for example by a failed assertion, is answered with Ok before the base
    // teardown runs.
    void TearDown() override {
        if (QMessageBox* box = OpenBox()) {
            box->done(QMessageBox::Ok);
        }
        // The window, with its log and link, goes before the folder and the pty they use.
        ReadyWindow::TearDown();
    }

    // btnOpen toggles the link, so Open and Close are the same click and differ only in the tag
    // they expect afterwards.
    void Open() {
        QTest::mouseClick(w->btnOpen, Qt::LeftButton);
        ASSERT_EQ(w->OpenTag(), 1);
    }
    void Close() {
        QTest::mouseClick(w->btnOpen, Qt::LeftButton);
        ASSERT_EQ(w->OpenTag(), 0);
    }
    // Chooses File > Log to file..., the dialog answering with `path` and `format`.
    void StartLog(const QString& path, LogFormat format) {
        // Each call replaces the dialog function. The lambda copies `path` and `format`, records
        // the request in `asked`, and answers before trigger returns. An empty path acts as a
        // cancel and leaves the item unchecked.
        w->SetLogDialog([this, path, format](QWidget*, const pv::LogDialogRequest& r,
                                             const pv::LogChoiceDone& done) {
            asked.push_back(r);
            done({path, format});
        });
        w->mnuLogToFile->trigger();
    }
    // Receives `bytes` as one poll, as far as the pty allows, and waits until they are shown.
    void Receive(const QByteArray& bytes) {
        // The target is taken before writing, so the wait ends only once these bytes have been
        // added to the running count.
        const uint64_t target = w->Recv.BytesShown + static_cast<uint64_t>(bytes.size());
        pty.Write(std::vector<unsigned char>(bytes.begin(), bytes.end()));
        PV_TRY_VERIFY(w->Recv.BytesShown == target);
    }
    // The file lives in the fixture's temporary folder, which is removed along with `dir`.
    QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    QTemporaryDir dir;
    // Every request the stub dialog received, in order; tests compare its size to tell whether the
    // dialog was asked at all.
    std::vector<pv::LogDialogRequest> asked;
};

TEST_F(LogWindow, TheFileMenuItem) {
    const pv::LanguageTextTable& t = pv::LanguageTexts();
    EXPECT_EQ(w->mnuFile->actions(),
              (QList<QAction*>{w->mnuNewWindow, w->mnuLogToFile, w->mnuExit}));
    EXPECT_TRUE(w->mnuLogToFile->isCheckable());
    EXPECT_FALSE(w->mnuLogToFile->isChecked());
    EXPECT_TRUE(w->mnuLogToFile->shortcut().isEmpty());
    EXPECT_EQ(w->mnuLogToFile->text(), "&Log to file...");

    // The dialog is asked in the window's language, in the folder used last, with a name that
    // carries the date and time; cancelling leaves the item unchecked.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    // Switching to Traditional Chinese first lets the title, the file types and the language index
    // be checked against that language's texts, not the default ones.
    w->mnuTraditionalClick();
    StartLog(QString(), LogFormat::Raw);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_FALSE(w->mnuLogToFile->isChecked());
    EXPECT_EQ(asked[0].title, t.strLogDialogTitle[pv::kTraditionalChinese]);
    EXPECT_EQ(asked[0].fileTypes, (QStringList{t.strLogRawType[pv::kTraditionalChinese],
                                               t.strLogTranscriptType[pv::kTraditionalChinese]}));
    EXPECT_EQ(asked[0].languageIndex, pv::kTraditionalChinese);
    // With no earlier log the dialog starts in the home directory; after the log saved in `dir`,
    // the next request starts there.
    EXPECT_EQ(asked[0].folder, QDir::homePath());
    const auto m =
        QRegularExpression(QStringLiteral("^portvane-(\\d{4}-\\d\\d-\\d\\d-\\d{6})\\.bin$"))
            .match(asked[0].suggestedName);
    ASSERT_TRUE(m.hasMatch()) << asked[0].suggestedName.toStdString();
    const QDateTime named =
        QDateTime::fromString(m.captured(1), QStringLiteral("yyyy-MM-dd-HHmmss"));
    // The name holds whole seconds only, so the lower bound drops `before`'s milliseconds. For
    // example, 12:00:04.700 becomes 12:00:04.000, which a name stamped 120004 still meets.
    EXPECT_GE(named, before.addMSecs(-before.time().msec()));
    EXPECT_LE(named, QDateTime::currentDateTime());

    StartLog(Path("a.bin"), LogFormat::Raw);
    EXPECT_TRUE(w->mnuLogToFile->isChecked());
    EXPECT_TRUE(w->PortLog.IsOn());
    w->mnuLogToFile->trigger();  // stops; the dialog is not asked
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_FALSE(w->mnuLogToFile->isChecked());
    EXPECT_FALSE(w->PortLog.IsOn());
    // This cancelled request is made only to read the folder it offers.
    StartLog(QString(), LogFormat::Raw);
    EXPECT_EQ(asked.back().folder, dir.path());
}

TEST_F(LogWindow, RawLogHoldsEveryByteTheViewsNoLongerShow) {
    Open();
    StartLog(Path("raw.bin"), LogFormat::Raw);
    ASSERT_TRUE(w->mnuLogToFile->isChecked());
    // Every byte value, many times over, in polls of many sizes: far more than the views keep.
    QByteArray stream;
    // 200 × 256 = 51200 bytes. Because 131 is odd, (i × 131) mod 256 visits every byte value
    // exactly once in each run of 256 indices.
    for (int i = 0; i < 200 * 256; ++i) {
        stream += static_cast<char>((i * 131) & 0xFF);
    }
    int at = 0;
    for (int piece = 1; at < stream.size(); ++piece) {
        // Piece sizes follow 1 + (piece × 97) mod 1000: piece 1 is 98 bytes, piece 2 is 195, and
        // so on. The last piece is capped at whatever remains of the stream.
        const int size =
            std::min<int>(1 + (piece * 97) % 1000, static_cast<int>(stream.size()) - at);
        Receive(stream.mid(at, size));
        at += size;
        // Clearing the view partway through must leave the earlier bytes in the log.
        if (piece == 20) {
            QTest::mouseDClick(w->moRecv->viewport(), Qt::LeftButton);  // cleared from the view
        }
    }
    // Both views hold less than the stream, yet the file must match it byte for byte, so the log
    // cannot be fed from what the views keep.
    EXPECT_LE(w->Recv.Lines(pv::ReceiveModel::Text).LineCount(), 101);
    EXPECT_LT(pvtest::Shown(w->moRecvHex).size(), stream.size());
    // Stopping closes the file before it is read back.
    w->mnuLogToFile->trigger();
    EXPECT_FALSE(w->mnuLogToFile->isChecked());
    EXPECT_EQ(ReadFile(Path("raw.bin")), stream);
}

TEST_F(LogWindow, TranscriptOfSendsAndReceives) {
    Open();
    StartLog(Path("t.txt"), LogFormat::Transcript);
    Receive("AB\r");
    QTest::mouseClick(w->btnSend, Qt::LeftButton);     // "A" and CR
    QTest::mouseClick(w->btnSendHex, Qt::LeftButton);  // the echo, again
    w->edSendHex->setText("00 ff 7F");
    QTest::mouseClick(w->btnSendHex, Qt::LeftButton);
    QTest::keyClick(w->moRecv, Qt::Key_A);  // a typed key
    // The sends above add up to 2 + 2 + 3 + 1 = 8 bytes; all of them must reach the pty before the
    // next receive.
    EXPECT_EQ(pty.ReadExactly(8).size(), 8u);
    Receive(QByteArray("\x00\xff", 2));
    Close();
    w->mnuLogToFile->trigger();

    // Entries in the order they happened, with bytes written as upper-case hex pairs separated by
    // spaces.
    struct Expected {
        const char* direction;
        const char* hex;
    } expected[] = {
        {"RX", "41 42 0D"}, {"TX", "41 0D"}, {"TX", "41 0D"},
        {"TX", "00 FF 7F"}, {"TX", "61"},    {"RX", "00 FF"},
    };
    const QStringList lines = QString::fromLatin1(ReadFile(Path("t.txt"))).split('\n');
    // Each entry ends in a newline, so the split leaves one empty string after the last entry; the
    // check after the loop expects it.
    ASSERT_EQ(lines.size(), std::size(expected) + 1) << lines.join('\n').toStdString();
    const QRegularExpression form(
        QStringLiteral("^(\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}) (RX|TX) (.*)$"));
    // Timestamps must never go backwards from one entry to the next.
    QDateTime last;
    for (size_t i = 0; i < std::size(expected); ++i) {
        const auto m = form.match(lines[static_cast<int>(i)]);
        ASSERT_TRUE(m.hasMatch()) << lines[static_cast<int>(i)].toStdString();
        EXPECT_EQ(m.captured(2), expected[i].direction) << i;
        EXPECT_EQ(m.captured(3), expected[i].hex) << i;
        const QDateTime t =
            QDateTime::fromString(m.captured(1), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        ASSERT_TRUE(t.isValid());
        if (last.isValid()) {
            EXPECT_GE(t, last) << i;
        }
        last = t;
    }
    EXPECT_EQ(lines.last(), "");
}

// With reconnecting off, a device that goes away is noted once in the transcript, however
// often the user sends to it afterwards; the status bar says so, and no box comes.
TEST_F(LogWindow, ALostLinkIsNotedOnce) {
    Open();
    ASSERT_FALSE(w->Session.AutoReconnect());
    StartLog(Path("lost.txt"), LogFormat::Transcript);
    // Closing the pty's master end takes the device away from the open link.
    pty.CloseMaster();
    PV_TRY_VERIFY(!w->PortPoll->IsOn());
    PV_TRY_VERIFY(w->linePanel->linkLabel->text().contains("link lost"));
    // Two sends to the lost link; the count below shows that neither adds a second note.
    QTest::mouseClick(w->btnSend, Qt::LeftButton);
    QTest::mouseClick(w->btnSend, Qt::LeftButton);
    EXPECT_EQ(OpenBox(), nullptr);
    Close();
    w->mnuLogToFile->trigger();
    const QString transcript = QString::fromLatin1(ReadFile(Path("lost.txt")));
    // The note is counted as a whole line ending, so a note repeated on another line would make
    // the count 2.
    EXPECT_EQ(transcript.count(QStringLiteral(" -- link lost\n")), 1) << transcript.toStdString();
}

TEST_F(LogWindow, LoggingDoesNotDependOnTheLink) {
    StartLog(Path("session.txt"), LogFormat::Transcript);
    ASSERT_TRUE(w->mnuLogToFile->isChecked());
    QTest::mouseClick(w->btnSend, Qt::LeftButton);  // no link: nothing goes out, nothing logged
    Open();
    Receive("one");
    Close();
    EXPECT_TRUE(w->mnuLogToFile->isChecked());
    Open();
    Receive("three");
    EXPECT_TRUE(w->mnuLogToFile->isChecked());
    w.reset();  // the program ends: the file is complete

    const QList<QByteArray> lines = ReadFile(Path("session.txt")).split('\n');
    // The two receives give two entries, plus the empty string after the final newline. The send
    // made before the link existed, and the open and the close, add no entries.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].endsWith(" RX 6F 6E 65")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].endsWith(" RX 74 68 72 65 65")) << lines[1].toStdString();
}

// /dev/full fails every write with ENOSPC, as a file system that has filled up does.
TEST_F(LogWindow, AFailedWriteStopsTheLogAndNothingElse) {
    w->mnuTraditionalClick();
    Open();
    StartLog(QStringLiteral("/dev/full"), LogFormat::Raw);
    ASSERT_TRUE(w->mnuLogToFile->isChecked());
    Receive("before");
    // The failure is reported in a box that appears after the write fails, so the test waits for
    // the box rather than expecting it at once.
    PV_TRY_VERIFY(OpenBox() != nullptr);
    QMessageBox* box = OpenBox();
    const pv::LanguageTextTable& t = pv::LanguageTexts();
    EXPECT_EQ(box->windowTitle(), t.strErrorCaption[pv::kTraditionalChinese]);
    EXPECT_EQ(box->text(),
              pv::LogFaultText(t.strLogWriteError, "/dev/full", ENOSPC, pv::kTraditionalChinese));
    // The reason shown is the language's own text for ENOSPC, placed at the end of the message.
    EXPECT_TRUE(box->text().endsWith(QString::fromUtf16(u"磁碟已滿。")));
    EXPECT_EQ(box->icon(), QMessageBox::NoIcon);
    EXPECT_EQ(box->buttons().size(), 1);
    EXPECT_FALSE(w->mnuLogToFile->isChecked());
    EXPECT_FALSE(w->PortLog.IsOn());
    // The link, the views and the poll carry on while the box is open.
    EXPECT_EQ(w->OpenTag(), 1);
    EXPECT_TRUE(pvtest::LinkOpen(w->Session));
    EXPECT_TRUE(w->PortPoll->IsOn());
    // Bytes keep arriving and being shown while the box is still open.
    Receive("after");
    EXPECT_TRUE(pvtest::Shown(w->moRecv).endsWith("beforeafter"));
    // Still the same box: with the log stopped, later bytes raise no second report.
    EXPECT_EQ(OpenBox(), box);
    box->button(QMessageBox::Ok)->click();
    PV_TRY_VERIFY(OpenBox() == nullptr);
}

TEST_F(LogWindow, AFileThatCannotBeCreatedIsReportedInTheCurrentLanguage) {
    const pv::LanguageTextTable& t = pv::LanguageTexts();
    // The loop index doubles as the language index checked below: 0 selects English and 1 selects
    // Simplified Chinese.
    for (int language : {0, 1}) {
        (w.get()->*(language ? &pv::TfrmModule::mnuSimplifiedClick
                             : &pv::TfrmModule::mnuEnglishClick))();
        // The folder "missing" does not exist in `dir`, so creating the file fails and the reason
        // given is the one for a missing folder.
        const QString path = Path("missing/x.bin");
        StartLog(path, LogFormat::Raw);
        PV_TRY_VERIFY(OpenBox() != nullptr);
        EXPECT_EQ(OpenBox()->text(),
                  t.strLogCreateError[language].arg(path) + "\n" + t.strLogNoFolder[language]);
        EXPECT_FALSE(w->mnuLogToFile->isChecked());
        EXPECT_FALSE(w->PortLog.IsOn());
        // The box is closed before the next language, so the next OpenBox finds the new box and
        // not this one.
        OpenBox()->done(QMessageBox::Ok);
        PV_TRY_VERIFY(OpenBox() == nullptr);
    }
}

TEST(LogFaultText, WhatHappenedToWhichFileThenWhy) {
    using T = pv::LanguageTextTable;
    const T& t = pv::LanguageTexts();
    // Each known error number is paired with its reason member. SessionLog::kStalled is handled
    // the same way as the errno values.
    const std::pair<int, const pv::LanguageText T::*> cases[] = {
        {ENOSPC, &T::strLogDiskFull}, {EACCES, &T::strLogDenied},
        {ENOENT, &T::strLogNoFolder}, {EROFS, &T::strLogReadOnly},
        {EIO, &T::strLogGone},        {pv::SessionLog::kStalled, &T::strLogStalled},
    };
    for (int i = 0; i < pv::kLanguageCount; ++i) {
        for (const auto& [error, reason] : cases) {
            EXPECT_EQ(pv::LogFaultText(t.strLogWriteError, "/x/y.bin", error, i),
                      t.strLogWriteError[i].arg("/x/y.bin") + "\n" + (t.*reason)[i])
                << error;
        }
        // Anything else: the number and the system's own words.
        const QString other = pv::LogFaultText(t.strLogCreateError, "/x/y.bin", EISDIR, i);
        EXPECT_TRUE(other.startsWith(t.strLogCreateError[i].arg("/x/y.bin") + "\n"));
        EXPECT_TRUE(other.contains(QString::number(EISDIR))) << other.toStdString();
        EXPECT_FALSE(other.contains("%")) << other.toStdString();
    }
}

TEST(LogFormatFor, TheNamesSuffixOverTheChosenType) {
    // A .txt or .bin suffix, in any letter case, overrides the chosen type, and only the last
    // suffix counts (log.txt.bin is Raw). Any other suffix, no suffix, or a dot only in a folder
    // name keeps the chosen type.
    const std::tuple<const char*, LogFormat, LogFormat> cases[] = {
        {"/x/log.txt", LogFormat::Raw, LogFormat::Transcript},
        {"/x/log.TXT", LogFormat::Raw, LogFormat::Transcript},
        {"/x/log.bin", LogFormat::Transcript, LogFormat::Raw},
        {"/x/log.Bin", LogFormat::Transcript, LogFormat::Raw},
        {"/x/log.txt.bin", LogFormat::Transcript, LogFormat::Raw},
        {"/x/log.log", LogFormat::Transcript, LogFormat::Transcript},
        {"/x/log.log", LogFormat::Raw, LogFormat::Raw},
        {"/x.txt/log", LogFormat::Raw, LogFormat::Raw},
        {"/x/logtxt", LogFormat::Raw, LogFormat::Raw},
    };
    for (const auto& [path, chosen, format] : cases) {
        EXPECT_EQ(pv::LogFormatFor(path, chosen), format) << path;
    }
}

// The real dialog, answered through its own controls.
class RealLogDialog : public LogWindow {
  protected:
    // Null once the dialog has closed, which is what the tests wait for after accept or reject.
    QFileDialog* Dialog() const { return w->findChild<QFileDialog*>(); }
    // Answers the next question box with `button` as soon as it appears.
    void Answer(QMessageBox::StandardButton button) {
        // The timer is owned by the window, so it goes away with the window even if no box ever
        // appears.
        auto* timer = new QTimer(w.get());
        timer->setInterval(5);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, button] {
            // The box opens inside the click, and this timer runs from the box's own event loop.
            // It keeps firing until a box with `button` shows up, then deletes itself after a
            // single click.
            if (QMessageBox* box = OpenBox(); box && box->button(button)) {
                box->button(button)->click();
                timer->deleteLater();
            }
        });
        timer->start();
    }
};

TEST_F(RealLogDialog, AsksBeforeReplacingAFileAndDoesNotHoldUpThePoll) {
    const pv::LanguageTextTable& t = pv::LanguageTexts();
    // A file already there with known content, to see whether the dialog asks before replacing it.
    QFile existing(Path("keep.txt"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("a user's file\n");
    existing.close();

    Open();
    w->mnuLogToFile->trigger();
    QFileDialog* d = Dialog();
    ASSERT_NE(d, nullptr);
    PV_TRY_VERIFY(d->isVisible());
    EXPECT_EQ(d->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(d->windowTitle(), t.strLogDialogTitle[pv::kEnglish]);
    EXPECT_EQ(d->directory().absolutePath(), QDir::homePath());
    EXPECT_EQ(d->selectedNameFilter(), t.strLogRawType[pv::kEnglish]);
    // Qt's own overwrite confirmation stays on; it is what raises the question boxes answered
    // below.
    EXPECT_FALSE(d->testOption(QFileDialog::DontConfirmOverwrite));
    // These are the object names of the children in Qt's widget-based file dialog.
    auto* name = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    EXPECT_TRUE(name->text().startsWith("portvane-")) << name->text().toStdString();
    EXPECT_TRUE(name->text().endsWith(".bin"));

    // The dialog waits for the user; the poll does not.
    Receive("while asking");
    EXPECT_TRUE(pvtest::Shown(w->moRecv).endsWith("while asking"));

    // The user picks the transcript type: the name's suffix and the default suffix follow.
    auto* types = d->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    ASSERT_NE(types, nullptr);
    // Moving down one entry in the type list picks the second type, the transcript.
    QTest::keyClick(types, Qt::Key_Down);
    EXPECT_EQ(d->selectedNameFilter(), t.strLogTranscriptType[pv::kEnglish]);
    EXPECT_TRUE(name->text().endsWith(".txt")) << name->text().toStdString();
    d->setDirectory(dir.path());
    // The user types a name without a suffix: the transcript type's own is added.
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("keep"));
    QPushButton* save = d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Save);
    ASSERT_NE(save, nullptr);
    // Answering No keeps the dialog open and starts nothing, so the file still holds its original
    // text.
    Answer(QMessageBox::No);
    save->click();
    EXPECT_TRUE(d->isVisible());  // not replaced: the user is asked again
    EXPECT_FALSE(w->PortLog.IsOn());
    EXPECT_EQ(ReadFile(Path("keep.txt")), "a user's file\n");

    // Answering Yes closes the dialog and starts a transcript log on keep.txt; the suffix .txt is
    // added because the transcript type is chosen.
    Answer(QMessageBox::Yes);
    save->click();
    PV_TRY_VERIFY(Dialog() == nullptr);
    ASSERT_TRUE(w->PortLog.IsOn());
    EXPECT_EQ(QFileInfo(w->PortLog.Path()), QFileInfo(Path("keep.txt")));
    EXPECT_EQ(w->PortLog.Format(), LogFormat::Transcript);
    EXPECT_TRUE(w->mnuLogToFile->isChecked());
    Receive("x");
    w->mnuLogToFile->trigger();
    // The received "x" appears as the final entry, RX 78.
    EXPECT_TRUE(ReadFile(Path("keep.txt")).endsWith(" RX 78\n"));

    // The next dialog opens where the last one saved.
    w->mnuLogToFile->trigger();
    ASSERT_NE(Dialog(), nullptr);
    EXPECT_EQ(Dialog()->directory().absolutePath(), QDir(dir.path()).absolutePath());
    Dialog()->reject();
    PV_TRY_VERIFY(Dialog() == nullptr);
    EXPECT_FALSE(w->mnuLogToFile->isChecked());
}

// With the raw type still chosen, a name typed with .txt gets a transcript.
TEST_F(RealLogDialog, ATypedSuffixDecidesTheFormat) {
    w->mnuLogToFile->trigger();
    QFileDialog* d = Dialog();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->selectedNameFilter(), pv::LanguageTexts().strLogRawType[pv::kEnglish]);
    d->setDirectory(dir.path());
    auto* name = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    name->selectAll();
    // The typed .txt suffix wins over the raw type still chosen in the list.
    QTest::keyClicks(name, QStringLiteral("mine.txt"));
    d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Save)->click();
    PV_TRY_VERIFY(Dialog() == nullptr);
    ASSERT_TRUE(w->PortLog.IsOn());
    EXPECT_EQ(QFileInfo(w->PortLog.Path()), QFileInfo(Path("mine.txt")));
    EXPECT_EQ(w->PortLog.Format(), LogFormat::Transcript);
    // Logging is stopped so the file is closed before the test ends.
    w->mnuLogToFile->trigger();
}

TEST_F(RealLogDialog, SpeaksTheWindowsLanguage) {
    // Without Qt's Traditional Chinese translation file there would be nothing to see change, so
    // the test is skipped.
    if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_zh_TW.qm")) {
        GTEST_SKIP() << "Qt's own translations are not installed";
    }
    w->mnuEnglishClick();
    // A fresh QFileDialog reports the application-wide label text, taken here in English for
    // comparison.
    const QString english = QFileDialog().labelText(QFileDialog::FileName);
    w->mnuTraditionalClick();
    w->mnuLogToFile->trigger();
    ASSERT_NE(Dialog(), nullptr);
    const QString label = Dialog()->labelText(QFileDialog::FileName);
    EXPECT_NE(label, english);
    // A Han character in the label shows that Qt's texts follow the window's language.
    EXPECT_TRUE(std::any_of(label.begin(), label.end(), [](QChar c) {
        return c.script() == QChar::Script_Han;
    })) << label.toStdString();
    Dialog()->reject();
    PV_TRY_VERIFY(Dialog() == nullptr);
    // Back in English, so are Qt's own texts.
    w->mnuEnglishClick();
    EXPECT_EQ(QFileDialog().labelText(QFileDialog::FileName), english);
}

}  // namespace
