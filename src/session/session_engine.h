#pragma once

#include <QByteArray>
#include <QObject>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "links/link.h"
#include "links/link_factory.h"
#include "session/file_sender.h"
#include "session/modem_watch.h"
#include "session/repeat_sender.h"
#include "session/sent_blocks.h"
#include "views/poll_gate.h"
#include "views/receive_model.h"
#include "views/session_log.h"

class QSocketNotifier;
class QTimer;

namespace pv {

// One session on one link, without a window: it opens the link a target names, polls it on
// the poll gate's rhythm into the receive model, logs and counts what goes each way, and
// writes what it is given. A window, the headless runner or a second port each drive one.
class SessionEngine : public QObject {
    Q_OBJECT
  public:
    explicit SessionEngine(QObject* parent = nullptr);
    ~SessionEngine() override;

    // Starts opening `target`; opened() or openFailed() tells how it ended, before this returns
    // when nothing had to be waited for (a serial port, a refused or unreadable address).
    // A link already open or opening is closed first.
    void Open(const LinkTarget& target);
    // Abandons an open under way; nothing is signalled.
    void CancelOpen();
    // Stops the timed sends, stops polling and releases the link. Harmless when nothing is open.
    void Close();
    // True from an open until Close, a reconnect under way included.
    bool IsOpen() const { return open_; }
    // The link was lost and is being opened again every kRetryInterval.
    bool IsReconnecting() const { return reconnecting_; }
    bool IsOpening() const { return opening_; }
    // The kind of the last target opened; the serial link before any.
    LinkKind Kind() const { return KindOf(target_); }
    const LinkTarget& Target() const { return target_; }
    // The one link, made for the target at each open and kept until Close (through a lost
    // link's reconnecting too); nullptr while closed.
    Link* CurrentLink() { return link_.get(); }
    const Link* CurrentLink() const { return link_.get(); }
    // The link's line control, when its kind carries it; nullptr otherwise and while closed.
    LineControl* Lines() { return link_ ? link_->Lines() : nullptr; }
    // Why the last open failed; kind None after a successful one.
    const OpenFailure& LastOpenFailure() const { return failure_; }
    // Makes the links of the following opens in place of MakeLink (for tests).
    void SetLinkMaker(LinkMaker maker) { makeLink_ = std::move(maker); }

    // Sends every byte on the open link, logged and counted. Sends nothing while closed. Any
    // thread may call it: each block goes out whole, in the order its TX line is logged.
    // Returns how many bytes went: fewer only when the line stopped taking them. `typed`: a
    // key typed into the view, shown with the keys typed before it when sent data is shown.
    size_t Write(const uint8_t* data, size_t length, bool typed = false);
    // When on, what goes out is shown in the receive model's views too (ShowSent), each block
    // on lines of its own, typed keys gathered until the typing pauses; in packet mode each
    // such block is also told on as a sent packet. Off by default.
    void SetShowSent(bool on);
    bool ShowsSent() const { return showSent_; }
    // One poll: true when bytes arrived, were logged, counted and shown.
    bool ReadPort();
    // The poll cycle's step: one poll, then the trim after a poll that showed data; a link
    // that can bring nothing more stops the polling. It never runs the event loop.
    void Tick();

    ReceiveModel& Recv() { return recv_; }
    SessionLog& Log() { return log_; }
    PollGate* Gate() { return gate_; }
    QTimer* Timer() { return timer_; }
    // Timed sends on threads of their own, writing through Write(); Close() stops both.
    RepeatSender& Repeat() { return repeat_; }
    FileSender& FileSend() { return fileSend_; }

    // When the last byte of the last send was handed to the link, in µs since the epoch on the
    // receive model's clock; -1 before any send.
    int64_t LastSentUs() const { return lastSentUs_; }

    // Bytes received and sent since the last open (or reset).
    uint64_t BytesReceived() const { return bytesReceived_; }
    uint64_t BytesSent() const { return bytesSent_; }
    void ResetByteCounts();

