#pragma once

#include <chrono>

namespace kestrovane::test {

// How long a test waits for work on another thread before it calls the work stuck: long enough for a
// loaded two-core sanitizer run, short enough that a hang fails one case instead of the whole program.
inline constexpr auto patience = std::chrono::seconds(10);

}
