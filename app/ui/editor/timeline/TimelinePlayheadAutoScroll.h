#pragma once

#include <optional>

namespace kestrovane {

// How the playing playhead keeps itself in sight: it is followed smoothly at a margin from the right
// edge and brought back to the left margin at once after a jump behind the window.
namespace TimelinePlayheadAutoScroll {

// At most this many scroll requests a second.
inline constexpr double minimumInterval = 1.0 / 30;

// min(max(0.18 × viewport, 72), 0.36 × viewport).
double margin(double viewportWidth);

// The content offset that brings the playhead (at content x) to its margin, held within the content;
// none when the content fits the viewport, the playhead is between the margins, or the change would be
// a point or less.
std::optional<double> target(double playheadContentX, double viewportWidth, double timelineWidth, double contentOffsetX);

}

}
