/*
 * Runs a parsed script against one link as a state machine driven by the Qt event loop. Start
 * opens the transcript and the link, OnOpened moves from Opening to Running, and Continue walks
 * the steps from pc_. Sends, flushes, packet rules and loops run at once, while waits, breaks and
 * expects leave Running and come back through timer_. Received bytes feed inbox_ or packets_,
 * depending on packet mode, and are checked whenever an expect is pending. Each step result is
 * printed and kept through Record; hang-ups, signals and failed opens end the run early, and
 * Finish closes the link, writes the JUnit report and emits the exit code.
 */
#include "runner.h"

#include <QTimer>

#include <signal.h>

#include <cstring>

#include "app/open_failure_text.h"
#include "lang/languages.h"
#include "links/modem_control.h"
#include "session/session_engine.h"

namespace pv::run {

namespace {

// Steps that need no waiting run back to back, but never more than this many before the event
// loop gets a turn: a long loop of sends must still hear a signal.
constexpr int kStepsPerTurn = 256;
// A flush takes at most this many polls of what the driver holds (a megabyte), so that a
// device that never stops sending cannot hold it for ever.
constexpr int kFlushPolls = 1024;

// Writes the text as UTF-8 plus a newline and flushes at once, so each line reaches a pipe or a
// log as its step ends, not when the process exits.
void PrintLine(FILE* to, const QString& text) {
    const QByteArray bytes = text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), to);
    std::fflush(to);
}

}  // namespace

Runner::Runner(Script script, RunOptions options, FILE* out, FILE* err, QObject* parent)
    : QObject(parent),
      script_(std::move(script)),
      options_(std::move(options)),
      out_(out),
      err_(err),
      engine_(std::make_unique<SessionEngine>()),
      timer_(new QTimer(this)),
      gapTimer_(new QTimer(this)) {
    // Both timers are single-shot and precise, so that a wait or deadline of a few milliseconds is
    // not stretched by a coarse timer.
    gapTimer_->setSingleShot(true);
    gapTimer_->setTimerType(Qt::PreciseTimer);
    connect(gapTimer_, &QTimer::timeout, this, &Runner::OnGap);
    timer_->setSingleShot(true);
    timer_->setTimerType(Qt::PreciseTimer);
    // An answer is polled as soon as it arrives: the window's 1 ms between two polls would add
    // up to a millisecond to every response time. A line that hangs up stops the poll, so the
    // poll never spins.
    engine_->Timer()->setInterval(0);
    // One run counter per step, indexed like script_.steps, so a step inside a repeat reports
    // which pass it was on.
    runsOfLine_.assign(script_.steps.size(), 0);
    // timer_ has a different meaning in each state, so a timeout is read through state_: the
    // accept wait while Opening, a wait step, a break, or an expect's deadline.
    connect(timer_, &QTimer::timeout, this, [this] {
        if (state_ == State::Opening) {
            NoClient();
        } else if (state_ == State::Waiting) {
            EndWait();
        } else if (state_ == State::Breaking) {
            EndBreak();
        } else if (state_ == State::Expecting) {
            // Bytes the line holds at the deadline still count: take them first.
            if (engine_->IsOpen()) {
                engine_->ReadPort();
            }
            // ReadPort can complete the expect through OnReceived, so state_ is checked again
            // before each later step.
            if (state_ == State::Expecting && PacketMode()) {
                // So does a packet whose gap ran out by the deadline.
                packets_.CheckGap(Clock::now());
                CheckExpect();
            }
            // Still expecting after the last bytes and packets were weighed: the expect ends with
            // no value passed, and EndPacketExpect or EndExpect records its outcome.
            if (state_ == State::Expecting) {
                if (PacketMode()) {
                    EndPacketExpect(std::nullopt);
                } else {
                    EndExpect(std::nullopt);
                }
            }
        }
    });
    connect(engine_.get(), &SessionEngine::opened, this, &Runner::OnOpened);
    connect(engine_.get(), &SessionEngine::openFailed, this, &Runner::OnOpenFailed);
    connect(engine_.get(), &SessionEngine::received, this, &Runner::OnReceived);
    connect(engine_.get(), &SessionEngine::hungUp, this, &Runner::OnHungUp);
    // A listener's first client.
    connect(engine_.get(), &SessionEngine::linkNoted, this, [this] {
        // Only a link that is open while the run is still Opening goes on to OnOpened, which
        // itself waits on while no client is counted.
        if (state_ == State::Opening && engine_->IsOpen()) {
            OnOpened();
        }
    });
    // strerror gets EIO when the engine reports no positive error number; transcriptFailed_ keeps
    // Finish from printing the failure again and turns a pass into a failed exit.
    connect(engine_.get(), &SessionEngine::logFailed, this, [this](int error) {
        PrintLine(err_, QStringLiteral("portvane-run: the transcript %1 could not be written: %2")
                            .arg(options_.transcriptPath,
                                 QString::fromLocal8Bit(std::strerror(error > 0 ? error : EIO))));
        transcriptFailed_ = true;
    });
}

