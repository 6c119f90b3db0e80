#include "modem_watch.h"

#include <cerrno>
#include <chrono>

namespace pv {

ModemWatch::ModemWatch(QObject* parent) : QObject(parent) {}

ModemWatch::~ModemWatch() {
    Stop();
}

void ModemWatch::Start(ModemControl& control, int fd) {
    Stop();
    stop_ = false;
    done_ = false;
    control_ = &control;
    thread_ = std::thread([this, c = &control, fd] { Run(c, fd); });
}

void ModemWatch::Run(ModemControl* control, int fd) {
    while (!stop_) {
        const int result = control->WaitChange(fd);
        if (stop_) {
            break;
        }
        if (result == EINTR) {
            continue;
        }
        const int bits = result == 0 ? control->Get(fd) : -1;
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
        control_->Wake(thread_.native_handle());
        ended_.wait_for(lock, std::chrono::milliseconds(5));
    }
    lock.unlock();
    thread_.join();
}

}  // namespace pv
