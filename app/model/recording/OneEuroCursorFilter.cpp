#include "app/model/recording/OneEuroCursorFilter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kestrovane::OneEuroCursorFilter {

namespace {

constexpr double minimumCutoff = 1;
constexpr double speedCoefficient = 0.007;
constexpr double derivativeCutoff = 1;
// Equal or decreasing timestamps still advance the filter by one step of the fastest sampling.
constexpr double smallestTimeStep = 1.0 / 240;

double smoothingFactor(double cutoff, double timeStep)
{
    const double timeConstant = 1 / (2 * std::numbers::pi * cutoff);
    return 1 / (1 + timeConstant / timeStep);
}

// One axis of the filter: the smoothed position and the low-passed speed of the raw position.
struct AxisFilter {
    double position = 0;
    double speed = 0;

    double next(double raw, double timeStep)
    {
        // The raw speed is measured against the previous smoothed position, not the previous raw one.
        speed += smoothingFactor(derivativeCutoff, timeStep) * ((raw - position) / timeStep - speed);
        const double cutoff = minimumCutoff + speedCoefficient * std::abs(speed);
        position += smoothingFactor(cutoff, timeStep) * (raw - position);
        return position;
    }
};

}

std::vector<CursorSample> smooth(const std::vector<CursorSample>& samples)
{
    if (samples.size() < 2)
        return samples;
    std::vector<CursorSample> smoothed = samples;
    AxisFilter x { samples.front().x };
    AxisFilter y { samples.front().y };
    double previousTime = samples.front().timestamp;
    for (std::size_t index = 1; index < smoothed.size(); ++index) {
        auto& sample = smoothed[index];
        // std::max picks the floor for a NaN difference too, so a broken timestamp cannot stall the filter.
        const double timeStep = std::max(smallestTimeStep, sample.timestamp - previousTime);
        sample.x = x.next(sample.x, timeStep);
        sample.y = y.next(sample.y, timeStep);
        previousTime = sample.timestamp;
    }
    return smoothed;
}

}
