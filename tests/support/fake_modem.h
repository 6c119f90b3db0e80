#pragma once

#include <pthread.h>

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "links/modem_control.h"

namespace pvtest {

// A device with modem lines: the test moves the input lines, the fake records what the engine
// does with the outputs and the break, and a wait for change sleeps until a line moves.
class FakeModem : public pv::ModemControl {
  public:
    int Get(int) override {
        std::lock_guard<std::mutex> lock(m_);
        return bits_;
    }
    bool Set(int, int bits, bool on) override {
        std::lock_guard<std::mutex> lock(m_);
        bits_ = on ? (bits_ | bits) : (bits_ & ~bits);
        sets_.push_back({bits, on});
        done_.push_back((bits == pv::modem::kDtr ? "DTR " : "RTS ") +
                        std::string(on ? "on" : "off"));
        return true;
    }
    bool SetBreak(int, bool on) override {
        std::lock_guard<std::mutex> lock(m_);
        breaks_.push_back(on);
        done_.push_back(on ? "break on" : "break off");
        return true;
    }
    int WaitChange(int) override {
        std::unique_lock<std::mutex> lock(m_);
        const int seen = bits_ & pv::modem::kInputs;
        ++waits_;
        changed_.wait(lock, [&] { return woken_ || (bits_ & pv::modem::kInputs) != seen; });
        if (woken_) {
            woken_ = false;
            return EINTR;
        }
        return 0;
    }
    void Wake(pthread_t) override {
        std::lock_guard<std::mutex> lock(m_);
        woken_ = true;
        changed_.notify_all();
    }

    int LowLatency(int) override {
        std::lock_guard<std::mutex> lock(m_);
        return latency_;
    }
    bool SetLowLatency(int, bool on) override {
        std::lock_guard<std::mutex> lock(m_);
        if (latency_ < 0 || refuseLatency_) {
            return false;
        }
        latency_ = on ? 1 : 0;
        return true;
    }
    // The driver's low latency: -1 for one that does not say (a pty), 0 off, 1 on; `refuse`
    // for one that says but will not change it.
    void SetDriverLatency(int latency, bool refuse = false) {
        std::lock_guard<std::mutex> lock(m_);
        latency_ = latency;
        refuseLatency_ = refuse;
    }

    void Move(int bits, bool on) {
        std::lock_guard<std::mutex> lock(m_);
        bits_ = on ? (bits_ | bits) : (bits_ & ~bits);
        changed_.notify_all();
    }
    std::vector<std::pair<int, bool>> Sets() {
        std::lock_guard<std::mutex> lock(m_);
        return sets_;
    }
    std::vector<bool> Breaks() {
        std::lock_guard<std::mutex> lock(m_);
        return breaks_;
    }
    // Every output set and break, in order, such as "DTR off", "break on".
    std::vector<std::string> Done() {
        std::lock_guard<std::mutex> lock(m_);
        return done_;
    }
    int Waits() {
        std::lock_guard<std::mutex> lock(m_);
        return waits_;
    }

  private:
    std::mutex m_;
    std::condition_variable changed_;
    int bits_ = pv::modem::kDtr | pv::modem::kRts | pv::modem::kDsr;
    bool woken_ = false;
    int latency_ = -1;
    bool refuseLatency_ = false;
    int waits_ = 0;
    std::vector<std::pair<int, bool>> sets_;
    std::vector<bool> breaks_;
    std::vector<std::string> done_;
};

}  // namespace pvtest
