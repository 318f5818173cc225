#pragma once

#include "app/capture/geometry/ScreenCoordinateHelpers.h"

#include <vector>

namespace kestrovane::test {

inline constexpr ScreenCoordinateHelpers::DisplayID leftDisplay = 0x41;
inline constexpr ScreenCoordinateHelpers::DisplayID rightDisplay = 0x42;

// A 1920 × 1080 primary with a 2560 × 1440 display to its right, their tops level, as RandR lists
// them: in bottom-left space the right one reaches 360 points below the primary.
inline std::vector<ScreenCoordinateHelpers::Screen> sideBySideScreens(double scale = 1)
{
    return ScreenCoordinateHelpers::screens({ { leftDisplay, { 0, 0, 1920, 1080 }, true }, { rightDisplay, { 1920, 0, 2560, 1440 }, false } }, scale);
}

}
