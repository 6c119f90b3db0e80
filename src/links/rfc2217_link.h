#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "line_settings.h"
#include "link.h"
#include "telnet.h"

namespace pv {

class NetLink;

// Whether a serial port name names a port on a device server: "rfc2217://ADDRESS:PORT", the
// scheme in any case.
bool IsRemotePortName(const std::string& name);

// A serial port on a device server, reached over TCP with Telnet's serial port control: the
// connect never waits, then binary transmission both ways, the port control option and the
// line settings are asked for while the open stays Pending. It carries line control, which
// goes to the server.
class Rfc2217Link : public Link, public LineControl {
  public:
    // How long one request waits for its answer, and the whole set-up after the connect.
    static constexpr std::chrono::milliseconds kAnswerWait{1000};
    static constexpr std::chrono::milliseconds kSetUpBound{3000};
    // The most data kept from the server while the port is being set up; more is dropped.
    static constexpr size_t kEarlyDataMax = 1 << 20;

    explicit Rfc2217Link(SerialTarget target);
    ~Rfc2217Link() override;
    Rfc2217Link(const Rfc2217Link&) = delete;
    Rfc2217Link& operator=(const Rfc2217Link&) = delete;

    OpenStep StartOpen() override;
    OpenStep FinishOpen() override;
    void GiveUpOpen() override;
    std::chrono::milliseconds OpenBound() const override;
    bool PendingOnRead() const override { return phase_ != Phase::Connecting; }
    std::chrono::milliseconds PendingRecheck() const override;

    bool IsOpen() const override { return phase_ == Phase::Open; }
    bool HasBuffered() const override;
    const OpenFailure& LastOpenFailure() const override { return failure_; }
    void Close() override;
    // Sends the bytes with 255 escaped; counts the caller's bytes that went.
    size_t Write(const uint8_t* data, size_t length) override;
    size_t Poll(uint8_t* buffer) override;
    int Fd() const override;
    bool HungUp() const override;
    LineControl* Lines() override { return this; }

    // The inputs the server last notified, with DTR and RTS as last set or answered.
    int ModemBits() const override;
    bool SetOutputLine(int bit, bool on) override;
    bool SetBreak(bool on) override;
    FlowControl Flow() const override { return target_.flow; }
    int WaitLineChange() override;
    void WakeLineWait(pthread_t waiter) override;
    int Unconfirmed() const override { return unconfirmed_; }

  private:
    enum class Phase { Closed, Connecting, Options, Settings, Open };
    OpenStep Fail(OpenFailure::Kind kind, OpenFailure::Remote remote = OpenFailure::Remote::None,
                  const std::string& value = {});
    OpenStep Negotiate();
    OpenStep CheckOptions();
    OpenStep CheckSettings(bool late);
    // Reads one piece of what the server sent, keeps its data and answers and sends the
    // replies it calls for; false when nothing was waiting.
    bool ReadServer();
    void TakeAnswers();
    // Sends after any answers still waiting, waiting for the line as a write does.
    bool Send(const std::vector<uint8_t>& bytes);
    // Sends the answers the server's bytes called for, without waiting.
    void SendReplies();
    // With sendMutex_ held: sends the answers still waiting, waiting for the line or not; true
    // once none is left.
    bool FlushUnsent(bool wait);
    void LinesChanged();

    SerialTarget target_;
    LineSettings line_;
    std::unique_ptr<NetLink> tcp_;
    telnet::ComPortClient client_;
    std::atomic<Phase> phase_{Phase::Closed};  // read by the thread that waits on the lines
    std::string address_;
    uint16_t port_ = 0;
    std::chrono::steady_clock::time_point asked_;  // when the current requests went
    OpenFailure failure_;
    std::vector<uint8_t> data_;  // read but not yet polled
    size_t dataAt_ = 0;
    std::vector<uint8_t> reply_;
    std::vector<uint8_t> unsent_;  // answers the socket did not take at once
    static constexpr size_t kUnsentMax = 4096;
    std::mutex sendMutex_;  // writers on other threads and replies must not interleave
    int unconfirmed_ = 0;

    std::mutex lineMutex_;
    std::condition_variable lineChanged_;
    std::atomic<int> bits_{0};
    uint64_t lineChanges_ = 0;
    bool woken_ = false;
};

}  // namespace pv
