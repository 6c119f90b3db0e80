/*
 * Adds the Send menu to the main window and drives what it offers: repeated sending, file sending
 * with a progress dialog, the hex-line block check, the bytes the Enter key stands for,
 * send-on-Enter, and a per-field history. The constructor builds the menu, restores saved choices
 * through Load, and wires the actions to the session engine's RepeatSender and FileSender. It also
 * installs itself as a key filter on the two send fields. Questions to the user go through the
 * askRepeat, askFile and askHexCheck function members, which the constructor points at the
 * built-in dialogs. Each choice is written to the settings store when it changes.
 */
#include "send_tools.h"

#include <QAction>
#include <QActionGroup>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QJsonArray>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <cerrno>
#include <cstring>

#include "commands_window.h"
#include "form_dialog.h"
#include "hex_check_dialog.h"
#include "lang/captions.h"
#include "language_look.h"
#include "send_box.h"
#include "session/session_engine.h"
#include "views/send_composer.h"
#include "views/text_encoder.h"

namespace pv {

namespace {

const QString kEnterSendsKey = QStringLiteral("EnterSends");
const QString kSendOnEnterKey = QStringLiteral("SendOnEnter");
const QString kHexCheckKey = QStringLiteral("HexLineCheck");

// Indexed by the EnterBytes value both when saving and in Load, so this order must match the
// enum's order.
const char* const kEnterNames[] = {"CR", "LF", "CRLF"};

// Gives two lines: the read error naming the path, then the reason. An unrecognised errno shows
// its number and the strerror text; i selects the language.
QString FileFaultText(const QString& path, int error, int i) {
    const LanguageTextTable& t = LanguageTexts();
    QString why;
    if (error == ENOENT) {
        why = t.strFileMissing[i];
    } else if (error == EACCES || error == EPERM) {
        why = t.strLogDenied[i];
    } else if (error == EISDIR) {
        why = t.strFileIsFolder[i];
    } else {
        why = t.strLogSystemError[i].arg(QString::number(error),
                                         QString::fromLocal8Bit(std::strerror(error)));
    }
    return t.strFileReadError[i].arg(path) + QLatin1Char('\n') + why;
}

// The box has no parent until a layout adopts it.
QSpinBox* MsBox(int min, int max, int value) {
    auto* box = new QSpinBox;
    box->setRange(min, max);
    box->setValue(value);
    box->setSuffix(QStringLiteral(" ms"));
    return box;
}

}  // namespace

// Cr is the result for EnterBytes::Cr and for any value the switch does not name.
QByteArray EnterBytesFor(EnterBytes choice) {
    switch (choice) {
        case EnterBytes::Lf:
            return QByteArray("\n");
        case EnterBytes::CrLf:
            return QByteArray("\r\n");
        case EnterBytes::Cr:
            break;
    }
    return QByteArray("\r");
}

SendTools::SendTools(QMainWindow* window, QMenuBar* menus, QAction* before, SendBox& box,
                     SessionEngine& engine, const SettingsStore& store,
                     std::function<int()> language)
    : QObject(window),
      window_(window),
      box_(box),
      engine_(engine),
      store_(store),
      language_(std::move(language)),
      fileFolder_(QDir::homePath()) {
    // The menu goes before `before` in the menu bar. Every caption stays empty until Retranslate
    // fills it in.
    mnuSend = new QMenu(window_);
    menus->insertMenu(before, mnuSend);
    mnuRepeat = mnuSend->addAction(QString());
    mnuRepeat->setCheckable(true);
    mnuSendFile = mnuSend->addAction(QString());
    mnuCommands = mnuSend->addAction(QString());
    // The commands window shares the same box, engine, store and language source as these tools.
    commands = new CommandsWindow(window_, box_, engine_, store, language_);
    mnuHexCheck = mnuSend->addAction(QString());
    mnuSend->addSeparator();
    mnuEnterSends = mnuSend->addMenu(QString());
    // The group makes the three Enter items mutually exclusive and is owned by this object.
    auto* enterGroup = new QActionGroup(this);
    for (QAction** item : {&mnuEnterCr, &mnuEnterLf, &mnuEnterCrLf}) {
        *item = mnuEnterSends->addAction(QString());
        (*item)->setCheckable(true);
        enterGroup->addAction(*item);
    }
    // These captions are the same in every language, so they are set once here and not in
    // Retranslate.
    mnuEnterCr->setText(QStringLiteral("CR"));
    mnuEnterLf->setText(QStringLiteral("LF"));
    mnuEnterCrLf->setText(QStringLiteral("CR LF"));
    mnuSendOnEnter = mnuSend->addAction(QString());
    mnuSendOnEnter->setCheckable(true);

    // Load runs after every action exists but before the toggled and triggered connections.
    // Restoring the checks therefore writes nothing back to the store.
    Load();

    // Repeat and file send need a link; the menu says so when it opens.
    connect(mnuSend, &QMenu::aboutToShow, this, [this] {
        const bool open = engine_.IsOpen();
        // Repeat stays enabled while a repeat runs even without a link, so it can still be
        // stopped. File send needs an open link and no file send already running.
        mnuRepeat->setEnabled(open || engine_.Repeat().Running());
        mnuSendFile->setEnabled(open && !engine_.FileSend().Running());
    });
    connect(mnuRepeat, &QAction::triggered, this, &SendTools::RepeatClick);
    connect(mnuSendFile, &QAction::triggered, this, &SendTools::SendFileClick);
    connect(mnuCommands, &QAction::triggered, commands, &CommandsWindow::ShowBeside);
    connect(mnuHexCheck, &QAction::triggered, this, &SendTools::HexCheckClick);
    // Clears the Repeat check when a repeat ends by itself.
    connect(&engine_.Repeat(), &RepeatSender::finished, this,
            [this] { mnuRepeat->setChecked(engine_.Repeat().Running()); });
    connect(&engine_.FileSend(), &FileSender::finished, this, &SendTools::OnFileFinished);
    const std::pair<QAction*, EnterBytes> enterItems[] = {{mnuEnterCr, EnterBytes::Cr},
                                                          {mnuEnterLf, EnterBytes::Lf},
                                                          {mnuEnterCrLf, EnterBytes::CrLf}};
    for (const auto& [item, choice] : enterItems) {
        // Each lambda keeps its own copy of its choice. Choosing LF, for example, stores
        // kEnterNames[1], that is "LF".
        connect(item, &QAction::triggered, this, [this, choice = choice] {
            enter_ = choice;
            store_.SaveValue(kEnterSendsKey,
                             QString::fromLatin1(kEnterNames[static_cast<int>(choice)]));
        });
    }
    connect(mnuSendOnEnter, &QAction::toggled, this,
            [this](bool on) { store_.SaveValue(kSendOnEnterKey, on); });

    // Installed after the window's own filter, so this one sees the keys first.
    box_.edSend->installEventFilter(this);
    box_.edSendHex->installEventFilter(this);

    // The defaults are the dialogs below; the send paths only ever call these members.
    askRepeat = [this](const RepeatChoice& last) { return AskRepeat(last); };
    askFile = [this](const FilePacing& last) { return AskFile(last); };
    askHexCheck = [this](const HexLineCheck& current) { return AskHexCheck(current); };
}

SendTools::~SendTools() = default;

void SendTools::Load() {
    const QString enter = store_.LoadValue(kEnterSendsKey).toString();
    // A missing or unknown stored name leaves Cr. A stored "CRLF" matches at i = 2 and gives CrLf.
    enter_ = EnterBytes::Cr;
    for (int i = 0; i < 3; ++i) {
        if (enter == QLatin1String(kEnterNames[i])) {
            enter_ = static_cast<EnterBytes>(i);
        }
    }
    (enter_ == EnterBytes::Lf     ? mnuEnterLf
     : enter_ == EnterBytes::CrLf ? mnuEnterCrLf
                                  : mnuEnterCr)
        ->setChecked(true);
    const QJsonValue sendOnEnter = store_.LoadValue(kSendOnEnterKey);
    // A missing or non-boolean value leaves send-on-Enter off.
    mnuSendOnEnter->setChecked(sendOnEnter.isBool() && sendOnEnter.toBool());
    box_.SetHexCheck(HexLineCheck::FromJson(store_.LoadValue(kHexCheckKey)));
    for (QLineEdit* field : {box_.edSend, box_.edSendHex}) {
        QStringList items;
        for (const QJsonValue& v : store_.LoadValue(HistoryKey(field)).toArray()) {
            // Non-string entries in a stored history are skipped.
            if (v.isString()) {
                items.append(v.toString());
            }
        }
        HistoryOf(field).SetItems(items);
    }
}

int SendTools::Lang() const {
    return language_();
}

SendHistory& SendTools::HistoryOf(QObject* field) {
    // Any field other than the hex line maps to the send-field history.
    return field == box_.edSendHex ? hexHistory_ : sendHistory_;
}

QString SendTools::HistoryKey(QObject* field) const {
    return field == box_.edSendHex ? QStringLiteral("HexHistory") : QStringLiteral("SendHistory");
}

void SendTools::SentFromField(QLineEdit* field) {
    // Adds the text just sent to that field's own history.
    SendHistory& history = HistoryOf(field);
    if (history.Add(field->text())) {
        // A click's work, never a poll's: the settings file is written when the list changes.
        store_.SaveValue(HistoryKey(field), QJsonArray::fromStringList(history.Items()));
    }
}

bool SendTools::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() != QEvent::KeyPress) {
        return QObject::eventFilter(watched, e);
    }
    auto* field = qobject_cast<QLineEdit*>(watched);
    const auto* key = static_cast<QKeyEvent*>(e);
    // Only plain key presses on a QLineEdit are handled here. The keypad modifier is ignored so
    // that the keypad's Enter counts as Return.
    if (!field || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        return QObject::eventFilter(watched, e);
    }
    if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
        SendHistory& history = HistoryOf(field);
        const QString text =
            key->key() == Qt::Key_Up ? history.Up(field->text()) : history.Down(field->text());
        // Skipping an unchanged text keeps QLineEdit::setText from resetting the cursor, selection
        // and undo history.
        if (text != field->text()) {
            field->setText(text);
        }
        // Up and Down are consumed even when the history has nothing to offer.
        return true;
    }
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
        mnuSendOnEnter->isChecked()) {
        // Enter presses the button that matches the field, and only when that button can be
        // clicked. The key is consumed either way.
        QPushButton* button = field == box_.edSendHex ? box_.btnSendHex : box_.btnSend;
        if (button->isEnabled() && button->isVisible()) {
            button->click();
        }
        return true;
    }
    return QObject::eventFilter(watched, e);
}