Runner::~Runner() = default;

// Returns false only when the transcript cannot be created, before the link is opened; the outcome
// of the open itself arrives later through opened or openFailed.
bool Runner::Start() {
    if (!options_.transcriptPath.isEmpty()) {
        int error = 0;
        if (!engine_->Log().Start(options_.transcriptPath, LogFormat::Transcript, &error)) {
            PrintLine(err_, QStringLiteral("portvane-run: cannot create the transcript %1: %2")
                                .arg(options_.transcriptPath,
                                     QString::fromLocal8Bit(std::strerror(error))));
            return false;
        }
    }
    // startedAt_ is wall time for the report's start stamp, and started_ is the steady clock for
    // its duration.
    startedAt_ = QDateTime::currentDateTime();
    started_ = Clock::now();
    state_ = State::Opening;
    engine_->Open(options_.target);
    return true;
}

// Reached from the engine's opened signal and from a listener's linkNoted; the state check makes
// any later call do nothing.
void Runner::OnOpened() {
    if (state_ != State::Opening) {
        return;
    }
    if (KindOf(options_.target) == kServerLink && engine_->CurrentLink()->State().clients <= 0) {
        // Listening: the script starts with the first client, and a client that never comes
        // is a link that could not be opened.
        if (!timer_->isActive()) {
            // Started only once, so a later notice that still counts no client does not restart
            // the accept wait.
            timer_->start(options_.acceptTimeoutMs);
        }
        return;
    }
    // Ends the accept wait once a client is there; for other links it was never started.
    timer_->stop();
    state_ = State::Running;
    // From the event loop, not from inside the open.
    QTimer::singleShot(0, this, &Runner::Continue);
}

void Runner::OnOpenFailed() {
    if (state_ != State::Opening) {
        return;
    }
    // The terminal gets the reason on its own lines, while the report's fault has its newlines
    // turned into spaces so that it stays on one line.
    const QString reason = OpenFailureText(engine_->LastOpenFailure(), kEnglish);
    // The port or the address, as given: the line settings are no part of the reason.
    const QString what = QString::fromLocal8Bit(TargetName(options_.target).c_str());
    PrintLine(err_, QStringLiteral("portvane-run: cannot open %1:\n%2").arg(what, reason));
    Finish(kExitLink,
           QStringLiteral("cannot open %1: %2").arg(what, QString(reason).replace(u'\n', u' ')));
}

// Runs when timer_ fires while still Opening; no step ran, so Finish puts only an open error into
// the report.
void Runner::NoClient() {
    const QString why = QStringLiteral("no client connected to %1 within %2 ms")
                            .arg(options_.linkName)
                            .arg(options_.acceptTimeoutMs);
    PrintLine(err_, QStringLiteral("portvane-run: %1").arg(why));
    Finish(kExitLink, why);
}

void Runner::OnReceived(const QByteArray& bytes, bool endsMessage) {
    // The poll's own moment: the engine hands the bytes on as its poll takes them.
    const Clock::time_point now = Clock::now();
    // In packet mode bytes are cut into packets and the gap timer is armed again after each
    // arrival; otherwise they join one stream in inbox_ with their arrival time.
    if (PacketMode()) {
        packets_.Feed(bytes, now, endsMessage);
        ArmGap();
    } else {
        inbox_.Add(bytes, now);
    }
    if (state_ == State::Expecting) {
        CheckExpect();
    }
}

