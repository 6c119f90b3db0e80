// The line steps on a port with modem lines: a fake stands in for the lines of a pty, and the
// program's own Runner drives the engine.
#include <gtest/gtest.h>
#include <QSignalSpy>

#include <cstdio>
#include <string>
#include <vector>

#include "links/serial_link.h"
#include "runner/runner.h"
#include "support/engine_link.h"
#include "support/fake_modem.h"
#include "support/pty_pair.h"
#include "support/wait.h"

namespace pv::run {
namespace {

TEST(LineSteps, DtrRtsAndBreakReachTheLinesInOrder) {
    pvtest::PtyPair pty;
    pvtest::FakeModem fake;
    RunOptions options;
    options.scriptName = QStringLiteral("t.pvs");
    options.target = SerialTarget{pty.SlavePath(), "115200,n,8,1"};
    FILE* out = std::tmpfile();
    FILE* err = std::tmpfile();
    ASSERT_TRUE(out && err);
    Runner runner(ReadScript("dtr off\nrts on\nbreak\ndtr on\n"), options, out, err);
    runner.Engine().SetLinkMaker(
        pvtest::Tuned<SerialLink>([&fake](SerialLink& l) { l.SetModemControl(&fake); }));
    QSignalSpy finished(&runner, &Runner::finished);
    ASSERT_TRUE(runner.Start());
    PV_TRY_VERIFY(finished.count() == 1);
    EXPECT_EQ(finished.at(0).at(0).toInt(), kExitPassed);
    // The break is over before the step after it begins.
    EXPECT_EQ(fake.Done(),
              (std::vector<std::string>{"DTR off", "RTS on", "break on", "break off", "DTR on"}));
    const std::vector<StepResult>& results = runner.Results();
    ASSERT_EQ(results.size(), 4u);
    EXPECT_EQ(results[0].detail, QStringLiteral("DTR off"));
    EXPECT_EQ(results[1].detail, QStringLiteral("RTS on"));
    EXPECT_TRUE(results[2].detail.startsWith(QStringLiteral("held a break for ")));
    EXPECT_EQ(results[2].outcome, StepResult::Outcome::Done);
    std::fclose(out);
    std::fclose(err);
}

}  // namespace
}  // namespace pv::run
