/*
 * Keeps the program's windows together. The first window owns the set, and further windows are
 * numbered from 2, each with its own settings slot. It creates further windows on restore or on
 * request, copying the opener's stored values and fields into them, and closes them all when the
 * first window ends. It shares one timeline model, and the window that shows it, among all
 * windows. It also reloads command lists across windows and finds which other window holds a
 * serial port.
 */
#include "window_set.h"

#include <utility>
#include <variant>

#include "app/settings_store.h"
#include "commands_window.h"
#include "lang/captions.h"
#include "send_tools.h"
#include "tfrmmodule.h"
#include "timeline_window.h"

namespace pv {

namespace {

// How far a further window sits from the one it was opened from, or from the one before it.
constexpr int kCascade = 32;

}  // namespace

WindowSet::WindowSet(TfrmModule* first, PortEnumerator enumeratePorts, QString settingsPath)
    : QObject(first),
      first_(first),
      enumeratePorts_(std::move(enumeratePorts)),
      settingsPath_(std::move(settingsPath)),
      timeline_(new TimelineTable(this)) {}

WindowSet::~WindowSet() {
    // Before the table it shows.
    delete timelineWindow_.data();
    // Cleared first so the removal handlers of the windows deleted below find nothing to remove.
    further_.clear();
    for (const QPointer<TfrmModule>& w : std::exchange(made_, {})) {
        // QPointer yields null for windows already closed and deleted, and deleting null does
        // nothing.
        delete w.data();
    }
}

QList<TfrmModule*> WindowSet::Windows() const {
    QList<TfrmModule*> all{first_};
    all.append(further_.values());
    return all;
}

int WindowSet::FreeNumber() const {
    // Gives the lowest number from 2 that is not in use. For example, windows 2, 3 and 5 give 4.
    int number = 2;
    while (further_.contains(number)) {
        ++number;
    }
    return number;
}

TfrmModule* WindowSet::Add(int number) {
    auto* w = new TfrmModule(*this, number);
    w->setAttribute(Qt::WA_DeleteOnClose);
    further_.insert(number, w);
    made_.append(w);
    // Deleted on close; the destroyed handler frees the number for FreeNumber to reuse.
    connect(w, &QObject::destroyed, this, [this, number] { further_.remove(number); });
    return w;
}

void WindowSet::Restore() {
    // Restores count windows numbered 2 to count+1, each placed 32 pixels right and down from the
    // one before, starting from the first window.
    const int count = SettingsStore(settingsPath_).FurtherWindowCount();
    QPoint at = first_->pos();
    for (int i = 0; i < count; ++i) {
        TfrmModule* w = Add(i + 2);
        at += QPoint(kCascade, kCascade);
        w->move(at);
        w->show();
    }
}

TfrmModule* WindowSet::NewWindow(TfrmModule* opener) {
    const int number = FreeNumber();
    // Its slot may hold a window closed earlier: the opener's choices replace them.
    SettingsStore(settingsPath_, number)
        .SetWindowValues(SettingsStore(settingsPath_, opener->Number()).WindowValues());
    TfrmModule* w = Add(number);
    w->TakeFields(*opener);
    w->move(opener->pos() + QPoint(kCascade, kCascade));
    w->show();
    w->raise();
    w->activateWindow();
    return w;
}

void WindowSet::End() {
    // Makes a second call do nothing.
    if (ended_) {
        return;
    }
    ended_ = true;
    if (timelineWindow_) {
        timelineWindow_->close();
    }
    // The numbers are saved before closing, because each closed window later drops its number from
    // further_.
    SettingsStore(settingsPath_).KeepWindows(further_.keys());
    // The loop runs over a copy, so removals during closing do not disturb it.
    const QMap<int, TfrmModule*> further = further_;
    for (TfrmModule* w : further) {
        w->close();
    }
}

void WindowSet::Join(TfrmModule* window) {
    CommandsWindow* commands = window->sendTools->commands;
    // When one window's commands change, every other window reloads its own; the window that made
    // the change is skipped.
    connect(commands, &CommandsWindow::commandsChanged, this, [this, commands] {
        for (TfrmModule* other : Windows()) {
            if (other->sendTools->commands != commands) {
                other->sendTools->commands->Reload();
            }
        }
    });
}

void WindowSet::SetLanguage(int index) {
    for (TfrmModule* w : Windows()) {
        w->TakeLanguage(index);
    }
    // The language is saved through the first window only.
    first_->SaveLanguage();
    if (timelineWindow_) {
        timelineWindow_->Retranslate(index);
    }
}

void WindowSet::AddToTimeline(TimelineEntry entry) {
    timeline_->Add(std::move(entry));
}

TimelineWindow* WindowSet::TimelineShown() const {
    return timelineWindow_.data();
}

void WindowSet::ShowTimeline(TfrmModule* from) {
    if (!timelineWindow_) {
        // Owned by the first window, which outlives every other.
        timelineWindow_ = new TimelineWindow(*timeline_, first_);
        // A newly made timeline window starts in the first window's current language.
        timelineWindow_->Retranslate(first_->LanguageIndex);
    }
    timelineWindow_->ShowBeside(from);
}

QString WindowSet::HeldElsewhere(const QString& portName, const TfrmModule* asking,
                                 int language) const {
    // Returns a message for the first other window whose session is open or opening on a serial
    // port that SameDevice matches; returns empty when there is none.
    for (TfrmModule* w : Windows()) {
        const SessionEngine& session = w->Session;
        const auto* serial = std::get_if<SerialTarget>(&session.Target());
        if (w != asking && (session.IsOpen() || session.IsOpening()) && serial &&
            SameDevice(QString::fromLocal8Bit(serial->portName.c_str()), portName)) {
            const LanguageTextTable& t = LanguageTexts();
            return t.strReasonHeldByWindow[language].arg(portName, QString::number(w->Number())) +
                   QLatin1Char('\n') + t.strHintHeldByWindow[language];
        }
    }
    return {};
}

}  // namespace pv