    // When on, a link that hangs up is released at once and opened again with the same target
    // every kRetryInterval until it is back or closed; the counters and the log carry on.
    // When off, a hung-up link stays as it is until closed. Either way the log gets one
    // "-- link lost" line when a poll finds the link hung up.
    void SetAutoReconnect(bool on);
    bool AutoReconnect() const { return autoReconnect_; }
    static constexpr int kRetryIntervalMs = 500;

    // The open link's modem bits (modem::k*), or -1 when it has none (a pty, a link without
    // line control, nothing open). Followed on a thread of its own while open.
    int ModemBits() const { return modemBits_; }
    bool HasModemLines() const { return modemBits_ >= 0; }
    // Raises or drops DTR or RTS; false when the link has no such line.
    bool SetOutputLine(int bit, bool on);
    // Holds the line in break for kBreakMs; false when the link cannot.
    bool SendBreak();
    bool IsBreaking() const;
    static constexpr int kBreakMs = 250;

  signals:
    void opened();
    void openFailed(const pv::OpenFailure& failure);
    // Each poll's bytes, in order, once the log and the receive model have them;
    // `endsMessage` when they are one whole message (a datagram) that later bytes never
    // continue.
    void received(const QByteArray& bytes, bool endsMessage);
    // The device went away or the peer closed: nothing more can arrive on this link. The log
    // has its "-- link lost" line by then.
    void hungUp();
    void logFailed(int error);
    // The link was lost and reconnecting has begun; and the link is back.
    void reconnecting();
    void reconnected();
    void modemLinesChanged(int bits);
    // A poll brought the end of one or more checked frames (see ReceiveModel::SetFrameCheck).
    void framesChecked();
    // A packet began that answers a send, `us` after the send's last byte went out.
    void answered(qint64 us);
    // A packet ended (packet mode): its bytes, when its first byte was read or written (µs since
    // the epoch), its answer time in µs (-1 for none), and whether it was sent (shown sent data)
    // rather than received.
    void packetEnded(const QByteArray& bytes, qint64 firstUs, qint64 answerUs, bool sent);
    // The link had something to say (a client came or went, a peer was unreachable): the log
    // has its line, and the link's State() may have changed. Emitted on the engine's thread.
    void linkNoted();

  private:
    void EndOpen(OpenStep step);
    void WatchPendingOpen();
    void OnConnectReady();
    void OnConnectTimeout();
    void StopConnect();
    void StartAttempt();
    void LoseLink();
    // Writes "-- link lost" to the log, once per loss of an open link.
    void NoteLinkLost();
    void OnRetry();
    void StartModemLines();
    void StopModemLines();
    void EndBreak();
    void DropLink();
    size_t WriteLocked(const uint8_t* data, size_t length, bool show, bool typed);
    // Shows the sent blocks that are complete; `all`: typed keys too, paused or not.
    void ShowSentBlocks(bool all);
    // Writes the link's notes to the log; true when there were any.
    bool TakeLinkNotes();

    LinkMaker makeLink_ = MakeLink;
    std::unique_ptr<Link> link_;
    LinkTarget target_;
    OpenFailure failure_;
    bool open_ = false;
    bool opening_ = false;
    QTimer* timer_ = nullptr;
    PollGate* gate_ = nullptr;
    QSocketNotifier* connectNotifier_ = nullptr;
    QTimer* connectBound_ = nullptr;
    QTimer* openRecheck_ = nullptr;
    ReceiveModel recv_;
    SessionLog log_;
    uint64_t bytesReceived_ = 0;
    std::atomic<uint64_t> bytesSent_{0};
    std::atomic<int64_t> lastSentUs_{-1};
    bool autoReconnect_ = false;
    bool reconnecting_ = false;
    bool lossNoted_ = false;
    QTimer* retry_ = nullptr;
    QTimer* breakEnd_ = nullptr;
    ModemWatch modemWatch_;
    int modemBits_ = -1;
    std::mutex writeMutex_;
    std::vector<uint8_t> pollBuffer_;
    std::atomic<bool> showSent_{false};
    SentBlocks sent_;
    QTimer* typingPause_ = nullptr;  // the typed keys under way are complete
    // Last, so that they stop before the link and the log they write to go.
    RepeatSender repeat_;
    FileSender fileSend_;
};

}  // namespace pv