void SendTools::Retranslate() {
    const LanguageTextTable& t = LanguageTexts();
    const int i = Lang();
    mnuSend->setTitle(t.strSendMenu[i]);
    mnuRepeat->setText(t.strRepeat[i]);
    mnuSendFile->setText(t.strSendFile[i]);
    mnuEnterSends->setTitle(t.strEnterSends[i]);
    mnuSendOnEnter->setText(t.strSendOnEnter[i]);
    mnuCommands->setText(t.strCommands[i]);
    mnuHexCheck->setText(t.strHexCheck[i]);
    // The commands window is retranslated along with the menu, and the menu's font follows the
    // language.
    commands->Retranslate();
    ApplyLanguageFont(mnuSend, i);
}

// ---- repeat -----------------------------------------------------------------------------

void SendTools::RepeatClick() {
    RepeatSender& repeat = engine_.Repeat();
    // A click while a repeat runs stops it. Otherwise the check is cleared first, because it
    // reflects only a running repeat.
    if (repeat.Running()) {
        repeat.Stop();
        mnuRepeat->setChecked(false);
        return;
    }
    mnuRepeat->setChecked(false);  // checked once a repeat runs, not before
    if (!engine_.IsOpen()) {
        return;
    }
    const RepeatChoice choice = askRepeat(lastRepeat_);
    // The link is checked again because it can close while the modal dialog is open.
    if (!choice.accepted || !engine_.IsOpen()) {
        return;
    }
    lastRepeat_ = choice;
    // The frame as the fields stand now: later edits do not change a running repeat.
    QByteArray frame;
    if (choice.hexLine) {
        // A refused hex line starts nothing, although the dialog choices are already remembered.
        if (!box_.HexLine(window_, Lang(), &frame)) {
            return;
        }
    } else {
        frame = box_.Frame(engine_.Recv().Encoding());
    }
    // A count of 0 comes from choosing "until stopped".
    repeat.Start(frame, std::chrono::milliseconds(choice.intervalMs), choice.count);
    mnuRepeat->setChecked(true);
}

