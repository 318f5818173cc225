#pragma once

#include "app/model/recording/CursorSample.h"

#include <vector>

namespace kestrovane {

// The pointer smoothing used wherever a recorded track is drawn: a One-Euro filter on x and y.
namespace OneEuroCursorFilter {

// The same samples in the same order, with only x and y smoothed; fewer than two come back unchanged.
std::vector<CursorSample> smooth(const std::vector<CursorSample>& samples);

}

}
