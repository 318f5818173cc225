#include "app/ui/export/ExportRemainingTimeEstimator.h"

#include <algorithm>

namespace kestrovane::ExportRemainingTimeEstimator {

std::optional<double> estimatedRemaining(std::optional<double> startedAt, double now, double progress,
    std::optional<double> shown)
{
    if (!startedAt)
        return std::nullopt;
    // Written so that a progress that is not a number fails too.
    if (!(progress > lowestProgress && progress < highestProgress))
        return std::nullopt;
    const double elapsed = now - *startedAt;
    if (!(elapsed >= shortestElapsedSeconds))
        return std::nullopt;
    const double candidate = std::max(elapsed / progress - elapsed, shortestEstimateSeconds);
    return shown ? std::min(candidate, *shown) : candidate;
}

}
