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
    if (on_) {
        Tick();
    }
}

void PollGate::OnReady() {
    if (!notifier_) {
        return;
    }
    if (inTick_) {
        // Data that comes while a tick lets events run (or shows a dialog) waits for the end of
        // the tick; an event loop inside it must not spin on the readable descriptor.
        notifier_->setEnabled(false);
        return;
    }
    if (sinceTick_.isValid() && sinceTick_.nsecsElapsed() < qint64(timer_->interval()) * 1000000) {
        notifier_->setEnabled(false);
        timer_->start();  // too soon after the last tick: the next one waits for the timer
        return;
    }
    Tick();
}

void PollGate::Tick() {
    if (inTick_) {
        return;  // a link reopened inside a tick: its timer must not start a nested one
    }
    const unsigned generation = generation_;
    sinceTick_.start();
    inTick_ = true;
    emit tick();
    inTick_ = false;
    if (generation != generation_ || !notifier_) {
        return;  // closed or reopened inside the tick, or a timer-only link: keep ticking
    }
    timer_->stop();
    // Left on while data comes at least an interval apart: switching a notifier off and on
    // costs system calls and an extra pass of the event loop each time.
    if (!notifier_->isEnabled()) {
        notifier_->setEnabled(true);
    }
}

}  // namespace pv
