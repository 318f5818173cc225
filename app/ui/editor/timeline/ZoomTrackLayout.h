#pragma once

#include "app/model/timeline/Clip.h"
#include "app/model/timeline/ZoomSpan.h"
#include "app/ui/editor/timeline/RenderedZoomSpan.h"

#include <optional>
#include <string>
#include <vector>

namespace kestrovane {

class Localizer;

// The span a click on the empty zoom lane would add: its source times and its bar in lane points.
struct ZoomAddPreview {
    double startTime = 0;
    double endTime = 0;
    double x = 0;
    double width = 0;
    bool operator==(const ZoomAddPreview&) const = default;
};

// The free stretch of source time around a time inside a clip, between the zoom spans.
struct ZoomTrackGap {
    double start = 0;
    double end = 0;
    bool operator==(const ZoomTrackGap&) const = default;
};

// The zoom lane's layout as plain functions of the project's values: where each zoom span lies, the span
// a click would add, the looks that depend on a span's width and level, and the texts read out for the
// lane and its spans. A lane x is display time times the lane's scale; a scale that is no positive
// number lays every span at x 0 with the minimum width and proposes nothing.
namespace ZoomTrackLayout {

inline constexpr double minimumSpanWidth = 6;
inline constexpr double defaultZoomDuration = 2;
// No gap or proposed span is shorter than this.
inline constexpr double shortestSpan = 0.2;
inline constexpr double handlesFromWidth = 48;
inline constexpr double captionAboveWidth = 60;

// Whether the scale can place anything.
bool isUsableScale(double pixelsPerSecond);

// One per zoom span, in the project's order, unsorted and unfiltered. A span whose times are no numbers
// or reversed gets the minimum width.
std::vector<RenderedZoomSpan> renderedSpans(const std::vector<ZoomSpan>&, const std::vector<Clip>&, double pixelsPerSecond,
    double minimumWidth = minimumSpanWidth);

// The free stretch around the source time in the clip among the spans that overlap the clip: none when
// the time lies strictly inside a span or the stretch is shorter than 0.2 s. A time at a span's end lies
// in the stretch after it, one at a span's start in the stretch before it.
std::optional<ZoomTrackGap> availableGap(double sourceTime, const Clip&, const std::vector<ZoomSpan>&);

// The span a click at the lane x would add: up to 2 s centred on the pointer's time, shifted to fit its
// free stretch.
std::optional<ZoomAddPreview> preview(std::optional<double> x, const std::vector<ZoomSpan>&, const std::vector<Clip>&, double pixelsPerSecond,
    double minimumWidth = minimumSpanWidth, double defaultDuration = defaultZoomDuration);

// Whether a new hover x differs from the stored one once both are rounded to whole points (halves away
// from zero), so moves within a point change nothing.
bool hoverChanges(std::optional<double> stored, std::optional<double> next);

// The span's rest tint, 0.16 at zoom 1.5 rising by 0.12 over the next 2.5 levels, not clamped.
double restFill(double zoomLevel);
// "2.0x": one decimal and the letter x, the same in every language.
std::string zoomLevelCaption(double zoomLevel);
bool showsHandles(double width);
bool showsCaption(double width);

// "No zoom regions", "1 zoom region" or "<n> zoom regions".
std::string trackAccessibilityValue(std::size_t spanCount, const Localizer&);
// "<start> to <end>, <level>x zoom", and ", Selected" when selected.
std::string spanAccessibilityValue(const RenderedZoomSpan&, bool isSelected, const Localizer&);
// "zoomTrack_span_" and the span's upper-case identifier.
std::string spanAccessibilityIdentifier(const Uuid&);

}

}
