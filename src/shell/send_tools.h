#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

#include "app/settings_store.h"
#include "session/file_sender.h"
#include "views/hex_line_check.h"
#include "views/send_history.h"

class QAction;
class QActionGroup;
class QDialog;
class QLabel;
class QLineEdit;
class QMainWindow;
class QMenu;
class QMenuBar;

namespace pv {

class CommandsWindow;
class SendBox;
class SessionEngine;

// The bytes Enter typed in the text view sends ("EnterSends"): CR as always, LF or CR LF.
enum class EnterBytes { Cr, Lf, CrLf };
QByteArray EnterBytesFor(EnterBytes choice);

// The Send menu and what it drives: the send fields' history, Enter in the fields and in the
// text view, the timed repeat and sending a file. The window hands each send of its own here
// and asks here what Enter in the text view sends; the rest works from the menu.
class SendTools : public QObject {
    Q_OBJECT
  public:
    // Builds the menu into `menus` before `before` and reads the stored choices and
    // histories. `box` is the window's send box, `engine` its link; `language` says the
    // window's language whenever a text is shown.
    SendTools(QMainWindow* window, QMenuBar* menus, QAction* before, SendBox& box,
              SessionEngine& engine, const SettingsStore& store, std::function<int()> language);
    ~SendTools() override;

    // The user sent the text of the send field or the hex field: it enters that field's history.
    void SentFromField(QLineEdit* field);
    QByteArray EnterTyped() const { return EnterBytesFor(enter_); }
    // Texts in the window's language, at the start and after a change of language.
    void Retranslate();

    // The dialogs' answers: tests give their own, the window asks the user.
    struct RepeatChoice {
        bool accepted = false;
        bool hexLine = false;
        int intervalMs = 1000;
        int count = 0;  // 0: until stopped
    };
    struct FileChoice {
        QString path;  // empty: cancelled
        FilePacing pacing;
    };
    std::function<RepeatChoice(const RepeatChoice& last)> askRepeat;
    // Handed the pacing chosen last, which the dialog starts from.
    std::function<FileChoice(const FilePacing& last)> askFile;
    // Handed the check chosen now; nothing when cancelled.
    std::function<std::optional<HexLineCheck>(const HexLineCheck& current)> askHexCheck;

    QMenu* mnuSend = nullptr;
    QAction* mnuRepeat = nullptr;  // checked while a repeat runs
    QAction* mnuSendFile = nullptr;
    QAction* mnuCommands = nullptr;
    QAction* mnuHexCheck = nullptr;  // the block check appended to hex lines
    // Beside the main window once chosen; its keys work from the start.
    CommandsWindow* commands = nullptr;
    QMenu* mnuEnterSends = nullptr;
    QAction* mnuEnterCr = nullptr;
    QAction* mnuEnterLf = nullptr;
    QAction* mnuEnterCrLf = nullptr;
    QAction* mnuSendOnEnter = nullptr;
    // The progress of a file being sent, while it goes.
    QDialog* fileProgress = nullptr;

  protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

  private:
    void Load();
    void RepeatClick();
    void HexCheckClick();
    std::optional<HexLineCheck> AskHexCheck(const HexLineCheck& current);
    void SendFileClick();
    void OnFileFinished(int error);
    void UpdateProgress();
    RepeatChoice AskRepeat(const RepeatChoice& last);
    FileChoice AskFile(const FilePacing& last);
    SendHistory& HistoryOf(QObject* field);
    QString HistoryKey(QObject* field) const;
    int Lang() const;

    QMainWindow* window_;
    SendBox& box_;
    SessionEngine& engine_;
    SettingsStore store_;
    std::function<int()> language_;
    SendHistory sendHistory_;
    SendHistory hexHistory_;
    EnterBytes enter_ = EnterBytes::Cr;
    RepeatChoice lastRepeat_;
    FilePacing lastPacing_;
    QString fileFolder_;
    QString filePath_;
    QLabel* progressText_ = nullptr;
    qint64 fileStartMs_ = 0;
};

}  // namespace pv