void Runner::OnHungUp() {
    // Ignored in Opening, Idle and Finished: a failed open comes through openFailed instead, and a
    // finished run has nothing left to report.
    if (state_ != State::Running && state_ != State::Waiting && state_ != State::Expecting &&
        state_ != State::Breaking) {
        return;
    }
    const QString lost = KindOf(options_.target) == kSerialLink
                             ? QStringLiteral("the link was lost: the device went away")
                             : QStringLiteral("the link was lost: the peer closed the connection");
    // With pc_ past the end there is no step to blame, so only the lost link is reported.
    if (pc_ >= script_.steps.size()) {
        PrintLine(err_, QStringLiteral("portvane-run: %1").arg(lost));
        Finish(kExitLink, lost);
        return;
    }
    // An error wherever it happens: the device did not answer wrongly, it went away.
    StepResult r = ResultFor(script_.steps[pc_]);
    r.elapsedMs = MsBetween(stepStart_, Clock::now());
    QString detail = lost;
    // Bytes received during the expect are taken back from the packet box into inbox_, shown in
    // the error as a count and in escaped form, and then consumed.
    if (state_ == State::Expecting) {
        packets_.GiveBack(inbox_);
        const QByteArray& got = inbox_.Pending();
        if (!got.isEmpty()) {
            detail += QStringLiteral("; received %1 before: %2")
                          .arg(ByteCount(got.size()), EscapeBytes(got));
        }
        inbox_.Consume(got.size());
    }
    r.detail = detail;
    Abort(r, lost);
}

// Marks the step as an error, keeps any detail already set such as the bytes received, and ends
// the run with the link exit code whatever the cause.
void Runner::Abort(StepResult result, const QString& why) {
    result.outcome = StepResult::Outcome::Error;
    if (result.detail.isEmpty()) {
        result.detail = why;
    }
    Record(result);
    PrintLine(err_, QStringLiteral("portvane-run: %1; the remaining steps were not run").arg(why));
    Finish(kExitLink, why);
}

// A signal other than SIGINT or SIGHUP is named and exited as SIGTERM. Only a step that was
// waiting, expecting or breaking is recorded as an error; in Running between steps none is under
// way.
void Runner::Interrupt(int signal) {
    if (state_ == State::Finished) {
        return;
    }
    const QString name = signal == SIGINT   ? QStringLiteral("SIGINT")
                         : signal == SIGHUP ? QStringLiteral("SIGHUP")
                                            : QStringLiteral("SIGTERM");
    const QString why = QStringLiteral("interrupted by %1").arg(name);
    const bool stepUnderWay =
        state_ == State::Waiting || state_ == State::Expecting || state_ == State::Breaking;
    if (stepUnderWay && pc_ < script_.steps.size()) {
        StepResult r = ResultFor(script_.steps[pc_]);
        r.outcome = StepResult::Outcome::Error;
        r.elapsedMs = MsBetween(stepStart_, Clock::now());
        r.detail = why;
        Record(r);
    }
    PrintLine(err_, QStringLiteral("portvane-run: %1").arg(why));
    Finish(signal == SIGINT ? kExitSigint : signal == SIGHUP ? kExitSighup : kExitSigterm, why);
}

// The step's index is found from its address, so step must be an element of script_.steps itself,
// not a copy.
StepResult Runner::ResultFor(const Step& step) const {
    StepResult r;
    r.line = step.line;
    r.source = step.source;
    r.expect = step.IsExpect();
    const size_t index = static_cast<size_t>(&step - script_.steps.data());
    r.run = runsOfLine_[index];
    return r;
}

// Every result is printed at once and kept for the closing line, the exit code and the JUnit
// report.
void Runner::Record(StepResult result) {
    PrintLine(out_, StepLine(options_.scriptName, result));
    results_.push_back(std::move(result));
}

