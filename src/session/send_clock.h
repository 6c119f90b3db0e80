#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace pv {

// The clock that timed sends keep to. The steady clock in use; a test hands in one whose
// waits end at once, so that the times a sender chose can be read off without waiting them.
class SendClock {
  public:
    using TimePoint = std::chrono::steady_clock::time_point;
    virtual ~SendClock() = default;
    virtual TimePoint Now() = 0;
    // Waits until `when`, or until `stopped` turns true (it is checked whenever `wake` is
    // notified). `lock` holds the mutex `stopped` is read under.
    virtual void WaitUntil(std::condition_variable& wake, std::unique_lock<std::mutex>& lock,
                           TimePoint when, const std::function<bool()>& stopped) = 0;
};

class SteadySendClock : public SendClock {
  public:
    TimePoint Now() override { return std::chrono::steady_clock::now(); }
    void WaitUntil(std::condition_variable& wake, std::unique_lock<std::mutex>& lock,
                   TimePoint when, const std::function<bool()>& stopped) override {
        wake.wait_until(lock, when, stopped);
    }
};

}  // namespace pv
