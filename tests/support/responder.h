#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace pvtest {

// The far end of a request/response exchange, on a thread of its own: it reads requests that
// end with CR, or of a fixed length as binary protocols have them, from a descriptor (a pty
// master or a socket) and answers each as `answer` says, after the delay it names, measured
// on its own clock.
class Responder {
  public:
    struct Reply {
        std::string bytes;  // what to answer; empty: nothing
        std::chrono::microseconds delay{0};
        bool vanish = false;  // instead of answering, the far end goes away
    };
    using Answer = std::function<Reply(const std::string& request)>;
    using Clock = std::chrono::steady_clock;

    // `vanish` makes the far end go away (closes the pty master or the connection); it runs on
    // the responder's thread.
    // `requestLength` 0: requests end with CR; else each is that many bytes.
    Responder(int fd, Answer answer, std::function<void()> vanish, size_t requestLength = 0);
    // Waits for a descriptor (such as an accepted client) before serving.
    Responder(std::function<int()> connect, Answer answer, std::function<void()> vanish,
              size_t requestLength = 0);
    ~Responder();
    Responder(const Responder&) = delete;
    Responder& operator=(const Responder&) = delete;

    // Every request seen so far, without its CR.
    std::vector<std::string> Requests() const;
    // Everything written back, in order.
    std::string Written() const;
    // For each answer: from the request's last byte read to the answer's write, on the
    // responder's clock, in microseconds.
    std::vector<double> AnswerDelaysUs() const;

  private:
    void Serve(int fd);

    Answer answer_;
    size_t requestLength_;
    std::function<void()> vanish_;
    std::atomic<bool> stop_{false};
    int wake_[2] = {-1, -1};  // tells the thread to stop
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
    std::string written_;
    std::vector<double> delaysUs_;
    std::thread thread_;
};

}  // namespace pvtest
