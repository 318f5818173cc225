#include "platform/ipc/MonotonicDeadline.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <ctime>
#include <limits>

namespace kestrovane::MonotonicDeadline {

std::uint64_t uptimeNanoseconds()
{
    timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1'000'000'000u + static_cast<std::uint64_t>(now.tv_nsec);
}

std::uint64_t after(double seconds)
{
    const auto now = uptimeNanoseconds();
    if (!(seconds > 0))
        return now;
    constexpr auto largest = std::numeric_limits<std::uint64_t>::max();
    const double nanoseconds = seconds * 1e9;
    if (!std::isfinite(nanoseconds) || nanoseconds >= static_cast<double>(largest - now))
        return largest;
    return now + static_cast<std::uint64_t>(nanoseconds);
}

int pollMilliseconds(std::uint64_t deadline, std::uint64_t now)
{
    if (now >= deadline)
        return 0;
    const std::uint64_t remaining = deadline - now;
    const std::uint64_t milliseconds = remaining / 1'000'000 + (remaining % 1'000'000 != 0);
    return static_cast<int>(std::min<std::uint64_t>(milliseconds, INT_MAX));
}

}
