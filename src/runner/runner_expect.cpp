// The expect steps of a run: waiting for their bytes or packets, matching them, and what a
// step that found nothing says.
#include "runner.h"

#include <QTimer>

#include "session/session_engine.h"

namespace pv::run {

void Runner::StartExpect(const Step& step) {
    state_ = State::Expecting;
    stepStart_ = Clock::now();
    expectation_.emplace(step);
    timer_->start(step.ms);
    CheckExpect();
}

void Runner::CheckExpect() {
    if (PacketMode()) {
        if (const std::optional<size_t> i = packets_.Find(script_.steps[pc_])) {
            EndPacketExpect(i);
        }
        return;
    }
    if (const std::optional<Match> m = expectation_->Find(inbox_.Pending())) {
        EndExpect(m);
    }
}

void Runner::EndPacketExpect(std::optional<size_t> index) {
    timer_->stop();
    const Step& step = script_.steps[pc_];
    StepResult r = ResultFor(step);
    r.elapsedMs = MsBetween(stepStart_, Clock::now());
    if (index) {
        r.outcome = StepResult::Outcome::Passed;
        // The packets before it are passed over.
        const Packet p = packets_.Take(*index);
        // From the last byte sent to the packet's first byte; a packet that began before the
        // request answers nothing sent.
        if (lastSent_ && TimeOfUs(p.firstUs) >= *lastSent_) {
            r.responseMs = MsBetween(*lastSent_, TimeOfUs(p.firstUs));
        }
    } else {
        r.outcome = StepResult::Outcome::Failed;
        r.detail = packets_.FailureDetail(step.ms);
    }
    expectation_.reset();
    Record(r);
    state_ = State::Running;
    ++pc_;
    QTimer::singleShot(0, this, &Runner::Continue);
}

void Runner::ArmGap() {
    const std::optional<Clock::time_point> due = packets_.GapEnd();
    if (!due) {
        gapTimer_->stop();
        return;
    }
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*due - Clock::now());
    gapTimer_->start(static_cast<int>(std::max<int64_t>(0, left.count())));
}

void Runner::OnGap() {
    if (!PacketMode()) {
        return;
    }
    if (packets_.CheckGap(Clock::now()) && state_ == State::Expecting) {
        CheckExpect();
    }
    ArmGap();
}

void Runner::EndExpect(std::optional<Match> match) {
    timer_->stop();
    const Step& step = script_.steps[pc_];
    StepResult r = ResultFor(step);
    const Clock::time_point now = Clock::now();
    r.elapsedMs = MsBetween(stepStart_, now);
    if (match) {
        r.outcome = StepResult::Outcome::Passed;
        if (match->end > match->start && lastSent_) {
            const Clock::time_point first = inbox_.ArrivalOf(match->start);
            // Bytes that came before the request answer nothing sent: no response time.
            if (first >= *lastSent_) {
                r.responseMs = MsBetween(*lastSent_, first);
            }
        }
        inbox_.Consume(match->end);
    } else {
        r.outcome = StepResult::Outcome::Failed;
        const QByteArray& got = inbox_.Pending();
        if (got.isEmpty()) {
            r.detail = QStringLiteral("nothing arrived within %1 ms").arg(step.ms);
        } else {
            r.detail = QStringLiteral("within %1 ms received %2 instead: %3")
                           .arg(QString::number(step.ms), ByteCount(got.size()), EscapeBytes(got));
            if (expectation_->SawWrongFrame()) {
                r.detail += QStringLiteral(" (a frame with a wrong block check among them)");
            }
        }
        // What the failure showed is done with: the next expect starts after it.
        inbox_.Consume(got.size());
    }
    expectation_.reset();
    Record(r);
    state_ = State::Running;
    ++pc_;
    QTimer::singleShot(0, this, &Runner::Continue);
}

}  // namespace pv::run
