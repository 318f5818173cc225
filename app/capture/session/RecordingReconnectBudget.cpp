#include "app/capture/session/RecordingReconnectBudget.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace kestrovane {

double RecordingReconnectBudget::waitSeconds(int streamReconnectCount)
{
    const int doublings = std::max(streamReconnectCount, 0);
    // 2^8 × 0.25 is past the cap already; larger counts need no power.
    if (doublings >= 8)
        return 30;
    return std::min(0.25 * std::ldexp(1.0, doublings), 30.0);
}

bool RecordingReconnectBudget::windowAdmits(Iso8601::Instant attemptTime)
{
    std::erase_if(m_attemptDates, [&](Iso8601::Instant date) { return std::chrono::duration<double>(attemptTime - date).count() > windowSeconds; });
    return m_attemptDates.size() < attemptsPerWindow;
}

}
