#pragma once

#include <QElapsedTimer>
#include <QObject>

class QSocketNotifier;
class QTimer;

namespace pv {

// Paces the poll of an open link: a tick comes at most once per interval of the timer, and
// only while something may be waiting. After each tick it waits on the link's descriptor
// instead of the clock, so a quiet line costs no wake-ups at all, while a busy one is polled
// as its data comes, up to once per interval. A descriptor that stays readable with nothing to take
// (a vanished device, a closed peer) falls back to one tick per interval, never to a busy loop.
class PollGate : public QObject {
    Q_OBJECT
  public:
    // `timer` sets the rhythm (its interval is the shortest time between two ticks).
    explicit PollGate(QTimer* timer, QObject* parent = nullptr);

    // fd < 0: nothing to wait on, so tick on every timeout of the timer.
    void Start(int fd);
    void Stop();
    bool IsOn() const { return on_; }

  signals:
    void tick();

  private:
    void OnTimeout();
    void OnReady();
    void Tick();

    QTimer* timer_;
    QSocketNotifier* notifier_ = nullptr;
    QElapsedTimer sinceTick_;
    bool on_ = false;
    bool inTick_ = false;
    // Counts starts and stops, so a tick that closed or reopened the link leaves them be.
    unsigned generation_ = 0;
};

}  // namespace pv
