#pragma once

#include <QWidget>

#include <functional>

#include "app/settings_store.h"
#include "place_beside.h"
#include "views/command_list.h"

class QAction;
class QPushButton;
class QTreeWidget;

namespace pv {

class SendBox;
class SessionEngine;

// The list of named commands, in a window of its own beside the main one. A double click or
// a command's function key sends it on the open link of that main window; the list is the
// program's, kept in the settings file ("Commands"), and goes to and from a plain file.
class CommandsWindow : public QWidget {
    Q_OBJECT
  public:
    // Beside `window`, whose send box and engine it sends with; `language` says the window's
    // language whenever a text is shown.
    CommandsWindow(QWidget* window, SendBox& box, SessionEngine& engine, const SettingsStore& store,
                   std::function<int()> language);

    const CommandList& Commands() const { return commands_; }
    // Replaces the list, shows it and stores it; the program's other command windows are told.
    void SetCommands(const CommandList& commands);
    // Shows the list as stored, changed in another window.
    void Reload();
    // Sends the command in that row, or the one bound to F`key`; nothing while closed.
    void SendRow(int row);
    void SendKey(int key);
    // Shows the window beside the main one.
    void ShowBeside();
    void Retranslate();

    // Asked for a command to add or change: tests answer in the user's place. False: cancelled.
    std::function<bool(SendCommand& command)> askCommand;
    // Asked for the file to export to or import from: empty when cancelled.
    std::function<QString(bool save)> askFile;
    // Asked before an import into a list that holds commands.
    enum class ImportMode { Cancel, Replace, Append };
    std::function<ImportMode(const QString& path)> askImport;

    // One row a command: key, name, kind, framing, text.
    QTreeWidget* list = nullptr;
    QPushButton* btnAdd = nullptr;
    QPushButton* btnEdit = nullptr;
    QPushButton* btnRemove = nullptr;
    QPushButton* btnExport = nullptr;
    QPushButton* btnImport = nullptr;

  signals:
    void commandsChanged();

  private:
    void Show();
    void Store();
    void Add();
    void Edit();
    void Remove();
    void Export();
    void Import();
    void Fault(const QString& text);
    bool AskCommand(SendCommand& command);
    // Asks until the command's hex line can be read or the user cancels.
    bool AskValidCommand(SendCommand& command);
    QString AskFile(bool save);
    ImportMode AskImport(const QString& path);
    QString ImportFault(const CommandFileResult& r) const;
    int CurrentRow() const;
    void SetCurrentRow(int row);
    int Lang() const;

    QWidget* window_;
    SendBox& box_;
    SessionEngine& engine_;
    SettingsStore store_;
    std::function<int()> language_;
    CommandList commands_;
    QString folder_;
};

}  // namespace pv
