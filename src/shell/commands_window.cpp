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
#include <QJsonArray>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>
#include <QScreen>
#include <QVBoxLayout>

#include "form_dialog.h"
#include "lang/captions.h"
#include "tfrmmodule.h"

namespace pv {

namespace {

const QString kCommandsKey = QStringLiteral("Commands");

QString RowText(const SendCommand& c) {
    const QString key = c.key > 0 ? QStringLiteral("F%1").arg(c.key) : QString();
    return QStringLiteral("%1\t%2\t%3").arg(key, c.name, c.text);
}

}  // namespace

CommandsWindow::CommandsWindow(TfrmModule* window, const QString& settingsPath)
    : QWidget(window, Qt::Window), w_(window), store_(settingsPath), folder_(QDir::homePath()) {
    setObjectName(QStringLiteral("frmCommands"));
    list = new QListWidget(this);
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
    resize(420, 360);

    connect(list, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { SendRow(list->row(item)); });
    connect(btnAdd, &QPushButton::clicked, this, &CommandsWindow::Add);
    connect(btnEdit, &QPushButton::clicked, this, &CommandsWindow::Edit);
    connect(btnRemove, &QPushButton::clicked, this, &CommandsWindow::Remove);
    connect(btnExport, &QPushButton::clicked, this, &CommandsWindow::Export);
    connect(btnImport, &QPushButton::clicked, this, &CommandsWindow::Import);

    // F1..F12 send from either window; the text view types nothing for them.
    for (int key = 1; key <= SendCommand::kMaxKey; ++key) {
        auto* action = new QAction(this);
        action->setShortcut(QKeySequence(Qt::Key_F1 + key - 1));
        action->setShortcutContext(Qt::ApplicationShortcut);
        connect(action, &QAction::triggered, this, [this, key] { SendKey(key); });
        w_->addAction(action);
    }

    askCommand = [this](SendCommand& c) { return AskCommand(c); };
    askFile = [this](bool save) { return AskFile(save); };

    commands_ = CommandsFromJson(store_.LoadValue(kCommandsKey).toArray());
    Show();
}

int CommandsWindow::Lang() const {
    return w_->LanguageIndex;
}

void CommandsWindow::Show() {
    list->clear();
    for (const SendCommand& c : commands_) {
        list->addItem(RowText(c));
    }
}

void CommandsWindow::Store() {
    store_.SaveValue(kCommandsKey, CommandsToJson(commands_));
}

void CommandsWindow::SetCommands(const CommandList& commands) {
    commands_ = commands;
    // One key sends one command: a later binding of the same key gives it up.
    for (qsizetype i = 0; i < commands_.size(); ++i) {
        for (qsizetype j = i + 1; j < commands_.size(); ++j) {
            if (commands_[i].key != 0 && commands_[j].key == commands_[i].key) {
                commands_[j].key = 0;
            }
        }
    }
    Show();
    Store();
}

void CommandsWindow::SendRow(int row) {
    if (row < 0 || row >= commands_.size() || !w_->Session.IsOpen()) {
        return;
    }
    const QByteArray frame = commands_.at(row).Frame(w_->Recv.Encoding());
    w_->Session.Write(reinterpret_cast<const uint8_t*>(frame.constData()),
                      static_cast<size_t>(frame.size()));
}

void CommandsWindow::SendKey(int key) {
    for (qsizetype i = 0; i < commands_.size(); ++i) {
        if (commands_.at(i).key == key) {
            SendRow(static_cast<int>(i));
            return;
        }
    }
}

void CommandsWindow::ShowBeside() {
    if (!isVisible()) {
        const QRect main = w_->frameGeometry();
        move(main.topRight() + QPoint(8, 0));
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
    w_->SetLanguageFont(this);
}

void CommandsWindow::Add() {
    SendCommand c;
    if (askCommand(c)) {
        CommandList next = commands_;
        for (SendCommand& other : next) {
            if (c.key != 0 && other.key == c.key) {
                other.key = 0;  // the key moves to the new command
            }
        }
        next.append(c);
        SetCommands(next);
        list->setCurrentRow(static_cast<int>(next.size() - 1));
    }
}

void CommandsWindow::Edit() {
    const int row = list->currentRow();
    if (row < 0 || row >= commands_.size()) {
        return;
    }
    SendCommand c = commands_.at(row);
    if (askCommand(c)) {
        CommandList next = commands_;
        for (SendCommand& other : next) {
            if (c.key != 0 && other.key == c.key) {
                other.key = 0;
            }
        }
        next[row] = c;
        SetCommands(next);
        list->setCurrentRow(row);
    }
}

void CommandsWindow::Remove() {
    const int row = list->currentRow();
    if (row < 0 || row >= commands_.size()) {
        return;
    }
    CommandList next = commands_;
    next.removeAt(row);
    SetCommands(next);
}

void CommandsWindow::Fault(const QString& text) {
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
    QSaveFile out(path);
    const QByteArray bytes = WriteCommandFile(commands_);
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
    const CommandFileResult r = ReadCommandFile(in.readAll());
    if (!r.ok) {
        Fault(t.strCommandImportError[Lang()].arg(path) + QLatin1Char('\n') +
              t.strCommandBadLine[Lang()].arg(QString::number(r.errorLine), r.error));
        return;
    }
    SetCommands(r.commands);
}

QString CommandsWindow::AskFile(bool save) {
    const LanguageTextTable& t = LanguageTexts();
    const QString filter = t.strCommandFileType[Lang()] + QStringLiteral(" (*.txt)");
    return save ? QFileDialog::getSaveFileName(this, t.strCommandExport[Lang()], folder_, filter)
                : QFileDialog::getOpenFileName(this, t.strCommandImport[Lang()], folder_, filter);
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
    sohText->setMaxLength(2);
    sohText->setInputMask(QStringLiteral("HH"));
    auto* bcc = new QCheckBox(QStringLiteral("BCC"));
    bcc->setChecked(c.framing.bcc);
    auto* cr = new QCheckBox(QStringLiteral("CR"));
    cr->setChecked(c.framing.eof);
    auto* key = new QComboBox;
    key->addItem(t.strCommandNoKey[i]);
    for (int k = 1; k <= SendCommand::kMaxKey; ++k) {
        key->addItem(QStringLiteral("F%1").arg(k));
    }
    key->setCurrentIndex(c.key);

    auto* kindRow = new QHBoxLayout;
    kindRow->addWidget(textFrame);
    kindRow->addWidget(hexLine);
    auto* framingRow = new QHBoxLayout;
    for (QWidget* wdg : std::initializer_list<QWidget*>{soh, sohText, bcc, cr}) {
        framingRow->addWidget(wdg);
    }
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
    if (sohText->text().size() == 2) {
        c.framing.sohText = sohText->text();
    }
    c.framing.bcc = bcc->isChecked();
    c.framing.eof = cr->isChecked();
    c.key = key->currentIndex();
    return true;
}

}  // namespace pv
