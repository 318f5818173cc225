#include "app/capture/geometry/WindowCornerRadiusProbe.h"

namespace kestrovane::WindowCornerRadiusProbe {

namespace {

constexpr double fallbackRadius = 10;
// The share of the frame's radius that the window's content follows.
constexpr double contentRadiusRatio = 0.625;

}

std::optional<double> systemFrameCornerRadius()
{
    return std::nullopt;
}

double measure(const FrameCornerRadiusProvider& frameCornerRadius)
{
    if (frameCornerRadius) {
        if (const auto radius = frameCornerRadius())
            return *radius * contentRadiusRatio;
    }
    return fallbackRadius;
}

double measuredValue()
{
    static const double value = measure(systemFrameCornerRadius);
    return value;
}

}
