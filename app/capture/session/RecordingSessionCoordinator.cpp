#include "app/capture/session/RecordingSessionCoordinator.h"

#include <chrono>
#include <cmath>

namespace kestrovane {

RecordingSessionSnapshot RecordingSessionCoordinator::applyDurationTick(const RecordingSessionSnapshot& from, Iso8601::Instant now)
{
    auto snapshot = from;
    const auto reference = from.lastTickTime.value_or(now);
    const double elapsed = std::chrono::duration<double>(now - reference).count();
    if (std::isfinite(elapsed) && elapsed >= 0)
        snapshot.recordingDuration += elapsed;
    snapshot.lastTickTime = now;
    return snapshot;
}

}
