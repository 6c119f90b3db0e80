#pragma once

#include <sys/types.h>

#include <functional>

namespace pvbench {

// A helper process of a benchmark, forked before the QApplication exists so that it never
// shares Qt's threads, with a pipe each way: the parent writes to Control(), the child
// answers on Result(). It dies with its parent.
class ChildProcess {
  public:
    // The child runs `body` with its ends of the two pipes; body never returns.
    using Body = std::function<void(int controlFd, int resultFd)>;
    explicit ChildProcess(const Body& body);
    ~ChildProcess() { Kill(); }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    int Control() const { return controlFd_; }
    int Result() const { return resultFd_; }
    // Kills (if still running) and reaps the child, and closes the pipes.
    void Kill();

  private:
    pid_t pid_ = -1;
    int controlFd_ = -1;
    int resultFd_ = -1;
};

}  // namespace pvbench
