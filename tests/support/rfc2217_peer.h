#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace pvtest {

// A serial port server on 127.0.0.1 that answers a client's Telnet as its script says, on a
// thread of its own. It serves one client and records what it sends.
class Rfc2217Peer {
  public:
    enum class Reply { Confirm, Refuse, Silent };
    struct Script {
        Reply binaryToServer = Reply::Confirm;    // the client's WILL BINARY
        Reply binaryFromServer = Reply::Confirm;  // the client's DO BINARY
        Reply comPort = Reply::Confirm;
        Reply rate = Reply::Confirm;  // a refusal answers with another value
        Reply dataSize = Reply::Confirm;
        Reply parity = Reply::Confirm;
        Reply stopSize = Reply::Confirm;
        Reply flow = Reply::Confirm;
        Reply dtr = Reply::Confirm;  // a query or a change of DTR
        Reply rts = Reply::Confirm;
        Reply breakState = Reply::Confirm;
        std::vector<uint8_t> greeting;  // sent as is once a client connects
    };

    explicit Rfc2217Peer(Script script);
    ~Rfc2217Peer();
    Rfc2217Peer(const Rfc2217Peer&) = delete;
    Rfc2217Peer& operator=(const Rfc2217Peer&) = delete;

    std::string PortName() const { return "rfc2217://127.0.0.1:" + std::to_string(port_); }

    // Sends bytes as they are, or as data with 255 doubled, or a modem state notification.
    void SendRaw(const std::vector<uint8_t>& bytes);
    void SendData(const std::vector<uint8_t>& data);
    void SendModemState(uint8_t state);
    // Ends the connection to the client.
    void CloseClient();
    // Reads nothing more from the client, as a server that never takes its answers.
    void StopReading() { stopReading_ = true; }

    // Everything the client sent; its data bytes unescaped; its port control requests, each
    // as the command followed by its value.
    std::vector<uint8_t> Received() const;
    std::vector<uint8_t> Data() const;
    std::vector<std::vector<uint8_t>> Requests() const;
    // Waits until `done` holds for what was received; false after `timeout`.
    bool WaitUntil(const std::function<bool(const Rfc2217Peer&)>& done,
                   std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;

  private:
    void Run();
    void Take(uint8_t b);
    void Answer(uint8_t verb, uint8_t option);
    void AnswerRequest();
    void Write(const std::vector<uint8_t>& bytes);

    Script script_;
    int listener_ = -1;
    std::atomic<int> client_{-1};
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<bool> stopReading_{false};
    std::thread thread_;
    mutable std::mutex mutex_;
    std::mutex writeMutex_;
    std::vector<uint8_t> received_;
    std::vector<uint8_t> data_;
    std::vector<std::vector<uint8_t>> requests_;
    // The client's stream as read so far.
    enum class State { Data, Iac, Verb, Sub, SubIac } state_ = State::Data;
    uint8_t verb_ = 0;
    std::vector<uint8_t> sub_;
    bool dtrOn_ = true;
    bool rtsOn_ = true;
};

}  // namespace pvtest
