#include "signal_pipe.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace pv::run {

namespace {

int writeEnd = -1;

void OnSignal(int signal) {
    const int saved = errno;
    const char byte = static_cast<char>(signal);
    // A full pipe means a signal is already waiting to be read: nothing is lost.
    [[maybe_unused]] const ssize_t n = ::write(writeEnd, &byte, 1);
    errno = saved;
}

}  // namespace

SignalPipe::SignalPipe(QObject* parent) : QObject(parent) {
    if (::pipe2(fds_, O_CLOEXEC | O_NONBLOCK) != 0) {
        fds_[0] = fds_[1] = -1;
        return;
    }
    writeEnd = fds_[1];
    notifier_ = new QSocketNotifier(fds_[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &SignalPipe::OnReadable);
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    // A hang-up ignored from the start (nohup) stays ignored: the run was meant to outlive it.
    struct sigaction before {};
    hangUp_ = ::sigaction(SIGHUP, nullptr, &before) == 0 && before.sa_handler != SIG_IGN;
    if (hangUp_) {
        ::sigaction(SIGHUP, &action, nullptr);
    }
}

SignalPipe::~SignalPipe() {
    if (fds_[0] < 0) {
        return;
    }
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    if (hangUp_) {
        ::sigaction(SIGHUP, &action, nullptr);
    }
    writeEnd = -1;
    ::close(fds_[0]);
    ::close(fds_[1]);
}

void SignalPipe::OnReadable() {
    char byte = 0;
    while (::read(fds_[0], &byte, 1) == 1) {
        emit signalled(static_cast<unsigned char>(byte));
    }
}

}  // namespace pv::run
