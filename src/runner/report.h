#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace pv::run {

// What became of one step that ran.
struct StepResult {
    enum class Outcome {
        Done,    // a send or wait that went as asked
        Passed,  // an expect that found its match
        Failed,  // an expect that did not
        Error,   // a step that the loss of the link or an interruption stopped
    };

    int line = 0;
    int run = 1;     // how often this line has run so far, this time included
    QString source;  // the step as written
    bool expect = false;
    Outcome outcome = Outcome::Done;
    std::optional<double> responseMs;  // from the last byte sent to the first byte of the match
    double elapsedMs = 0;              // from the start of the step to its end
    QString detail;                    // what was sent, or what is wrong
};

// The bytes as a reader of a log can tell them: printable ASCII as it is, the rest escaped
// the way a script's quoted text writes them; at most `limit` bytes, then how many more.
QString EscapeBytes(const QByteArray& bytes, qsizetype limit = 200);

// "1 byte", "5 bytes"
QString ByteCount(qsizetype count);

// "FILE:LINE: SOURCE: passed in 0.412 ms"; "FILE:LINE: (run 2) SOURCE: ..." when a repeat runs
// the step again.
QString StepLine(const QString& scriptName, const StepResult& result);
// "3 passed, 1 failed"
QString ClosingLine(const std::vector<StepResult>& results);

struct RunSummary {
    QString scriptName;  // the suite's name
    QString link;        // the link as named on the command line
    QDateTime started;
    double seconds = 0;  // the whole run
    QString fault;       // why the run ended early (the link, a signal); empty when it did not
};

// A JUnit XML report: one test case per expect that ran, named by its line (and its run when
// a repeat ran it again), its time the response time; plus a test case in error for a step
// the link's loss or an interruption stopped. The class name is the script's path with '.'
// turned into '_' and '/' into '.'. Returns false with `error` set when the file cannot be
// written.
bool WriteJUnit(const QString& path, const RunSummary& summary,
                const std::vector<StepResult>& results, QString* error);

}  // namespace pv::run
