#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>

namespace kestrovane {

// What /proc says about a running process. Every answer is read afresh; a process that has gone, or
// whose entry cannot be read, gives nothing.
namespace ProcessTable {

// The process's start time in clock ticks since boot (field 22 of /proc/<pid>/stat): an integer that
// every reader sees alike, so two processes can compare it exactly.
std::optional<std::uint64_t> startTicks(pid_t);
// startTicks in seconds since boot.
std::optional<double> launchDate(pid_t);
// The program the process runs, its /proc/<pid>/exe link read.
std::optional<std::string> executablePath(pid_t);
// Whether the process has ended: gone, or a zombie waiting to be reaped.
bool hasEnded(pid_t);

}

}