SendTools::RepeatChoice SendTools::AskRepeat(const RepeatChoice& last) {
    const LanguageTextTable& t = LanguageTexts();
    const int i = Lang();
    QDialog dialog(window_);
    dialog.setWindowTitle(t.strRepeatTitle[i]);
    auto* sendField = new QRadioButton(t.strRepeatSendField[i]);
    auto* hexLine = new QRadioButton(t.strRepeatHexLine[i]);
    (last.hexLine ? hexLine : sendField)->setChecked(true);
    auto* interval = MsBox(static_cast<int>(RepeatSender::kMinInterval.count()),
                           static_cast<int>(RepeatSender::kMaxInterval.count()), last.intervalMs);
    auto* times = new QRadioButton(t.strRepeatTimes[i]);
    auto* count = new QSpinBox;
    count->setRange(1, 1000000000);
    // When the last repeat ran until stopped, the count box offers 10.
    count->setValue(last.count > 0 ? last.count : 10);
    auto* untilStopped = new QRadioButton(t.strRepeatUntilStopped[i]);
    (last.count > 0 ? times : untilStopped)->setChecked(true);
    auto* whatGroup = new QButtonGroup(&dialog);
    whatGroup->addButton(sendField);
    whatGroup->addButton(hexLine);
    auto* countGroup = new QButtonGroup(&dialog);
    countGroup->addButton(times);
    countGroup->addButton(untilStopped);
    // The count box is usable only while "times" is selected.
    connect(times, &QRadioButton::toggled, count, &QSpinBox::setEnabled);
    count->setEnabled(times->isChecked());

    auto* form = new QFormLayout;
    form->addRow(sendField);
    form->addRow(hexLine);
    form->addRow(t.strRepeatEvery[i], interval);
    form->addRow(times, count);
    form->addRow(untilStopped);
    AddOkCancel(dialog, form, i);

    RepeatChoice choice;
    // Values are read even after Cancel; the caller looks at accepted first.
    choice.accepted = dialog.exec() == QDialog::Accepted;
    choice.hexLine = hexLine->isChecked();
    choice.intervalMs = interval->value();
    // 0 stands for repeating until stopped.
    choice.count = times->isChecked() ? count->value() : 0;
    return choice;
}

