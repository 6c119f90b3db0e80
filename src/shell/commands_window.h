#pragma once

#include <QWidget>

#include "app/settings_store.h"
#include "views/command_list.h"

class QAction;
class QListWidget;
class QPushButton;

namespace pv {

class TfrmModule;

// The list of named commands, in a window of its own beside the main one. A double click or
// a command's function key sends it on the open link; the list is kept in the settings file
// ("Commands") and goes to and from a plain file.
class CommandsWindow : public QWidget {
    Q_OBJECT
  public:
    CommandsWindow(TfrmModule* window, const QString& settingsPath);

    const CommandList& Commands() const { return commands_; }
    // Replaces the list, shows it and stores it.
    void SetCommands(const CommandList& commands);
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

    QListWidget* list = nullptr;
    QPushButton* btnAdd = nullptr;
    QPushButton* btnEdit = nullptr;
    QPushButton* btnRemove = nullptr;
    QPushButton* btnExport = nullptr;
    QPushButton* btnImport = nullptr;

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
    QString AskFile(bool save);
    int Lang() const;

    TfrmModule* w_;
    SettingsStore store_;
    CommandList commands_;
    QString folder_;
};

}  // namespace pv
