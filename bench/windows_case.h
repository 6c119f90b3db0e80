#pragma once

namespace pvbench {

// The case serial-4-windows: four windows of one program, each with a pty of its own fed at
// 92,160 B/s in the serial cases' steps, for the stream's time; first the process's idle
// wake-ups with one window and with four, nothing open. Prints one line of key=value pairs;
// returns the process's exit status.
int RunFourWindowsCase(int argc, char** argv);

}  // namespace pvbench
