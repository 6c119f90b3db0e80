#include "session_engine.h"

#include <QCoreApplication>
#include <QMetaMethod>
#include <QSocketNotifier>
#include <QTimer>

namespace pv {

SessionEngine::SessionEngine(QObject* parent) : QObject(parent) {
    timer_ = new QTimer(this);
    timer_->setTimerType(Qt::PreciseTimer);
    timer_->setInterval(1);
    gate_ = new PollGate(timer_, this);
    connect(gate_, &PollGate::tick, this, &SessionEngine::Tick);

    connectBound_ = new QTimer(this);
    connectBound_->setSingleShot(true);
    connect(connectBound_, &QTimer::timeout, this, &SessionEngine::OnConnectTimeout);

    connect(&log_, &SessionLog::writeFailed, this, &SessionEngine::logFailed);
}

SessionEngine::~SessionEngine() {
    StopConnect();
}

Link& SessionEngine::ActiveLink() {
    if (kind_ == kNetLink) {
        return net_;
    }
    return serial_;
}

void SessionEngine::Open(const LinkTarget& target) {
    Close();
    target_ = target;
    kind_ = target.kind;
    opening_ = true;
    Link& link = ActiveLink();
    const OpenStep step = link.StartOpen(target);
    if (step != OpenStep::Pending) {
        EndOpen(step);
        return;
    }
    // The connect goes on while the event loop runs: the socket turns writable when it ends.
    connectNotifier_ = new QSocketNotifier(link.Fd(), QSocketNotifier::Write, this);
    connect(connectNotifier_, &QSocketNotifier::activated, this, &SessionEngine::OnConnectReady);
    connectBound_->start(link.OpenBound());
}

void SessionEngine::OnConnectReady() {
    const OpenStep step = ActiveLink().FinishOpen();
    if (step != OpenStep::Pending) {
        EndOpen(step);
    }
}

void SessionEngine::OnConnectTimeout() {
    ActiveLink().GiveUpOpen();
    EndOpen(OpenStep::Failed);
}

void SessionEngine::StopConnect() {
    connectBound_->stop();
    if (connectNotifier_) {
        connectNotifier_->setEnabled(false);
        connectNotifier_->deleteLater();  // may be inside its own signal
        connectNotifier_ = nullptr;
    }
}

void SessionEngine::EndOpen(OpenStep step) {
    StopConnect();
    opening_ = false;
    if (step == OpenStep::Opened) {
        open_ = true;
        ResetByteCounts();
        gate_->Start(ActiveLink().Fd());
        emit opened();
    } else {
        ActiveLink().Close();
        emit openFailed(ActiveLink().LastOpenFailure());
    }
}

void SessionEngine::CancelOpen() {
    if (!opening_) {
        return;
    }
    StopConnect();
    opening_ = false;
    ActiveLink().Close();
}

void SessionEngine::Close() {
    CancelOpen();
    gate_->Stop();
    open_ = false;
    ActiveLink().Close();
}

void SessionEngine::ResetByteCounts() {
    bytesReceived_ = 0;
    bytesSent_ = 0;
}

void SessionEngine::Write(const uint8_t* data, size_t length) {
    Link& link = ActiveLink();
    if (!link.IsOpen()) {
        return;
    }
    log_.Sent(data, length);
    link.Write(data, length);
    bytesSent_ += length;
}

bool SessionEngine::ReadPort() {
    uint8_t buffer[kPollBufferSize];
    const size_t n = ActiveLink().Poll(buffer);
    if (n == 0) {
        return false;
    }
    bytesReceived_ += n;
    log_.Received(buffer, n);
    recv_.ShowReceived(buffer, n);
    // Only a listener pays for the copy.
    if (isSignalConnected(QMetaMethod::fromSignal(&SessionEngine::received))) {
        emit received(QByteArray(reinterpret_cast<const char*>(buffer), static_cast<int>(n)));
    }
    return true;
}

void SessionEngine::Tick() {
    // The gate never starts a tick while one runs, so ticks cannot nest; open and close start
    // and stop it.
    if (ReadPort()) {
        // Deleting a line is bookkeeping now; events run once after the trim, not after every
        // line, since letting them run costs far more than the deletion itself.
        recv_.Trim();
        // An empty poll changed nothing, so the event loop this returns to serves as well.
        QCoreApplication::processEvents();
    } else if (open_ && ActiveLink().HungUp()) {
        // Nothing more can arrive, and the descriptor would wake every poll interval for
        // ever. The link stays open until its owner closes it.
        gate_->Stop();
        emit hungUp();
    }
}

}  // namespace pv
