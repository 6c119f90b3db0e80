#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "links/link.h"
#include "matcher.h"
#include "packet_box.h"
#include "report.h"
#include "script.h"

class QTimer;

namespace pv {
class SessionEngine;
}

namespace pv::run {

// Exit codes of portvane-run.
enum ExitCode {
    kExitPassed = 0,
    kExitFailed = 1,
    kExitUsage = 2,
    kExitLink = 3,
    kExitSighup = 129,
    kExitSigint = 130,
    kExitSigterm = 143,
};

struct RunOptions {
    QString scriptName;  // as given on the command line, for the report and its lines
    LinkTarget target;
    QString linkName;             // the link as given on the command line
    QString transcriptPath;       // empty: none
    QString junitPath;            // empty: none
    int acceptTimeoutMs = 30000;  // a listener's wait for its first client
};

// Runs one script on one link: opens it, runs the steps one after another on the event loop,
// prints a line per step and the closing line to `out`, and writes the transcript and the
// report. finished() carries the exit code.
class Runner : public QObject {
    Q_OBJECT
  public:
    Runner(Script script, RunOptions options, FILE* out, FILE* err, QObject* parent = nullptr);
    ~Runner() override;

    // Starts the transcript and opens the link. False (with the reason on `err`) when the
    // transcript cannot be created; nothing is opened then.
    bool Start();
    // SIGINT, SIGTERM or SIGHUP came: ends the run at once, with what has been done so far
    // written out.
    void Interrupt(int signal);
    // The engine the run drives, for tests that give its link modem lines of their own.
    SessionEngine& Engine() { return *engine_; }

    const std::vector<StepResult>& Results() const { return results_; }

  signals:
    void finished(int exitCode);

  private:
    void OnOpened();
    void OnOpenFailed();
    // A listener's wait for its first client ran out.
    void NoClient();
    void OnReceived(const QByteArray& bytes, bool endsMessage);
    void OnHungUp();
    // Runs steps until one has to wait for time or bytes, or the script ends.
    void Continue();
    void StartExpect(const Step& step);
    void CheckExpect();
    void EndExpect(std::optional<Match> match);
    // Packet mode: the expect ends on the packet at `index` of the packets not yet taken, or
    // fails with none.
    void EndPacketExpect(std::optional<size_t> index);
    bool PacketMode() const { return packets_.On(); }
    // Looks at the clock again when the gap of the packet under way runs out.
    void ArmGap();
    void OnGap();
    void EndWait();
    // Records the step under way with its time in `detail`'s %1, and goes on to the next.
    void EndTimedStep(const QString& detail);
    // dtr, rts and break: done and on to the next step, a break held (Breaking), or the run
    // ended.
    void SetLine(const Step& step);
    void EndBreak();
    // The step ends in error and the run with exit 3, the rest of the script not run.
    void Abort(StepResult result, const QString& why);
    void Record(StepResult result);
    StepResult ResultFor(const Step& step) const;
    void Finish(int exitCode, const QString& fault);

    Script script_;
    RunOptions options_;
    FILE* out_;
    FILE* err_;
    std::unique_ptr<SessionEngine> engine_;
    QTimer* timer_;     // the running wait's or expect's end
    QTimer* gapTimer_;  // the gap of the packet under way

    enum class State { Idle, Opening, Running, Waiting, Expecting, Breaking, Finished };
    State state_ = State::Idle;
    size_t pc_ = 0;  // the step to run next, or the step running
    struct Loop {
        size_t repeat;  // index of the repeat step
        int left;       // runs of the body still to come after this one
    };
    std::vector<Loop> loops_;
    std::vector<int> runsOfLine_;  // per step index: how often it has started
    Inbox inbox_;
    // In packet mode the bytes go into packets instead of the inbox.
    PacketBox packets_;
    std::optional<Expectation> expectation_;
    Clock::time_point stepStart_;
    std::optional<Clock::time_point> lastSent_;
    bool continuing_ = false;
    bool transcriptFailed_ = false;
    std::vector<StepResult> results_;
    QDateTime startedAt_;
    Clock::time_point started_;
};

}  // namespace pv::run