// Runs until a step has to wait, the script ends or kStepsPerTurn steps have run, then queues
// itself on the event loop. continuing_ makes a call that arrives while the loop is running return
// at once instead of starting a second loop over the same pc_.
void Runner::Continue() {
    if (continuing_) {
        return;  // the loop below goes on by itself
    }
    continuing_ = true;
    int budget = kStepsPerTurn;
    while (state_ == State::Running && pc_ < script_.steps.size()) {
        // budget starts at 256, so the 257th pass yields: the rest is queued and the loop returns,
        // letting signals and timers have their turn.
        if (--budget < 0) {
            QTimer::singleShot(0, this, &Runner::Continue);
            continuing_ = false;
            return;
        }
        const Step& step = script_.steps[pc_];
        switch (step.kind) {
            case Step::Kind::Send:
            case Step::Kind::SendHex: {
                ++runsOfLine_[pc_];
                stepStart_ = Clock::now();
                const size_t went =
                    engine_->Write(reinterpret_cast<const uint8_t*>(step.bytes.constData()),
                                   static_cast<size_t>(step.bytes.size()));
                // Write returns once the last byte is with the driver.
                lastSent_ = Clock::now();
                StepResult r = ResultFor(step);
                r.elapsedMs = MsBetween(stepStart_, *lastSent_);
                // A short write aborts the run. The break only leaves the switch, and the loop
                // then stops because Abort has set state_ to Finished.
                if (went < static_cast<size_t>(step.bytes.size())) {
                    Abort(r, QStringLiteral("the line took no more after %1 of %2")
                                 .arg(QString::number(went), ByteCount(step.bytes.size())));
                    break;
                }
                r.detail = QStringLiteral("sent ") + ByteCount(step.bytes.size());
                Record(r);
                ++pc_;
                break;
            }
            case Step::Kind::Wait:
                ++runsOfLine_[pc_];
                stepStart_ = Clock::now();
                // Leaving Running stops the loop; timer_ ends the wait through EndWait, which
                // moves pc_ on and calls Continue again.
                state_ = State::Waiting;
                timer_->start(step.ms);
                break;
            case Step::Kind::Flush: {
                ++runsOfLine_[pc_];
                stepStart_ = Clock::now();
                // What the driver holds is taken first, so that the transcript keeps it.
                for (int polls = 0; polls < kFlushPolls && engine_->ReadPort(); ++polls) {
                }
                qsizetype dropped = inbox_.Pending().size();
                inbox_.Consume(dropped);
                // Bytes already held as packets are discarded and counted too.
                dropped += packets_.Discard();
                StepResult r = ResultFor(step);
                r.elapsedMs = MsBetween(stepStart_, Clock::now());
                r.detail = QStringLiteral("discarded ") + ByteCount(dropped);
                Record(r);
                ++pc_;
                break;
            }
            case Step::Kind::Packet: {
                ++runsOfLine_[pc_];
                stepStart_ = Clock::now();
                // Bytes from datagrams no expect took yet stay a packet each.
                const Link* link = engine_->CurrentLink();
                // The packet rules also take over what inbox_ holds; the last argument tells
                // whether each poll of this link ends a message.
                packets_.SetRules(step.packets, inbox_, link && link->PollEndsMessage());
                ArmGap();
                StepResult r = ResultFor(step);
                r.elapsedMs = MsBetween(stepStart_, Clock::now());
                r.detail = QStringLiteral("packets ") + PacketBox::RulesText(step.packets);
                Record(r);
                ++pc_;
                break;
            }
            case Step::Kind::Dtr:
            case Step::Kind::Rts:
            case Step::Kind::Break:
                ++runsOfLine_[pc_];
                stepStart_ = Clock::now();
                // SetLine records the step and advances pc_ itself, or leaves Running for a break,
                // or aborts.
                SetLine(step);
                break;
            case Step::Kind::Repeat:
                // Repeat and End count no run and record nothing. A count of zero skips the body
                // by jumping past the step at step.jump; otherwise the loop remembers this step
                // and the passes still left, so a count of 3 stores 2.
                if (step.count == 0) {
                    pc_ = static_cast<size_t>(step.jump) + 1;
                } else {
                    loops_.push_back({pc_, step.count - 1});
                    ++pc_;
                }
                break;
            case Step::Kind::End: {
                // Uses the innermost loop and expects a matching Repeat to have pushed it. With
                // left at 2 the body runs twice more, each time jumping back to just after the
                // Repeat.
                Loop& loop = loops_.back();
                if (loop.left > 0) {
                    --loop.left;
                    pc_ = loop.repeat + 1;
                } else {
                    loops_.pop_back();
                    ++pc_;
                }
                break;
            }
            default:
                // Every other kind is an expect; StartExpect may leave Running to wait for bytes.
                ++runsOfLine_[pc_];
                StartExpect(step);
                break;
        }
    }
    continuing_ = false;
    // Only a script that ran to its end arrives here still in Running. An expect that did not
    // pass, errors included, makes the exit code a failure; no other kind of step does.
    if (state_ == State::Running && pc_ >= script_.steps.size()) {
        bool failed = false;
        for (const StepResult& r : results_) {
            failed = failed || (r.expect && r.outcome != StepResult::Outcome::Passed);
        }
        Finish(failed ? kExitFailed : kExitPassed, QString());
    }
}

void Runner::EndWait() {
    EndTimedStep(QStringLiteral("waited %1 ms"));
}

