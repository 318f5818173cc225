#pragma once

#include "app/capture/geometry/ScreenCoordinateHelpers.h"

#include <string_view>
#include <vector>

namespace kestrovane::test {

// A 1920 × 1080 primary at scale 1 and, to its right, a 1440 × 900 display at scale 2 whose top lies
// 180 points below the primary's, so that both bottoms are level in bottom-left space.
inline ScreenCoordinateHelpers::Screen primaryScreen()
{
    return { 0x61, { 0, 0, 1920, 1080 }, { 0, 0, 1920, 1080 }, 1, true };
}

inline ScreenCoordinateHelpers::Screen retinaScreen()
{
    return { 0x62, { 1920, 0, 1440, 900 }, { 1920, 180, 1440, 900 }, 2, false };
}

inline std::vector<ScreenCoordinateHelpers::Screen> bothScreens()
{
    return { primaryScreen(), retinaScreen() };
}

// A stand-in for the toolkit's text measurement: ten points a character.
inline double tenPointsACharacter(std::string_view title)
{
    return 10.0 * title.size();
}

}
