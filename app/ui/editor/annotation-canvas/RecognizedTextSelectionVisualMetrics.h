#pragma once

#include "platform/geometry/Rect.h"

#include <vector>

namespace kestrovane {

// How the hover and selection highlights over recognised text are evened out: lines of ordinary height
// all get one height a little taller than their median, unusually short or tall ones keep their own
// proportion, every highlight gets 2 points of air on either side, stays within the canvas and lands on
// whole device pixels. Pure, canvas points.
namespace RecognizedTextSelectionVisualMetrics {

// No highlight is shorter than this, and an empty list's median is this.
inline constexpr double minimumHeight = 9;

// The median of the rectangles' heights: the middle one, or the mean of the two middle ones.
double medianHeight(const std::vector<Rect>&);
// One polished rectangle for each usable input (standardised, with width and height above 0) that
// still meets the bounds, in input order. A display scale below 1 counts as 1.
std::vector<Rect> polishedRects(const std::vector<Rect>&, const Rect& within, double displayScale);

}

}
