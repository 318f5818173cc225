#pragma once

#include <chrono>

namespace kestrovane::mcpserver::common {

// Milliseconds until the deadline on the steady clock, as poll takes them: rounded up so that a wake-up
// never comes before the deadline, 0 once it has passed.
int pollTimeout(std::chrono::steady_clock::time_point deadline);

}
