#pragma once

#include "app/ui/editor/timeline/TimelineConfiguration.h"

#include <optional>

namespace kestrovane {

// The anchor of a zoom change: a viewport x whose content point stays under it, or the playhead, which
// goes to the viewport's middle.
struct TimelineZoomFocus {
    enum class Kind { location, playhead };
    Kind kind = Kind::playhead;
    double x = 0;

    static TimelineZoomFocus location(double x) { return { Kind::location, x }; }
    static TimelineZoomFocus playhead() { return { Kind::playhead, 0 }; }
    bool operator==(const TimelineZoomFocus&) const = default;
};

// A stretch of the timeline in display seconds, start < end.
struct TimelineDisplayRange {
    double start = 0;
    double end = 0;
    bool operator==(const TimelineDisplayRange&) const = default;
};

// The timeline's zoom factor and content offset as a pair of plain values.
struct TimelineZoomState {
    double zoomScale = 1;
    double contentOffsetX = 0;
    bool operator==(const TimelineZoomState&) const = default;
};

// The arithmetic of zooming, fitting, panning, clamping and revealing over plain values. Every result
// is finite: values that are not numbers count as the nearest bound before any use.
namespace TimelineZoomMath {

inline constexpr double minimumZoomDuration = 0.1;
inline constexpr double fitMarginFactor = 1.25;
inline constexpr double shortestFittedSpan = 0.1;
inline constexpr double panDeadZone = 0.001;
inline constexpr double captionRevealMargin = 12;

// Limits the value to [lower, upper], upper applied last; NaN becomes the lower bound.
double clamped(double value, double lower, double upper);
// The bound zoom limited to the configuration's range; a zoom that is not finite counts as the minimum.
double currentZoom(double boundZoom, const TimelineConfiguration&);
// The timeline duration the zoom works over: at least 0.1 s, and 0.1 s when not finite.
double zoomDuration(double timelineDuration);

// What a zoom about an anchor needs besides the bound values: the playhead's display time and the
// timeline duration, read for the playhead focus.
struct ZoomContext {
    TimelineZoomState bound;
    double viewportWidth = 0;
    double playheadTime = 0;
    double timelineDuration = 0;
};

// Zooms to the requested factor about the focus; none when the viewport has no width.
std::optional<TimelineZoomState> zoomedToScale(const ZoomContext&, double requestedScale, TimelineZoomFocus, const TimelineConfiguration&);
// The factor a pinch or Command-scroll of the delta asks for: current × e^(delta × sensitivity).
double magnifiedScale(double boundZoom, double magnificationDelta, const TimelineConfiguration&);
// The factor one step in (+1) or out (−1) asks for.
double steppedScale(double boundZoom, int direction, const TimelineConfiguration&);
// The whole timeline: the minimum factor at offset 0.
TimelineZoomState wholeTimeline(const TimelineConfiguration&);
// The selection padded by a quarter, centred as far as the bounds allow; the whole timeline when there
// is no usable selection or the viewport has no width.
TimelineZoomState fittedToSelection(std::optional<TimelineDisplayRange>, double timelineDuration, double viewportWidth,
    const TimelineConfiguration&);

// The offset to write for a pan, and whether the content moved.
struct PanResult {
    std::optional<double> offset;
    bool moved = false;
    bool operator==(const PanResult&) const = default;
};
PanResult panned(double boundOffset, double deltaX, double maxContentOffsetX);
// The bound offset limited to the content at the current zoom.
double clampedContentOffset(double boundZoom, double boundOffset, double viewportWidth, const TimelineConfiguration&);
// The offset that shows a cue over the display range with 12-point margins; none when it is already
// shown with them or nothing can be computed.
std::optional<double> revealedOffset(TimelineDisplayRange cue, double boundOffset, double contentWidth, double viewportWidth,
    double pixelsPerSecond);

}

}
