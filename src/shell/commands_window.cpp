/*
 * Keeps a list of send commands in the settings store and shows them in a tree. It sends one on
 * the session engine's link when its row is double-clicked or its F-key is pressed. Every change
 * goes through SetCommands, which frees keys bound twice, rebuilds the rows, stores the list and
 * emits commandsChanged. Add, Edit, Remove and Import each build a new list from a copy and hand
 * it over whole. The dialogs are reached through the askCommand, askFile and askImport members,
 * which the constructor points at this window's own dialogs.
 */
#include "commands_window.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "form_dialog.h"
#include "hex_line_text.h"
#include "lang/captions.h"
#include "language_look.h"
#include "send_box.h"
#include "session/session_engine.h"

namespace pv {

namespace {

// The settings key under which Reload reads and Store writes the list as JSON.
const QString kCommandsKey = QStringLiteral("Commands");

// Column order of the tree; ColumnCount comes last, so it counts the columns before it.
enum Column { KeyColumn, NameColumn, KindColumn, FramingColumn, TextColumn, ColumnCount };
constexpr int kNameWidthMax = 160;

// The framing as the main window's boxes name it.
QString FramingText(const SendCommand& c) {
    if (c.kind == SendCommand::Hex) {
        return {};
    }
    // For a text command with SOH text 1F and BCC and EOF set, the parts join to "SOH 1F, BCC,
    // EOF"; with none set the text is empty.
    QStringList parts;
    if (c.framing.soh) {
        parts << QStringLiteral("SOH ") + c.framing.sohText;
    }
    if (c.framing.bcc) {
        parts << QStringLiteral("BCC");
    }
    if (c.framing.eof) {
        parts << QStringLiteral("EOF");
    }
    return parts.join(QStringLiteral(", "));
}

}  // namespace

// folder_ starts at the home folder; Export and Import move it to the folder of the last file
// chosen, so the next file dialog opens there.
CommandsWindow::CommandsWindow(QWidget* window, SendBox& box, SessionEngine& engine,
                               const SettingsStore& store, std::function<int()> language)
    : QWidget(window, Qt::Window),
      window_(window),
      box_(box),
      engine_(engine),
      store_(store),
      language_(std::move(language)),
      folder_(QDir::homePath()) {
    setObjectName(QStringLiteral("frmCommands"));
    list = new QTreeWidget(this);
    list->setColumnCount(ColumnCount);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setAllColumnsShowFocus(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->header()->setSectionsMovable(false);
    list->header()->setStretchLastSection(true);
    // The short columns fit their contents; the name, which may be long, is held to a part of
    // the width so that the text keeps the rest (the user may widen it).
    for (int column : {KeyColumn, KindColumn, FramingColumn}) {
        list->header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
    list->header()->setSectionResizeMode(NameColumn, QHeaderView::Interactive);
    btnAdd = new QPushButton(this);
    btnEdit = new QPushButton(this);
    btnRemove = new QPushButton(this);
    btnExport = new QPushButton(this);
    btnImport = new QPushButton(this);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {btnAdd, btnEdit, btnRemove, btnExport, btnImport}) {
        buttons->addWidget(b);
    }
    buttons->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(list, 1);
    layout->addLayout(buttons);
    resize(680, 360);

    // Show adds one top-level item per command in list order, so the item's index is the command's
    // index in commands_.
    connect(list, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { SendRow(list->indexOfTopLevelItem(item)); });
    connect(btnAdd, &QPushButton::clicked, this, &CommandsWindow::Add);
    connect(btnEdit, &QPushButton::clicked, this, &CommandsWindow::Edit);
    connect(btnRemove, &QPushButton::clicked, this, &CommandsWindow::Remove);
    connect(btnExport, &QPushButton::clicked, this, &CommandsWindow::Export);
    connect(btnImport, &QPushButton::clicked, this, &CommandsWindow::Import);

    // F1..F12 send from the main window or this one, on that main window's link: each main
    // window of the program has its own keys. The text view types nothing for them.
    for (int key = 1; key <= SendCommand::kMaxKey; ++key) {
        // Each action is added to the main window and to this one, so with WindowShortcut its key
        // works in whichever of the two is active; key k maps to Qt::Key_F1 + k - 1, for example 3
        // to F3.
        auto* action = new QAction(this);
        action->setShortcut(QKeySequence(Qt::Key_F1 + key - 1));
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, [this, key] { SendKey(key); });
        window_->addAction(action);
        addAction(action);
    }

    // Each dialog is called through a replaceable function member rather than directly; these
    // point the members at this window's own dialogs.
    askCommand = [this](SendCommand& c) { return AskCommand(c); };
    askFile = [this](bool save) { return AskFile(save); };
    askImport = [this](const QString& path) { return AskImport(path); };

    // Runs last, since Show fills list, which must already exist.
    Reload();
}

void CommandsWindow::Reload() {
    // Loads the stored list as it is, without SetCommands: nothing is stored back, nothing is
    // signalled, and keys bound twice are not cleared here.
    commands_ = CommandsFromJson(store_.LoadValue(kCommandsKey).toArray());
    Show();
}

int CommandsWindow::Lang() const {
    return language_();
}

void CommandsWindow::Show() {
    const LanguageTextTable& t = LanguageTexts();
    const int i = Lang();
    // Rebuilds every row from commands_, so that row i always shows command i.
    list->clear();
    for (const SendCommand& c : commands_) {
        auto* item = new QTreeWidgetItem(list);
        item->setText(KeyColumn, c.key > 0 ? QStringLiteral("F%1").arg(c.key) : QString());
        item->setText(NameColumn, c.name);
        item->setText(KindColumn, c.kind == SendCommand::Hex ? t.strCommandHexLine[i]
                                                             : t.strCommandTextFrame[i]);
        item->setText(FramingColumn, FramingText(c));
        item->setText(TextColumn, c.text);
        // A long text is cut at the window's edge: the tip shows it whole.
        item->setToolTip(NameColumn, c.name);
        item->setToolTip(TextColumn, c.text);
    }
    // Fits the name column first, then caps it: a fitted width of 240 becomes kNameWidthMax (160),
    // and a width of 90 stays 90.
    list->resizeColumnToContents(NameColumn);
    list->setColumnWidth(NameColumn, std::min(list->columnWidth(NameColumn), kNameWidthMax));
}

int CommandsWindow::CurrentRow() const {
    QTreeWidgetItem* item = list->currentItem();
    return item ? list->indexOfTopLevelItem(item) : -1;
}

void CommandsWindow::SetCurrentRow(int row) {
    list->setCurrentItem(list->topLevelItem(row));
}

void CommandsWindow::Store() {
    store_.SaveValue(kCommandsKey, CommandsToJson(commands_));
}

void CommandsWindow::SetCommands(const CommandList& commands) {
    commands_ = commands;
    // One key sends one command: a later binding of the same key gives it up.
    for (qsizetype i = 0; i < commands_.size(); ++i) {
        // For keys [3, 0, 3, 5, 3] the later 3s become 0, giving [3, 0, 0, 5, 0]; the key != 0
        // test keeps unbound commands from clearing each other.
        for (qsizetype j = i + 1; j < commands_.size(); ++j) {
            if (commands_[i].key != 0 && commands_[j].key == commands_[i].key) {
                commands_[j].key = 0;
            }
        }
    }
    Show();
    Store();
    emit commandsChanged();
}

void CommandsWindow::SendRow(int row) {
    // Does nothing for a row out of range or while the engine reports no open link.
    if (row < 0 || row >= commands_.size() || !engine_.IsOpen()) {
        return;
    }
    const SendCommand& c = commands_.at(row);
    if (c.kind == SendCommand::Hex) {
        // One kept from before hex lines were checked: refused as Send(HEX) refuses it.
        const HexLineResult line = ParseHexLine(c.text);
        if (!line.ok) {
            // The refusal is parented to this window while it is visible, else to the main window,
            // because an F-key pressed in the main window may send while this one is hidden.
            RefuseHexLine(isVisible() ? static_cast<QWidget*>(this) : window_,
                          LanguageTexts().strHexRefused, c.text, line, Lang());
            return;
        }
    }
    const QByteArray bytes = c.Frame(engine_.Recv().Encoding());
    // A hex command goes out as Send(HEX) sends the hex line: with its block check.
    const QByteArray frame = c.kind == SendCommand::Hex ? box_.WithCheck(bytes) : bytes;
    // Written without typed, so when sent data is shown the command appears as a block of its own.
    engine_.Write(reinterpret_cast<const uint8_t*>(frame.constData()),
                  static_cast<size_t>(frame.size()));
}

void CommandsWindow::SendKey(int key) {
    // The first command holding the key wins. SetCommands keeps keys unique, but Reload takes a
    // stored list as it is.
    for (qsizetype i = 0; i < commands_.size(); ++i) {
        if (commands_.at(i).key == key) {
            SendRow(static_cast<int>(i));
            return;
        }
    }
}

void CommandsWindow::ShowBeside() {
    if (!isVisible()) {
        // Not shown yet, it has no frame of its own: it will have one like the main window's.
        const QRect main = window_->frameGeometry();
        // The main window's frame minus its client area gives the decoration size. For example, a
        // 1000×700 client area in a 1010×730 frame adds 10×30 to this window's size, so
        // PlaceBeside places the frame it will have once shown.
        const QSize frame = size() + (main.size() - window_->geometry().size());
        const QScreen* screen = window_->screen();
        move(PlaceBeside(main, frame, screen ? screen->availableGeometry() : QRect()));
    }
    show();
    raise();
    activateWindow();
}

void CommandsWindow::Retranslate() {
    const LanguageTextTable& t = LanguageTexts();
    const int i = Lang();
    setWindowTitle(t.strCommandsTitle[i]);
    btnAdd->setText(t.strCommandAdd[i]);
    btnEdit->setText(t.strCommandEdit[i]);
    btnRemove->setText(t.strCommandRemove[i]);
    btnExport->setText(t.strCommandExport[i]);
    btnImport->setText(t.strCommandImport[i]);
    list->setHeaderLabels({t.strCommandKeyColumn[i], t.strCommandNameColumn[i],
                           t.strCommandKindColumn[i], t.strCommandFramingColumn[i],
                           t.strCommandTextColumn[i]});
    // Show clears the list and with it the current item, so the row is remembered and put back.
    const int row = CurrentRow();
    Show();  // the kinds' words
    SetCurrentRow(row);
    ApplyLanguageFont(this, i);
}

bool CommandsWindow::AskValidCommand(SendCommand& c) {
    // Loops until the dialog is cancelled or gives an acceptable command. A text command is not
    // parsed: it is judged by a default-made HexLineResult.
    for (;;) {
        if (!askCommand(c)) {
            return false;
        }
        const HexLineResult line =
            c.kind == SendCommand::Hex ? ParseHexLine(c.text) : HexLineResult{};
        if (line.ok) {
            return true;
        }
        // Asked again with what was typed, so nothing of it is lost.
        RefuseHexLine(this, LanguageTexts().strCommandHexRefused, c.text, line, Lang());
    }
}

void CommandsWindow::Add() {
    SendCommand c;
    if (AskValidCommand(c)) {
        // Works on a copy, so commands_ stays as it was until SetCommands takes the whole new
        // list.
        CommandList next = commands_;
        for (SendCommand& other : next) {
            // Unbinding the others first matters: SetCommands keeps the first of two equal keys,
            // and without this the command appended last would lose its key to the old holder.
            if (c.key != 0 && other.key == c.key) {
                other.key = 0;  // the key moves to the new command
            }
        }
        next.append(c);
        SetCommands(next);
        SetCurrentRow(static_cast<int>(next.size() - 1));
    }
}

void CommandsWindow::Edit() {
    const int row = CurrentRow();
    if (row < 0 || row >= commands_.size()) {
        return;
    }
    // Edited on a copy, so a cancelled dialog leaves the command as it was.
    SendCommand c = commands_.at(row);
    if (AskValidCommand(c)) {
        CommandList next = commands_;
        for (SendCommand& other : next) {
            // Since c keeps its own key, its old row is unbound in the copy too, and next[row] = c
            // then puts the key back.
            if (c.key != 0 && other.key == c.key) {
                other.key = 0;
            }
        }
        next[row] = c;
        SetCommands(next);
        SetCurrentRow(row);
    }
}

void CommandsWindow::Remove() {
    const int row = CurrentRow();
    if (row < 0 || row >= commands_.size()) {
        return;
    }
    CommandList next = commands_;
    next.removeAt(row);
    SetCommands(next);
}

void CommandsWindow::Fault(const QString& text) {
    // open() returns at once and WA_DeleteOnClose frees the box when it closes, so Export and
    // Import return without waiting for the message to be dismissed.
    auto* box = new QMessageBox(QMessageBox::NoIcon, LanguageTexts().strErrorCaption[Lang()], text,
                                QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void CommandsWindow::Export() {
    const QString path = askFile(true);
    if (path.isEmpty()) {
        return;
    }
    folder_ = QFileInfo(path).absolutePath();
    // QSaveFile writes to a temporary file and replaces path only on commit, so a failed export
    // leaves an existing file as it was.
    QSaveFile out(path);
    const QByteArray bytes = WriteCommandFile(commands_);
    // Short-circuited: a failed open skips the write, and a short write skips commit; errorString
    // then reports the step that failed.
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
        Fault(LanguageTexts().strCommandWriteError[Lang()].arg(path) + QLatin1Char('\n') +
              out.errorString());
    }
}

void CommandsWindow::Import() {
    const QString path = askFile(false);
    if (path.isEmpty()) {
        return;
    }
    folder_ = QFileInfo(path).absolutePath();
    const LanguageTextTable& t = LanguageTexts();
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) {
        Fault(t.strCommandImportError[Lang()].arg(path) + QLatin1Char('\n') + in.errorString());
        return;
    }
    // The whole file is read at once; on a fault, errorLine and ImportFault say where and why.
    const CommandFileResult r = ReadCommandFile(in.readAll());
    if (!r.ok) {
        Fault(t.strCommandImportError[Lang()].arg(path) + QLatin1Char('\n') +
              t.strCommandBadLine[Lang()].arg(QString::number(r.errorLine), ImportFault(r)));
        return;
    }
    CommandList next = r.commands;
    // An empty list takes the imported commands without asking.
    if (!commands_.isEmpty()) {
        switch (askImport(path)) {
            case ImportMode::Cancel:
                return;
            case ImportMode::Append:
                // The list's own keys stay: an imported command bound to one of them gives it up.
                next = commands_ + r.commands;
                break;
            // Replace keeps only the imported list; keys bound twice within it are still cleared
            // by SetCommands, the first holder keeping the key.
            case ImportMode::Replace:
                break;
        }
    }
    SetCommands(next);
}

QString CommandsWindow::ImportFault(const CommandFileResult& r) const {
    const LanguageTextTable& t = LanguageTexts();
    const int i = Lang();
    const QString found = t.strQuoted[i].arg(r.found);
    switch (r.fault) {
        case CommandFileResult::NotUtf8:
            return t.strCommandNotUtf8[i];
        case CommandFileResult::FieldCount:
            return t.strCommandFieldCount[i].arg(r.found);
        case CommandFileResult::UnknownKey:
            return t.strCommandUnknownKey[i].arg(found);
        case CommandFileResult::UnknownKind:
            return t.strCommandUnknownKind[i].arg(found);
        case CommandFileResult::BadFraming:
            return t.strCommandBadFraming[i].arg(found);
        case CommandFileResult::BadEscape:
            return t.strCommandBadEscape[i];
        case CommandFileResult::BadHex:
            return HexLineFaultText(r.found, r.hex, i);
        case CommandFileResult::NoFault:
            break;
    }
    // Reached for NoFault, which gives an empty text.
    return {};
}

CommandsWindow::ImportMode CommandsWindow::AskImport(const QString& path) {
    const LanguageTextTable& t = LanguageTexts();
    const int i = Lang();
    QMessageBox box(QMessageBox::NoIcon, DialogTitle(t.strCommandImport[i]),
                    t.strCommandImportAsk[i].arg(QFileInfo(path).fileName()), QMessageBox::NoButton,
                    this);
    QPushButton* replace = box.addButton(t.strCommandReplace[i], QMessageBox::AcceptRole);
    QPushButton* append = box.addButton(t.strCommandAppend[i], QMessageBox::AcceptRole);
    box.addButton(t.strCancel[i], QMessageBox::RejectRole);
    // Append is the default button, so pressing Enter keeps the current commands.
    box.setDefaultButton(append);
    box.exec();
    if (box.clickedButton() == replace) {
        return ImportMode::Replace;
    }
    // Any other way of closing the box, the Cancel button or the window's close, counts as Cancel.
    return box.clickedButton() == append ? ImportMode::Append : ImportMode::Cancel;
}

QString CommandsWindow::AskFile(bool save) {
    const LanguageTextTable& t = LanguageTexts();
    const QString filter = t.strCommandFileType[Lang()] + QStringLiteral(" (*.txt)");
    // Both dialogs open in folder_ and list only .txt files. An empty string comes back when the
    // user cancels, which Export and Import check.
    return save ? QFileDialog::getSaveFileName(this, DialogTitle(t.strCommandExport[Lang()]),
                                               folder_, filter)
                : QFileDialog::getOpenFileName(this, DialogTitle(t.strCommandImport[Lang()]),
                                               folder_, filter);
}

bool CommandsWindow::AskCommand(SendCommand& c) {
    const LanguageTextTable& t = LanguageTexts();
    const int i = Lang();
    QDialog dialog(this);
    dialog.setWindowTitle(t.strCommandsTitle[i]);
    auto* name = new QLineEdit(c.name);
    auto* textFrame = new QRadioButton(t.strCommandTextFrame[i]);
    auto* hexLine = new QRadioButton(t.strCommandHexLine[i]);
    (c.kind == SendCommand::Hex ? hexLine : textFrame)->setChecked(true);
    auto* kinds = new QButtonGroup(&dialog);
    kinds->addButton(textFrame);
    kinds->addButton(hexLine);
    auto* text = new QLineEdit(c.text);
    auto* soh = new QCheckBox(QStringLiteral("SOH"));
    soh->setChecked(c.framing.soh);
    auto* sohText = new QLineEdit(c.framing.sohText);
    // The HH mask asks for two hex digits; an unfinished entry is ignored when the answer is read
    // back below.
    sohText->setMaxLength(2);
    sohText->setInputMask(QStringLiteral("HH"));
    auto* bcc = new QCheckBox(QStringLiteral("BCC"));
    bcc->setChecked(c.framing.bcc);
    auto* cr = new QCheckBox(QStringLiteral("EOF"));  // as the main window names it
    cr->setChecked(c.framing.eof);
    auto* key = new QComboBox;
    key->addItem(t.strCommandNoKey[i]);
    for (int k = 1; k <= SendCommand::kMaxKey; ++k) {
        key->addItem(QStringLiteral("F%1").arg(k));
    }
    // The combo's index is the key itself: index 0 is no key and index k is Fk, which is why
    // currentIndex is stored straight back as c.key.
    key->setCurrentIndex(c.key);

    auto* kindRow = new QHBoxLayout;
    kindRow->addWidget(textFrame);
    kindRow->addWidget(hexLine);
    auto* framingRow = new QHBoxLayout;
    for (QWidget* wdg : std::initializer_list<QWidget*>{soh, sohText, bcc, cr}) {
        framingRow->addWidget(wdg);
    }
    // Framing applies only to text frames, so its boxes follow the text choice. It is called once
    // now for the starting state and again on each toggle.
    auto enableFraming = [=] {
        for (QWidget* wdg : std::initializer_list<QWidget*>{soh, sohText, bcc, cr}) {
            wdg->setEnabled(textFrame->isChecked());
        }
    };
    connect(textFrame, &QRadioButton::toggled, &dialog, enableFraming);
    enableFraming();
    auto* form = new QFormLayout;
    form->addRow(t.strCommandName[i], name);
    form->addRow(t.strCommandKind[i], kindRow);
    form->addRow(t.strCommandText[i], text);
    form->addRow(QString(), framingRow);
    form->addRow(t.strCommandKey[i], key);
    AddOkCancel(dialog, form, i);
    if (dialog.exec() != QDialog::Accepted) {
        return false;
    }
    c.name = name->text();
    c.kind = hexLine->isChecked() ? SendCommand::Hex : SendCommand::Text;
    c.text = text->text();
    c.framing.soh = soh->isChecked();
    // A partly typed SOH text of one digit keeps c's previous sohText rather than storing an
    // incomplete value.
    if (sohText->text().size() == 2) {
        c.framing.sohText = sohText->text();
    }
    c.framing.bcc = bcc->isChecked();
    c.framing.eof = cr->isChecked();
    c.key = key->currentIndex();
    return true;
}

}  // namespace pv
