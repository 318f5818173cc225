#pragma once

#include "platform/time/Iso8601.h"

#include <cstddef>
#include <vector>

namespace kestrovane {

// How often a recording whose stream the system stopped may reconnect: at most four attempts within
// any minute and eight reconnects in all, each after a wait that doubles with the reconnects made
// before it. Holds the dates of the attempts in the window. Main thread only; the recorder owns one
// and resets it for every recording.
class RecordingReconnectBudget {
public:
    static constexpr double windowSeconds = 60;
    static constexpr std::size_t attemptsPerWindow = 4;
    static constexpr int maxStreamReconnects = 8;
    // The wait before an attempt passes in slices of this many seconds.
    static constexpr double waitSliceSeconds = 0.1;
    // min(0.25 × 2^n, 30) seconds before the attempt after n successful reconnects.
    static double waitSeconds(int streamReconnectCount);

    // Forgets the attempts that left the window before `attemptTime`, then answers whether the window
    // has room for one more.
    bool windowAdmits(Iso8601::Instant attemptTime);
    void recordAttempt(Iso8601::Instant attemptTime) { m_attemptDates.push_back(attemptTime); }
    void reset() { m_attemptDates.clear(); }
    const std::vector<Iso8601::Instant>& attemptDates() const { return m_attemptDates; }

private:
    std::vector<Iso8601::Instant> m_attemptDates;
};

}
