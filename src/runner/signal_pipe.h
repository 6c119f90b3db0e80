#pragma once

#include <QObject>

class QSocketNotifier;

namespace pv::run {

// Turns SIGINT, SIGTERM and SIGHUP (unless it was ignored at start) into a signal of the event
// loop. The handler only writes the signal's number into a pipe, which is all a handler may
// safely do; the notifier reads it on the event loop, where the run can end properly.
class SignalPipe : public QObject {
    Q_OBJECT
  public:
    explicit SignalPipe(QObject* parent = nullptr);
    ~SignalPipe() override;
    bool IsOn() const { return notifier_ != nullptr; }

  signals:
    void signalled(int signal);

  private:
    void OnReadable();

    int fds_[2] = {-1, -1};
    QSocketNotifier* notifier_ = nullptr;
    bool hangUp_ = false;  // SIGHUP is handled here
};

}  // namespace pv::run
