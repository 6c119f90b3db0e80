#pragma once

namespace pvbench {

// The case serial-file-1mb: the time to send a 1 MB file unpaced through a pty from the
// window's Send file, against cat writing it to the same pty, alternating, three times each.
// Prints one line of key=value pairs; returns the process's exit status.
int RunFileSendCase(int argc, char** argv);

}  // namespace pvbench
