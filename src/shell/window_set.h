#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>

#include "app/port_list.h"
#include "views/timeline.h"

namespace pv {

class TfrmModule;
class TimelineTable;
class TimelineWindow;

// The program's windows: the first one, which owns this set, and the further ones opened from
// File > New window or brought back at a start, numbered from 2. It keeps what they share:
// the language, the command list, which window holds which serial port, and the list of
// further windows that comes back at the next start, and the timeline of their packets.
class WindowSet : public QObject {
    Q_OBJECT
  public:
    WindowSet(TfrmModule* first, PortEnumerator enumeratePorts, QString settingsPath);
    // Closes the further windows still open.
    ~WindowSet() override;

    const PortEnumerator& Ports() const { return enumeratePorts_; }
    const QString& SettingsPath() const { return settingsPath_; }
    TfrmModule* First() const { return first_; }
    // Every window open, the first one first, then by number.
    QList<TfrmModule*> Windows() const;

    // Opens the further windows the settings list, each with its own settings, nothing open.
    void Restore();
    // A further window beside `opener`, its fields and choices starting from the opener's as
    // they stand, nothing open; shown.
    TfrmModule* NewWindow(TfrmModule* opener);
    // The program ends: the further windows open now are the list the next start brings back,
    // and every further window closes. Runs once.
    void End();

    // A further window was closed: it is no longer one of the set.
    void Closed(int number) { further_.remove(number); }
    // Called by each window once its controls are built: its command window joins the others.
    void Join(TfrmModule* window);
    // The language chosen in any window: every window takes it, and it is stored once.
    void SetLanguage(int index);
    // Why `portName` cannot be opened in `asking`, in `language`: a window other than it has
    // its serial link, open or coming back, on the same device. Empty when none has.
    QString HeldElsewhere(const QString& portName, const TfrmModule* asking, int language) const;

    // A packet of a window for the timeline; it keeps them whether its window is open or not.
    void AddToTimeline(TimelineEntry entry);
    TimelineTable& Timeline() { return *timeline_; }
    // View > Timeline... in `from`: the timeline's window beside it, or raised where it is.
    void ShowTimeline(TfrmModule* from);
    // The timeline's window once it has been opened, else null.
    TimelineWindow* TimelineShown() const;

  private:
    TfrmModule* Add(int number);
    int FreeNumber() const;

    TfrmModule* first_;
    PortEnumerator enumeratePorts_;
    QString settingsPath_;
    QMap<int, TfrmModule*> further_;  // by number
    // Every further window made: one closed as the program ends is deleted with the set, so
    // that its link and its log are closed properly even when no event loop runs any more.
    QList<QPointer<TfrmModule>> made_;
    bool ended_ = false;
    TimelineTable* timeline_ = nullptr;
    QPointer<TimelineWindow> timelineWindow_;
};

}  // namespace pv
