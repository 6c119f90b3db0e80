/*
 * Forks a helper joined to the parent by two close-on-exec pipes, and tears it down. Kill, which
 * the destructor runs again, kills and reaps the child before closing the parent's ends.
 */
#include "child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace pvbench {

ChildProcess::ChildProcess(const Body& body) {
    int control[2];
    int result[2];
    if (::pipe2(control, O_CLOEXEC) != 0 || ::pipe2(result, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        throw std::runtime_error("fork failed");
    }
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // A parent that died before prctl ran will send no death signal, so the child leaves at
        // once.
        if (::getppid() != parent) {
            ::_exit(4);
        }
        ::close(control[1]);
        ::close(result[0]);
        body(control[0], result[1]);
        ::_exit(0);
    }
    pid_ = pid;
    ::close(control[0]);
    ::close(result[1]);
    controlFd_ = control[1];
    resultFd_ = result[0];
}

void ChildProcess::Kill() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    for (int* fd : {&controlFd_, &resultFd_}) {
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
    }
}

}  // namespace pvbench