// ---- block check ------------------------------------------------------------------------

void SendTools::HexCheckClick() {
    const std::optional<HexLineCheck> choice = askHexCheck(box_.HexCheck());
    // A null result means the dialog was cancelled. The new check is saved only when it is
    // accepted.
    if (choice) {
        box_.SetHexCheck(*choice);
        store_.SaveValue(kHexCheckKey, choice->ToJson());
    }
}

std::optional<HexLineCheck> SendTools::AskHexCheck(const HexLineCheck& current) {
    // The dialog shows the hex line as it stands with its check; one that cannot be read
    // shows nothing.
    HexCheckDialog dialog(window_, current, ParseHexLine(box_.edSendHex->text()).bytes, Lang());
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return dialog.Choice();
}

// ---- file -------------------------------------------------------------------------------

void SendTools::SendFileClick() {
    FileSender& sender = engine_.FileSend();
    // Nothing happens without a link or while a file is already being sent.
    if (!engine_.IsOpen() || sender.Running()) {
        return;
    }
    const FileChoice choice = askFile(lastPacing_);
    // An empty path means one of the two dialogs was cancelled.
    if (choice.path.isEmpty()) {
        return;
    }
    // The pacing is remembered even if the link closes before the send starts.
    lastPacing_ = choice.pacing;
    if (!engine_.IsOpen()) {
        return;
    }
    // The next file dialog opens in the folder of this file.
    fileFolder_ = QFileInfo(choice.path).absolutePath();
    int error = 0;
    // A failure to start shows its errno as a non-modal message box that deletes itself on close.
    if (!sender.Start(choice.path, choice.pacing, &error)) {
        auto* box =
            new QMessageBox(QMessageBox::NoIcon, LanguageTexts().strErrorCaption[Lang()],
                            FileFaultText(choice.path, error, Lang()), QMessageBox::Ok, window_);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
        return;
    }
    filePath_ = choice.path;
    // This start time is the base for the transfer rate in UpdateProgress.
    fileStartMs_ = QDateTime::currentMSecsSinceEpoch();

    const LanguageTextTable& t = LanguageTexts();
    const int i = Lang();
    // The dialog deletes itself on close. OnFileFinished clears this pointer before it is
    // destroyed.
    fileProgress = new QDialog(window_);
    fileProgress->setObjectName(QStringLiteral("fileProgress"));
    fileProgress->setAttribute(Qt::WA_DeleteOnClose);
    fileProgress->setWindowTitle(t.strFileDialogTitle[i] + QStringLiteral(" - ") +
                                 QFileInfo(choice.path).fileName());
    progressText_ = new QLabel;
    auto* bar = new QProgressBar;
    // The bar counts in thousandths of the total.
    bar->setRange(0, 1000);
    auto* cancel = new QPushButton(t.strCancel[i]);
    auto* layout = new QVBoxLayout(fileProgress);
    layout->addWidget(progressText_);
    layout->addWidget(bar);
    layout->addWidget(cancel, 0, Qt::AlignRight);
    connect(cancel, &QPushButton::clicked, this, [this] { engine_.FileSend().Cancel(); });
    // Escape or the title bar's close cancel too.
    connect(fileProgress, &QDialog::rejected, this, [this] { engine_.FileSend().Cancel(); });
    auto* refresh = new QTimer(fileProgress);
    connect(refresh, &QTimer::timeout, this, [this, bar] {
        const uint64_t total = engine_.FileSend().Total();
        if (total > 0) {
            // For example, 300 bytes done of 1200 gives 250. A total of 0 leaves the bar alone and
            // avoids dividing by zero.
            bar->setValue(static_cast<int>(engine_.FileSend().Done() * 1000 / total));
        }
        UpdateProgress();
    });
    // Label and bar refresh every 200 ms. The timer is a child of the dialog and dies with it.
    refresh->start(200);
    UpdateProgress();
    fileProgress->open();
}

