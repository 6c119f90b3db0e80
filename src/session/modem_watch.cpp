#include "modem_watch.h"

#include <cerrno>
#include <chrono>

namespace pv {

ModemWatch::ModemWatch(QObject* parent) : QObject(parent) {}

ModemWatch::~ModemWatch() {
    Stop();
}

void ModemWatch::Start(LineControl& lines) {
    Stop();
    stop_ = false;
    done_ = false;
    lines_ = &lines;
    thread_ = std::thread([this, l = &lines] { Run(l); });
}

void ModemWatch::Run(LineControl* lines) {
    while (!stop_) {
        const int result = lines->WaitLineChange();
        if (stop_) {
            break;
        }
        if (result == EINTR) {
            continue;
        }
        const int bits = result == 0 ? lines->ModemBits() : -1;
        if (bits < 0) {
            break;  // the device went away or has no lines to wait on
        }
        emit changed(bits);
    }
    std::lock_guard<std::mutex> lock(mutex_);
    done_ = true;
    ended_.notify_all();
}

void ModemWatch::Stop() {
    if (!thread_.joinable()) {
        return;
    }
    stop_ = true;
    // A wake that comes just before the thread enters its wait is lost, so wake until it ends.
    std::unique_lock<std::mutex> lock(mutex_);
    while (!done_) {
        lines_->WakeLineWait(thread_.native_handle());
        ended_.wait_for(lock, std::chrono::milliseconds(5));
    }
    lock.unlock();
    thread_.join();
}

}  // namespace pv
