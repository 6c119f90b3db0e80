#pragma once

#include <QString>
#include <QStringList>

#include "links/link.h"

namespace pv::run {

// What portvane-run's command line asks for. English only: its output is read by logs and CI
// systems.
struct RunCommandLine {
    enum class Action { Run, Print, Fail };
    Action action = Action::Run;
    QString text;  // Print: for standard output; Fail: for standard error
    LinkTarget target;
    QString linkName;  // the link as named: "ttyUSB0 9600,e,8,1" or "127.0.0.1:5000"
    QString scriptPath;
    QString transcriptPath;
    QString junitPath;
    int acceptTimeoutMs = 30000;  // a listener's wait for its first client
};

// `arguments` as main gets them, the program's path first.
RunCommandLine ParseRunCommandLine(const QStringList& arguments);

}  // namespace pv::run
