#pragma once

#include <chrono>
#include <cstdint>

namespace kestrovane {

// Measures a stage on the monotonic clock, for "took N ms" log lines.
class ElapsedTimer {
public:
    ElapsedTimer();
    std::int64_t elapsedMilliseconds() const;
    void restart();

private:
    std::chrono::steady_clock::time_point m_start;
};

}
