#pragma once

#include <QByteArray>
#include <QObject>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "send_clock.h"

namespace pv {

// Sends one frame again and again on a thread of its own, at start and then every interval
// on the clock's grid: a late send never pushes the later ones back, and a slot missed
// altogether (the machine stalled) is skipped rather than made up for in a burst.
class RepeatSender : public QObject {
    Q_OBJECT
  public:
    static constexpr std::chrono::milliseconds kMinInterval{10};
    static constexpr std::chrono::milliseconds kMaxInterval{3600 * 1000};

    using Sink = std::function<void(const QByteArray&)>;
    explicit RepeatSender(Sink sink, std::shared_ptr<SendClock> clock = {},
                          QObject* parent = nullptr);
    ~RepeatSender() override;

    // Starts sending `frame` every `interval` (held to kMinInterval..kMaxInterval), `count`
    // times, or until stopped when `count` is 0. A repeat already running is stopped first.
    void Start(QByteArray frame, std::chrono::milliseconds interval, int count);
    // Ends the repeat and waits for its thread. Harmless when none runs.
    void Stop();
    bool Running() const { return running_; }
    // Sends made by the current or last repeat.
    int SentCount() const { return sent_; }

  signals:
    // The repeat ended: its count was reached or it was stopped. Delivered on the thread
    // the sender belongs to.
    void finished();

  private:
    // Stops and joins the thread: true when the repeat was still running.
    bool EndThread();
    void Run(QByteArray frame, std::chrono::milliseconds interval, int count);

    Sink sink_;
    std::shared_ptr<SendClock> clock_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::atomic<bool> running_{false};
    std::atomic<int> sent_{0};
    std::thread thread_;
};

}  // namespace pv
