#pragma once

#include <limits>

namespace kestrovane::test {

// The values that inputs from outside may carry and that every numeric check must refuse or clamp.
inline constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
inline constexpr double infinity = std::numeric_limits<double>::infinity();

}
