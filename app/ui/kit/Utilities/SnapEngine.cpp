#include "app/ui/kit/Utilities/SnapEngine.h"

#include <cmath>
#include <limits>

namespace kestrovane::SnapEngine {

Result snap(double time, std::span<const double> targets, double threshold)
{
    double best = std::numeric_limits<double>::max();
    std::optional<double> chosen;
    // Strict comparisons throughout: a distance that is no number, or infinite, never wins.
    for (const double target : targets) {
        const double distance = std::fabs(time - target);
        if (distance < best && distance < threshold) {
            best = distance;
            chosen = target;
        }
    }
    if (chosen)
        return { *chosen, chosen };
    return { time, std::nullopt };
}

}