void SendTools::UpdateProgress() {
    // Null once the dialog has been closed down, so a late call does nothing.
    if (!progressText_) {
        return;
    }
    const FileSender& sender = engine_.FileSend();
    const uint64_t done = sender.Done();
    const uint64_t total = sender.Total();
    const double seconds =
        std::max<qint64>(QDateTime::currentMSecsSinceEpoch() - fileStartMs_, 1) / 1000.0;
    const double rate = done / seconds;
    // The remaining seconds are rounded. With 4000 of 10000 done after 2 s, the rate is 2000 per
    // second and 6000 / 2000 + 0.5 truncates to 3. A zero rate, or done past total, shows "?".
    const QString left = rate > 0 && total >= done
                             ? QString::number(static_cast<qint64>((total - done) / rate + 0.5))
                             : QStringLiteral("?");
    progressText_->setText(LanguageTexts().strFileProgress[Lang()].arg(
        CountText(static_cast<qint64>(done), Lang()), CountText(static_cast<qint64>(total), Lang()),
        CountText(static_cast<qint64>(rate), Lang()), left));
}

void SendTools::OnFileFinished(int error) {
    if (fileProgress) {
        // The members are cleared first so that a timer tick before deleteLater sees no label to
        // write into.
        QDialog* dialog = fileProgress;
        fileProgress = nullptr;
        progressText_ = nullptr;
        dialog->disconnect(this);  // its closing is not a cancel now
        dialog->hide();
        dialog->deleteLater();
    }
    // Success and a user cancel finish silently. A stopped line reports how much of the file went
    // out; any other code gets the file fault text.
    if (error != 0 && error != ECANCELED) {
        const FileSender& send = engine_.FileSend();
        const QString text =
            error == FileSender::kLineStopped
                ? LanguageTexts().strFileLineStopped[Lang()].arg(
                      filePath_, CountText(static_cast<qint64>(send.Done()), Lang()),
                      CountText(static_cast<qint64>(send.Total()), Lang()))
                : FileFaultText(filePath_, error, Lang());
        auto* box = new QMessageBox(QMessageBox::NoIcon, LanguageTexts().strErrorCaption[Lang()],
                                    text, QMessageBox::Ok, window_);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    }
}

