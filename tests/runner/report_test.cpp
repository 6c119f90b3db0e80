/*
 * Tests the runner's report output: the quoted form of bytes, the one line printed for each step
 * and the closing tally, and the JUnit XML file, read back with an XML reader as a CI system would
 * read it. Each piece is a function of StepResult values that Result builds by hand, so no script
 * has to run. Writing the file must also report failure through its error text, including a
 * failure that shows only when the file is closed.
 */
#include "runner/report.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <map>

namespace pv::run {
namespace {

// A StepResult with only the fields these tests read; the rest keep their defaults.
StepResult Result(int line, const char* source, StepResult::Outcome outcome, bool expect = true) {
    StepResult r;
    r.line = line;
    r.source = QString::fromUtf8(source);
    r.outcome = outcome;
    r.expect = expect;
    return r;
}

// Bytes are shown quoted, with C-style escapes for quotes, backslashes and control characters.
TEST(ReportTest, EscapeBytes) {
    EXPECT_EQ(EscapeBytes("PONG\r\n"), QStringLiteral("\"PONG\\r\\n\""));
    // Five bytes are given explicitly, so the 0xFF is kept; it is written as \xFF, as is the 0x01.
    EXPECT_EQ(EscapeBytes(QByteArray("\x01\"\\\t\xFF", 5)),
              QStringLiteral("\"\\x01\\\"\\\\\\t\\xFF\""));
    // A limit of 2 shows "ab" and counts the 4 bytes left.
    EXPECT_EQ(EscapeBytes("abcdef", 2), QStringLiteral("\"ab\" and 4 bytes more"));
}

// One line per step: file, line, source, then a detail that depends on the outcome.
TEST(ReportTest, StepAndClosingLines) {
    StepResult sent = Result(3, "send PING", StepResult::Outcome::Done, false);
    sent.detail = QStringLiteral("sent 5 bytes");
    StepResult passed = Result(4, "expect PONG within 500", StepResult::Outcome::Passed);
    // 0.4125 ms is shown with three decimals, as 0.412.
    passed.responseMs = 0.4125;
    StepResult failed = Result(5, "expect /V[0-9]+/", StepResult::Outcome::Failed);
    failed.detail = QStringLiteral("nothing arrived within 1000 ms");
    // An error on a step that is no expect: it gets its own line but does not enter the tally.
    StepResult lost = Result(6, "wait 100", StepResult::Outcome::Error, false);
    lost.detail = QStringLiteral("the link was lost: the device went away");

    // A Done step shows its detail after a plain colon.
    EXPECT_EQ(StepLine("t.pvs", sent), QStringLiteral("t.pvs:3: send PING: sent 5 bytes"));
    EXPECT_EQ(StepLine("t.pvs", passed),
              QStringLiteral("t.pvs:4: expect PONG within 500: passed in 0.412 ms"));
    EXPECT_EQ(StepLine("t.pvs", failed),
              QStringLiteral("t.pvs:5: expect /V[0-9]+/: FAILED: nothing arrived within 1000 ms"));
    // An Error shows ERROR, as a failure shows FAILED.
    EXPECT_EQ(StepLine("t.pvs", lost),
              QStringLiteral("t.pvs:6: wait 100: ERROR: the link was lost: the device went away"));
    // A repeated run is marked with its number before the source.
    StepResult again = sent;
    again.run = 2;
    EXPECT_EQ(StepLine("t.pvs", again), QStringLiteral("t.pvs:3: (run 2) send PING: sent 5 bytes"));
    // Only expects count; a step in error that is no expect does not.
    EXPECT_EQ(ClosingLine({sent, passed, failed, lost, passed}),
              QStringLiteral("2 passed, 1 failed"));
}

// Five results go in; the send, Done and no expect, becomes no testcase, so four remain: two
// passes, a failure and the error from the lost link.
TEST(ReportTest, JUnitFileAsACiSystemReadsIt) {
    StepResult passed = Result(4, "expect PONG", StepResult::Outcome::Passed);
    passed.responseMs = 12.5;
    StepResult again = passed;
    again.run = 2;
    again.responseMs.reset();
    again.elapsedMs = 3;
    // The 0x01 in the source must come out in the file as U+FFFD, because XML 1.0 cannot hold that
    // character.
    StepResult failed = Result(5, "expect \x01 hex 06", StepResult::Outcome::Failed);
    failed.elapsedMs = 200;
    failed.detail = QStringLiteral("within 200 ms received 2 bytes instead: \"\\x15x\"");
    StepResult lost = Result(6, "wait 100", StepResult::Outcome::Error, false);
    lost.detail = QStringLiteral("the link was lost");
    // Done and no expect: it is left out of the testcase count.
    const StepResult sent = Result(3, "send PING", StepResult::Outcome::Done, false);

    // The file is written into a temporary directory that is removed when the test ends.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.xml"));
    RunSummary summary;
    summary.scriptName = QStringLiteral("rigs/v1.2/ping.pvs");
    summary.link = QStringLiteral("ttyUSB0 9600,e,8,1");
    summary.started = QDateTime::currentDateTime();
    summary.seconds = 1.5;
    QString error;
    // A failed write puts its reason in `error`, which the assertion then shows.
    ASSERT_TRUE(WriteJUnit(path, summary, {sent, passed, again, failed, lost}, &error))
        << error.toStdString();

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    std::map<QString, QString> suite;
    struct Case {
        QString name, time, kind, message, className;
    };
    std::vector<Case> cases;
    // Collects the suite attributes and each testcase; a failure or error element is attached to
    // the testcase read just before it.
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) {
            continue;
        }
        const auto a = xml.attributes();
        // Reads the four suite attributes the assertions below check.
        if (xml.name() == QLatin1String("testsuite")) {
            for (const char* k : {"tests", "failures", "errors", "name"}) {
                suite[QString::fromLatin1(k)] = a.value(QLatin1String(k)).toString();
            }
        } else if (xml.name() == QLatin1String("testcase")) {
            cases.push_back({a.value(QLatin1String("name")).toString(),
                             a.value(QLatin1String("time")).toString(),
                             {},
                             {},
                             a.value(QLatin1String("classname")).toString()});
        } else if (xml.name() == QLatin1String("failure") || xml.name() == QLatin1String("error")) {
            // failure and error are told apart by the element's name.
            cases.back().kind = xml.name().toString();
            cases.back().message = a.value(QLatin1String("message")).toString();
        }
    }
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(suite["name"], QStringLiteral("rigs/v1.2/ping.pvs"));
    // Four tests: the lost wait counts as a test, though it is no expect.
    EXPECT_EQ(suite["tests"], QStringLiteral("4"));
    EXPECT_EQ(suite["failures"], QStringLiteral("1"));
    EXPECT_EQ(suite["errors"], QStringLiteral("1"));
    // One testcase each for the pass, its second run, the failure and the error.
    ASSERT_EQ(cases.size(), 4u);
    EXPECT_EQ(cases[0].name, QStringLiteral("line 4: expect PONG"));
    // Folders as packages, the file one class: not package "ping", class "pvs".
    EXPECT_EQ(cases[0].className, QStringLiteral("rigs.v1_2.ping_pvs"));
    // A response time of 12.5 ms is given in seconds, with six decimals.
    EXPECT_EQ(cases[0].time, QStringLiteral("0.012500"));  // the response time
    EXPECT_EQ(cases[1].name, QStringLiteral("line 4 (run 2): expect PONG"));
    EXPECT_EQ(cases[1].time, QStringLiteral("0.003000"));  // no response time: the step's
    EXPECT_EQ(cases[2].kind, QStringLiteral("failure"));
    EXPECT_EQ(cases[2].message, failed.detail);
    // The source's 0x01 has become U+FFFD in the name.
    EXPECT_EQ(cases[2].name, QStringLiteral("line 5: expect \uFFFD hex 06"));
    EXPECT_EQ(cases[3].kind, QStringLiteral("error"));
}

// A file that cannot be created, and a device that takes nothing: the error there shows only
// when the writes are flushed, as the file is closed.
TEST(ReportTest, JUnitFileThatCannotBeWritten) {
    // A folder that does not exist fails the open; /dev/full accepts the open but fails its
    // writes, so that error shows only on closing.
    for (const char* path : {"/nonexistent-folder/report.xml", "/dev/full"}) {
        QString error;
        EXPECT_FALSE(WriteJUnit(QString::fromLatin1(path), RunSummary{}, {}, &error)) << path;
        EXPECT_FALSE(error.isEmpty()) << path;
    }
}

}  // namespace
}  // namespace pv::run