// Shared by waits and breaks: %1 gets the measured time to one decimal, so a 100 ms wait that took
// 100.34 ms reads 'waited 100.3 ms'.
void Runner::EndTimedStep(const QString& detail) {
    StepResult r = ResultFor(script_.steps[pc_]);
    r.elapsedMs = MsBetween(stepStart_, Clock::now());
    r.detail = detail.arg(QString::number(r.elapsedMs, 'f', 1));
    Record(r);
    state_ = State::Running;
    ++pc_;
    Continue();
}

// A break goes to SendBreak, and DTR or RTS go to SetOutputLine with step.on. A refusal aborts the
// run, worded by whether the port has modem lines at all.
void Runner::SetLine(const Step& step) {
    StepResult r = ResultFor(step);
    const QString line = step.kind == Step::Kind::Dtr   ? QStringLiteral("DTR")
                         : step.kind == Step::Kind::Rts ? QStringLiteral("RTS")
                                                        : QStringLiteral("a break");
    bool done = false;
    if (step.kind == Step::Kind::Break) {
        done = engine_->SendBreak();
    } else {
        done = engine_->SetOutputLine(step.kind == Step::Kind::Dtr ? modem::kDtr : modem::kRts,
                                      step.on);
    }
    if (!done) {
        r.elapsedMs = MsBetween(stepStart_, Clock::now());
        Abort(r, engine_->HasModemLines()
                     ? QStringLiteral("the port refused to set %1").arg(line)
                     : QStringLiteral("the port has no modem lines to set %1 (a pty, or an "
                                      "adapter without them)")
                           .arg(line));
        return;
    }
    if (step.kind == Step::Kind::Break) {
        // The step lasts as long as the break: what follows meets the line back at rest.
        state_ = State::Breaking;
        timer_->start(SessionEngine::kBreakMs);
        return;
    }
    r.elapsedMs = MsBetween(stepStart_, Clock::now());
    r.detail =
        QStringLiteral("%1 %2").arg(line, step.on ? QStringLiteral("on") : QStringLiteral("off"));
    Record(r);
    ++pc_;
}

void Runner::EndBreak() {
    // The engine ends the break on a timer of its own, which may come a little later.
    if (engine_->IsBreaking()) {
        // Looks again every millisecond until the engine's own break has ended.
        timer_->start(1);
        return;
    }
    EndTimedStep(QStringLiteral("held a break for %1 ms"));
}

// Acts once: any later call returns at the state check. ran is false when the run never left
// Opening or Idle, which changes what the report and standard output get.
void Runner::Finish(int exitCode, const QString& fault) {
    if (state_ == State::Finished) {
        return;
    }
    const bool ran = state_ != State::Opening && state_ != State::Idle;
    state_ = State::Finished;
    timer_->stop();
    gapTimer_->stop();
    engine_->Close();
    // The transcript first: it holds everything the poll took up to now.
    const int logError = engine_->Log().Stop();
    if (logError != 0 && !transcriptFailed_) {
        PrintLine(err_,
                  QStringLiteral("portvane-run: the transcript %1 could not be written: %2")
                      .arg(options_.transcriptPath,
                           QString::fromLocal8Bit(std::strerror(logError > 0 ? logError : EIO))));
        transcriptFailed_ = true;
    }
    bool reportFailed = false;
    if (!options_.junitPath.isEmpty()) {
        RunSummary summary;
        summary.scriptName = options_.scriptName;
        summary.link = options_.linkName;
        summary.started = startedAt_;
        summary.seconds = MsBetween(started_, Clock::now()) / 1000.0;
        summary.fault = fault;
        // A copy, so that the added open step goes only into the report and not into results_.
        std::vector<StepResult> reported = results_;
        if (!ran && !fault.isEmpty()) {
            // No step ran: the report still tells a CI system that the run went wrong.
            StepResult open;
            open.source = QStringLiteral("open %1").arg(options_.linkName);
            open.outcome = StepResult::Outcome::Error;
            open.detail = fault;
            reported.push_back(open);
        }
        QString error;
        if (!WriteJUnit(options_.junitPath, summary, reported, &error)) {
            PrintLine(err_, QStringLiteral("portvane-run: the report %1 could not be written: %2")
                                .arg(options_.junitPath, error));
            reportFailed = true;
        }
    }
    // The closing count line appears only when steps could have run, so a failed open prints just
    // its error.
    if (ran) {
        PrintLine(out_, ClosingLine(results_));
    }
    // A passing run whose transcript or report could not be written exits as failed; any other
    // exit code is kept as it is.
    if (exitCode == kExitPassed && (transcriptFailed_ || reportFailed)) {
        exitCode = kExitFailed;
    }
    emit finished(exitCode);
}

}  // namespace pv::run
