#pragma once

#include <QObject>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "links/line_control.h"

namespace pv {

// Follows a link's input lines on a thread of its own, which sleeps in the link's
// wait-for-change call: nothing wakes while the lines stay as they are. changed() comes on the
// watch's own thread (queued), with the bits read after each change.
class ModemWatch : public QObject {
    Q_OBJECT
  public:
    explicit ModemWatch(QObject* parent = nullptr);
    ~ModemWatch() override;

    // Starts following the lines of `lines`; a watch already running is stopped first.
    void Start(LineControl& lines);
    // Ends the wait and the thread; harmless when not running. Call before closing the link.
    void Stop();
    bool IsRunning() const { return thread_.joinable(); }

  signals:
    void changed(int bits);

  private:
    void Run(LineControl* lines);

    LineControl* lines_ = nullptr;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::condition_variable ended_;
    bool done_ = false;
};

}  // namespace pv
