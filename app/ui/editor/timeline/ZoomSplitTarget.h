#pragma once

#include "app/model/timeline/Clip.h"
#include "app/ui/editor/timeline/RenderedZoomSpan.h"

#include <functional>
#include <optional>
#include <vector>

namespace kestrovane {

// Where a click in split mode would cut a zoom span: the span, its bar in lane points, the cut's x on
// it and the cut's display time.
struct ZoomSplitTarget {
    Uuid id;
    double x = 0;
    double width = 0;
    double cutX = 0;
    double time = 0;
    bool operator==(const ZoomSplitTarget&) const = default;
};

// Split mode on the zoom lane as plain functions: which span a cut at a lane x would split, where the
// pointer counts while pressed, and where the time label and the cut line lie.
namespace ZoomSplit {

// The label's width that its placement centres on the cut, and how far its centre lies above the lane's.
inline constexpr double labelSpan = 52;
inline constexpr double labelRise = 27;

// Whether the editor allows a cut in the span at the source time.
using CanSplit = std::function<bool(const Uuid& spanID, double sourceTime)>;

// The first span (in the lane's order) whose bar holds x, ends included; the cut clamped onto it. None
// where no bar is, where that span refuses a cut there (later spans are not tried), or for an x that is
// no number.
std::optional<ZoomSplitTarget> zoomSplitTarget(double x, const std::vector<RenderedZoomSpan>&, double pixelsPerSecond,
    const std::vector<Clip>&, const CanSplit&);

// A pressed pointer's x held between the timeline's start and end; none for an x that is no number.
std::optional<double> clampedPressX(double x, double timelineDuration, double pixelsPerSecond);

// The label's leading edge: centred on the cut while that keeps it between the span's left edge and 52
// points before its right edge; a span narrower than that starts it at its left edge.
double labelLeadingEdge(const ZoomSplitTarget&);

}

}