// The returned choice has an empty path if either the file dialog or the pacing dialog is
// cancelled.
SendTools::FileChoice SendTools::AskFile(const FilePacing& last) {
    const LanguageTextTable& t = LanguageTexts();
    const int i = Lang();
    FileChoice choice;
    const QString path =
        QFileDialog::getOpenFileName(window_, t.strFileDialogTitle[i], fileFolder_,
                                     t.strFileAllFiles[i] + QStringLiteral(" (*)"));
    if (path.isEmpty()) {
        return choice;
    }
    QDialog dialog(window_);
    dialog.setWindowTitle(t.strFileDialogTitle[i] + QStringLiteral(" - ") +
                          QFileInfo(path).fileName());
    auto* none = new QRadioButton(t.strPaceNone[i]);
    auto* bytes = new QRadioButton(t.strPaceBytes[i]);
    auto* everyBytes = new QSpinBox;
    everyBytes->setRange(1, 1 << 30);
    everyBytes->setValue(last.everyBytes);
    auto* lines = new QRadioButton(t.strPaceLines[i]);
    // The pause range comes from the FilePacing limits. The previous mode picks the initially
    // selected pacing button.
    auto* pause = MsBox(FilePacing::kMinPauseMs, FilePacing::kMaxPauseMs, last.pauseMs);
    (last.mode == FilePacing::EveryBytes  ? bytes
     : last.mode == FilePacing::EveryLine ? lines
                                          : none)
        ->setChecked(true);
    auto* group = new QButtonGroup(&dialog);
    for (QRadioButton* b : {none, bytes, lines}) {
        group->addButton(b);
    }
    auto* form = new QFormLayout;
    form->addRow(none);
    form->addRow(bytes, everyBytes);
    form->addRow(lines);
    form->addRow(t.strPausePerStep[i], pause);
    AddOkCancel(dialog, form, i);
    if (dialog.exec() != QDialog::Accepted) {
        return choice;
    }
    choice.path = path;
    choice.pacing.mode = bytes->isChecked()   ? FilePacing::EveryBytes
                         : lines->isChecked() ? FilePacing::EveryLine
                                              : FilePacing::None;
    // Both numbers are kept even when the chosen mode does not use them, so the next dialog shows
    // them again.
    choice.pacing.everyBytes = everyBytes->value();
    choice.pacing.pauseMs = pause->value();
    return choice;
}

}  // namespace pv
