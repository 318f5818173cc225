#pragma once

#include <cstdint>

namespace kestrovane {

// Deadlines of socket I/O, on CLOCK_MONOTONIC in nanoseconds: one deadline covers every wait of an
// exchange, however the time is split between its steps.
namespace MonotonicDeadline {

std::uint64_t uptimeNanoseconds();
// The deadline the seconds from now give, saturating at the largest value; 0 or less is now.
std::uint64_t after(double seconds);
// The poll time-out until the deadline: whole milliseconds rounded up, at most the largest int.
int pollMilliseconds(std::uint64_t deadline, std::uint64_t now);

}

}
