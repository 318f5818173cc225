#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace kestrovane::test {

// What a command typed in a terminal printed, as the person reads it: its standard output and its
// error output apart, and how it ended (-1 when it could not run, died of a signal or outlasted the
// limit, and was then killed).
struct TerminalRun {
    int exitCode = -1;
    std::string output;
    std::string errors;
};

// Runs the command in a shell of its own below the system's first process, as a terminal the desktop
// started does, with that environment and its input empty, and reads both its outputs until it ends.
TerminalRun runInTerminal(const std::vector<std::string>& arguments, const std::vector<std::string>& environment, std::chrono::milliseconds limit);

}
