#include "poll_gate.h"

#include <QSocketNotifier>
#include <QTimer>

namespace pv {

PollGate::PollGate(QTimer* timer, QObject* parent) : QObject(parent), timer_(timer) {
    connect(timer_, &QTimer::timeout, this, &PollGate::OnTimeout);
}

void PollGate::Start(int fd) {
    Stop();
    ++generation_;
    on_ = true;
    if (fd >= 0) {
        notifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        notifier_->setEnabled(false);
        connect(notifier_, &QSocketNotifier::activated, this, &PollGate::OnReady);
    }
    // The first tick comes one interval after the start, as with a plain timer.
    timer_->start();
}

void PollGate::Stop() {
    ++generation_;
    on_ = false;
    timer_->stop();
    if (notifier_) {
        notifier_->setEnabled(false);
        notifier_->deleteLater();  // Stop may run inside the notifier's own signal
        notifier_ = nullptr;
    }
}

void PollGate::OnTimeout() {
    if (on_)
        Tick();
}

void PollGate::OnReady() {
    if (!notifier_)
        return;
    notifier_->setEnabled(false);
    if (sinceTick_.isValid() && sinceTick_.nsecsElapsed() < qint64(timer_->interval()) * 1000000) {
        timer_->start();  // too soon after the last tick: the next one waits for the timer
        return;
    }
    Tick();
}

void PollGate::Tick() {
    if (inTick_)
        return;  // a link reopened inside a tick: its timer must not start a nested one
    const unsigned generation = generation_;
    sinceTick_.start();
    inTick_ = true;
    emit tick();
    inTick_ = false;
    if (generation != generation_ || !notifier_)
        return;  // closed or reopened inside the tick, or a timer-only link: keep ticking
    timer_->stop();
    notifier_->setEnabled(true);
}

}  // namespace pv
