#pragma once

#include "platform/geometry/Rect.h"

namespace kestrovane::EditorWindowSizing {

// The origin moved the least so that a window of that size lies inside the visible frame; a window
// larger than the frame in one dimension is pinned to the frame's minimum there.
Point clampedOrigin(Point origin, Size windowSize, const Rect& visibleFrame);

}
