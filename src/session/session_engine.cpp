#include "session_engine.h"

#include <QMetaMethod>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <string>

#include "links/fd_io.h"

namespace pv {

SessionEngine::SessionEngine(QObject* parent)
    : QObject(parent),
      repeat_([this](const QByteArray& frame) {
          Write(reinterpret_cast<const uint8_t*>(frame.constData()),
                static_cast<size_t>(frame.size()));
      }),
      fileSend_({[this](const uint8_t* data, size_t length) { return Write(data, length); },
                 [this] { WaitUntilSent(link_ ? link_->Fd() : -1); }}) {
    timer_ = new QTimer(this);
    timer_->setTimerType(Qt::PreciseTimer);
    timer_->setInterval(1);
    gate_ = new PollGate(timer_, this);
    connect(gate_, &PollGate::tick, this, &SessionEngine::Tick);

    connectBound_ = new QTimer(this);
    connectBound_->setSingleShot(true);
    connect(connectBound_, &QTimer::timeout, this, &SessionEngine::OnConnectTimeout);
    openRecheck_ = new QTimer(this);
    openRecheck_->setSingleShot(true);
    connect(openRecheck_, &QTimer::timeout, this, &SessionEngine::OnConnectReady);

    connect(&log_, &SessionLog::writeFailed, this, &SessionEngine::logFailed);
    // In packet mode a transcript has a line per packet; a raw log keeps every byte as read.
    // Each packet is told on, for the timeline of the program's windows.
    recv_.SetPacketHook([this](const Packet& packet, int64_t answerUs) {
        log_.ReceivedPacket(reinterpret_cast<const uint8_t*>(packet.bytes.constData()),
                            static_cast<size_t>(packet.bytes.size()), packet.firstUs / 1000,
                            answerUs);
        emit packetEnded(packet.bytes, packet.firstUs, answerUs, false);
    });
    typingPause_ = new QTimer(this);
    typingPause_->setSingleShot(true);
    connect(typingPause_, &QTimer::timeout, this, [this] { ShowSentBlocks(false); });

    retry_ = new QTimer(this);
    retry_->setSingleShot(true);
    retry_->setInterval(kRetryIntervalMs);
    connect(retry_, &QTimer::timeout, this, &SessionEngine::OnRetry);
    breakEnd_ = new QTimer(this);
    breakEnd_->setSingleShot(true);
    breakEnd_->setInterval(kBreakMs);
    connect(breakEnd_, &QTimer::timeout, this, &SessionEngine::EndBreak);
    connect(&modemWatch_, &ModemWatch::changed, this, [this](int bits) {
        if (modemWatch_.IsRunning()) {  // a change queued before a stop is stale
            modemBits_ = bits;
            emit modemLinesChanged(bits);
        }
    });
}

SessionEngine::~SessionEngine() {
    StopConnect();
    StopModemLines();
}

void SessionEngine::Open(const LinkTarget& target) {
    Close();
    target_ = target;
    {
        std::lock_guard<std::mutex> lock(writeMutex_);
        link_ = makeLink_(target_);
    }
    // Grown once for a kind that reads whole datagrams, never per poll.
    pollBuffer_.resize(std::max(link_->PollCapacity(), kPollBufferSize));
    StartAttempt();
}

void SessionEngine::DropLink() {
    // Not while a write is under way on another thread.
    std::lock_guard<std::mutex> lock(writeMutex_);
    link_.reset();
}

void SessionEngine::StartAttempt() {
    opening_ = true;
    Link& link = *link_;
    const OpenStep step = link.StartOpen();
    if (step != OpenStep::Pending) {
        EndOpen(step);
        return;
    }
    WatchPendingOpen();
}

void SessionEngine::WatchPendingOpen() {
    // The open goes on while the event loop runs: the socket turns writable when a connect
    // ends, readable when the far end answers; an answer that never comes is seen to by the
    // recheck.
    Link& link = *link_;
    const auto type = link.PendingOnRead() ? QSocketNotifier::Read : QSocketNotifier::Write;
    if (!connectNotifier_ || connectNotifier_->type() != type) {
        if (connectNotifier_) {
            connectNotifier_->setEnabled(false);
            connectNotifier_->deleteLater();  // may be inside its own signal
        }
        connectNotifier_ = new QSocketNotifier(link.Fd(), type, this);
        connect(connectNotifier_, &QSocketNotifier::activated, this,
                &SessionEngine::OnConnectReady);
        // Each stage of the open has its own bound.
        connectBound_->start(link.OpenBound());
    }
    const auto recheck = link.PendingRecheck();
    if (recheck.count() > 0) {
        openRecheck_->start(recheck);
    } else {
        openRecheck_->stop();
    }
}

void SessionEngine::OnConnectReady() {
    const OpenStep step = link_->FinishOpen();
    if (step != OpenStep::Pending) {
        EndOpen(step);
    } else {
        WatchPendingOpen();
    }
}

void SessionEngine::OnConnectTimeout() {
    link_->GiveUpOpen();
    EndOpen(OpenStep::Failed);
}

void SessionEngine::StopConnect() {
    connectBound_->stop();
    openRecheck_->stop();
    if (connectNotifier_) {
        connectNotifier_->setEnabled(false);
        connectNotifier_->deleteLater();  // may be inside its own signal
        connectNotifier_ = nullptr;
    }
}

void SessionEngine::EndOpen(OpenStep step) {
    StopConnect();
    opening_ = false;
    failure_ = link_->LastOpenFailure();
    if (step == OpenStep::Opened) {
        open_ = true;
        lossNoted_ = false;
        // A frame still open when the link went is never finished by what comes now.
        recv_.ForgetFrame();
        gate_->Start(link_->Fd());
        StartModemLines();
        if (reconnecting_) {
            reconnecting_ = false;
            log_.Note("-- link back");
            emit reconnected();
            return;
        }
        ResetByteCounts();
        recv_.FramesRight = recv_.FramesWrong = 0;
        emit opened();
    } else if (reconnecting_) {
        // Not there yet (gone, or its permission not yet set): try again later.
        link_->Close();
        retry_->start();
    } else {
        DropLink();
        emit openFailed(failure_);
    }
}

void SessionEngine::CancelOpen() {
    if (!opening_) {
        return;
    }
    StopConnect();
    opening_ = false;
    link_->Close();
    if (!open_) {
        DropLink();
    }
}

void SessionEngine::Close() {
    repeat_.Stop();
    fileSend_.Cancel();
    ShowSentBlocks(true);
    CancelOpen();
    retry_->stop();
    reconnecting_ = false;
    gate_->Stop();
    open_ = false;
    StopModemLines();
    if (link_) {
        link_->Close();
        DropLink();
    }
    recv_.FinishText();
}

void SessionEngine::SetAutoReconnect(bool on) {
    autoReconnect_ = on;
    if (on && open_ && !reconnecting_ && link_->HungUp()) {
        LoseLink();  // hung up before it was turned on
    } else if (!on && reconnecting_) {
        // The link stays lost, as a hung-up one stays without reconnecting.
        CancelOpen();
        retry_->stop();
    }
}

void SessionEngine::LoseLink() {
    // Timed sends end with the link they were started on, before it is released.
    repeat_.Stop();
    fileSend_.Cancel();
    gate_->Stop();
    StopModemLines();
    // Released at once, so that an adapter plugged in again gets its old name and no lock
    // stands in the way.
    link_->Close();
    recv_.FinishText();
    reconnecting_ = true;
    NoteLinkLost();
    emit reconnecting();
    retry_->start();
}

void SessionEngine::NoteLinkLost() {
    // Reconnecting turned on after a hang-up loses the same link a second time: one line.
    if (!lossNoted_) {
        lossNoted_ = true;
        log_.Note("-- link lost");
    }
}

void SessionEngine::OnRetry() {
    if (reconnecting_ && !opening_) {
        StartAttempt();
    }
}

void SessionEngine::StartModemLines() {
    LineControl* lines = Lines();
    modemBits_ = lines ? lines->ModemBits() : -1;
    if (modemBits_ >= 0) {
        modemWatch_.Start(*lines);
    }
    emit modemLinesChanged(modemBits_);
}

void SessionEngine::StopModemLines() {
    modemWatch_.Stop();
    if (breakEnd_->isActive()) {
        breakEnd_->stop();
        EndBreak();
    }
    if (modemBits_ >= 0) {
        modemBits_ = -1;
        emit modemLinesChanged(-1);
    }
}

bool SessionEngine::SetOutputLine(int bit, bool on) {
    LineControl* lines = Lines();
    if (!HasModemLines() || !lines || !lines->SetOutputLine(bit, on)) {
        return false;
    }
    const int bits = lines->ModemBits();
    if (bits >= 0) {
        modemBits_ = bits;
        emit modemLinesChanged(bits);
    }
    return true;
}

bool SessionEngine::SendBreak() {
    LineControl* lines = Lines();
    if (!HasModemLines() || !lines || breakEnd_->isActive() || !lines->SetBreak(true)) {
        return false;
    }
    breakEnd_->start();
    return true;
}

bool SessionEngine::IsBreaking() const {
    return breakEnd_->isActive();
}

void SessionEngine::EndBreak() {
    if (LineControl* lines = Lines()) {
        lines->SetBreak(false);
    }
}

void SessionEngine::ResetByteCounts() {
    bytesReceived_ = 0;
    bytesSent_ = 0;
}

void SessionEngine::SetShowSent(bool on) {
    if (!on) {
        ShowSentBlocks(true);  // what was gathered while on still shows
    }
    showSent_ = on;
}

void SessionEngine::ShowSentBlocks(bool all) {
    const int64_t now = recv_.NowUs();
    const std::vector<SentBlocks::Block> blocks = sent_.Take(now, all);
    for (const SentBlocks::Block& b : blocks) {
        recv_.ShowSent(b.bytes, b.firstUs);
        if (recv_.PacketMode()) {
            emit packetEnded(b.bytes, b.firstUs, -1, true);
        }
    }
    if (!blocks.empty()) {
        recv_.Trim();  // a file sent to a quiet line must not grow the views either
    }
    const int64_t due = sent_.TypingDueUs(now);
    if (due >= 0) {
        typingPause_->start(static_cast<int>((due + 999) / 1000));
    } else {
        typingPause_->stop();
    }
}

size_t SessionEngine::Write(const uint8_t* data, size_t length, bool typed) {
    const bool show = showSent_;
    size_t written = 0;
    {
        std::lock_guard<std::mutex> lock(writeMutex_);
        written = WriteLocked(data, length, show, typed);
    }
    if (written > 0 && show) {
        // Shown in order with what arrives: at once on the engine's thread, queued to it from
        // a timed sender's.
        if (QThread::currentThread() == thread()) {
            ShowSentBlocks(false);
        } else {
            QMetaObject::invokeMethod(
                this, [this] { ShowSentBlocks(false); }, Qt::QueuedConnection);
        }
    }
    return written;
}

size_t SessionEngine::WriteLocked(const uint8_t* data, size_t length, bool show, bool typed) {
    if (!link_ || !link_->IsOpen()) {
        return 0;
    }
    Link& link = *link_;
    // Logged before it goes, so that it stands before any reply; a block cut short says so.
    log_.Sent(data, length);
    const int64_t firstUs = show ? recv_.NowUs() : 0;
    const size_t written = link.Write(data, length);
    if (written > 0) {
        lastSentUs_ = recv_.NowUs();
        if (show) {
            sent_.Add(data, written, firstUs, typed);
        }
    }
    bytesSent_ += written;
    if (TakeLinkNotes()) {
        // The write may run on a timed sender's thread: the signal is queued to the engine's.
        QMetaObject::invokeMethod(this, &SessionEngine::linkNoted, Qt::QueuedConnection);
    }
    if (written < length) {
        char note[96];
        std::snprintf(note, sizeof note, "-- %zu of those %zu bytes went, the line took no more",
                      written, length);
        log_.Note(note);
    }
    return written;
}

bool SessionEngine::ReadPort() {
    if (!link_) {
        return false;
    }
    uint8_t* buffer = pollBuffer_.data();
    const size_t n = link_->Poll(buffer);
    // A client that came before its bytes is noted before them.
    if (TakeLinkNotes()) {
        emit linkNoted();
    }
    if (n == 0) {
        return false;
    }
    bytesReceived_ += n;
    if (!recv_.PacketMode() || log_.Format() == LogFormat::Raw) {
        log_.Received(buffer, n, link_->PollSource());
    }
    const int frames = recv_.FramesRight + recv_.FramesWrong;
    const int answers = recv_.Answers;
    recv_.NoteSent(lastSentUs_);
    const bool endsMessage = link_->PollEndsMessage();
    recv_.ShowReceived(buffer, n, endsMessage);
    if (recv_.FramesRight + recv_.FramesWrong != frames) {
        emit framesChecked();
    }
    if (recv_.Answers != answers) {
        emit answered(recv_.LastAnswerUs);
    }
    // Only a listener pays for the copy.
    if (isSignalConnected(QMetaMethod::fromSignal(&SessionEngine::received))) {
        emit received(QByteArray(reinterpret_cast<const char*>(buffer), static_cast<int>(n)),
                      endsMessage);
    }
    return true;
}

bool SessionEngine::TakeLinkNotes() {
    bool any = false;
    std::string note;
    while (link_->TakeNote(&note)) {
        log_.Note(("-- " + note).c_str());
        any = true;
    }
    return any;
}

void SessionEngine::Tick() {
    // The gate never starts a tick while one runs, so ticks cannot nest; open and close start
    // and stop it.
    if (ReadPort()) {
        // Deleting a line is bookkeeping now, done once per poll rather than per line. No
        // events run in here: the loop this returns to serves every engine of the thread.
        recv_.Trim();
        if (link_ && link_->HasBuffered()) {
            // More is waiting outside the descriptor: the gate ticks on its clock once more.
            gate_->Start(link_->Fd());
        }
    } else if (open_ && link_ && link_->HungUp()) {
        if (autoReconnect_) {
            LoseLink();
            return;
        }
        // Nothing more can arrive, and the descriptor would wake every poll interval for
        // ever. The link stays open until its owner closes it.
        gate_->Stop();
        recv_.FinishText();
        NoteLinkLost();
        emit hungUp();
    }
}

}  // namespace pv
