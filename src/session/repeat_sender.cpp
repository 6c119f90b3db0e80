/*
 * Repeats one frame on a worker thread, calling the sink at times start + slot * interval. Start
 * clamps the interval and count and then launches Run. Stop and the destructor go through
 * EndThread, which sets stopping_ under mutex_, wakes the wait and joins. finished comes from Stop
 * after a stop, or queued from the thread when the count runs out.
 */
#include "repeat_sender.h"

#include <QMetaObject>

#include <algorithm>

namespace pv {

RepeatSender::RepeatSender(Sink sink, std::shared_ptr<SendClock> clock, QObject* parent)
    : QObject(parent), sink_(std::move(sink)), clock_(std::move(clock)) {
    if (!clock_) {
        clock_ = std::make_shared<SteadySendClock>();
    }
}

RepeatSender::~RepeatSender() {
    // No one is told: the listeners may be going too.
    EndThread();
}

void RepeatSender::Start(QByteArray frame, std::chrono::milliseconds interval, int count) {
    Stop();
    interval = std::clamp(interval, kMinInterval, kMaxInterval);
    stopping_ = false;
    sent_ = 0;
    running_ = true;
    thread_ = std::thread(&RepeatSender::Run, this, std::move(frame), interval, std::max(count, 0));
}

void RepeatSender::Stop() {
    if (EndThread()) {
        emit finished();
    }
}

bool RepeatSender::EndThread() {
    if (!thread_.joinable()) {
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
    return running_.exchange(false);
}

void RepeatSender::Run(QByteArray frame, std::chrono::milliseconds interval, int count) {
    const SendClock::TimePoint start = clock_->Now();
    int64_t slot = 0;
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
        const SendClock::TimePoint due = start + slot * interval;
        // Slot 0 is due at start, so the first send is immediate.
        clock_->WaitUntil(wake_, lock, due, [this] { return stopping_; });
        if (stopping_) {
            break;
        }
        // The lock is released around the sink, so a slow sink never blocks Stop from setting
        // stopping_.
        lock.unlock();
        sink_(frame);
        const int sent = ++sent_;
        lock.lock();
        if (count != 0 && sent >= count) {
            break;
        }
        // The next slot on the grid that is still ahead.
        const auto behind = clock_->Now() - start;
        // Example with an interval of 100 ms after sending slot 3: at 350 ms, 3 + 1 gives slot 4,
        // due at 400. At 520 ms, 5 + 1 gives slot 6, so slots 4 and 5 are skipped.
        slot = std::max<int64_t>(slot + 1, behind / interval + 1);
    }
    const bool stopped = stopping_;
    lock.unlock();
    // After a stop, Stop emits finished itself.
    if (!stopped && running_.exchange(false)) {
        QMetaObject::invokeMethod(
            this, [this] { emit finished(); }, Qt::QueuedConnection);
    }
}

}  // namespace pv
