#pragma once

namespace pvbench {

// The case serial-packets: the far end of a pty writes packets of 4 to 64 random bytes, each in
// one write, 25 ms apart, and answers the window's requests after a delay, timing both on its
// own clock; the window cuts packets by a 10 ms gap. Prints how many of the packets written
// apart were cut exactly, and how far the window's answer times are from the far end's. Prints
// one line of key=value pairs; returns the process's exit status.
int RunPacketsCase(int argc, char** argv);

}  // namespace pvbench
