#pragma once

#include "app/model/captions/TranscriptCaptionCue.h"
#include "app/model/captions/TranscriptTimeRange.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace kestrovane {

// The arithmetic of the caption lane and its timing handles, over cue values and lane points (x =
// display time × zoom, 0 at the timeline's start): which cues are drawn, where their bars and handles
// lie, and how a handle drag or nudge moves a cue's edge with its clamps and snapping. Pure functions;
// each allocates only its result.
namespace CaptionTimingDrag {

// What a drag moves: the cue's start, its end, or the whole cue with its length kept.
enum class Edge { leading, trailing, whole };

// The lane's height, a bar's height, and the least width a bar is drawn with.
inline constexpr double laneHeight = 44;
inline constexpr double barHeight = 32;
inline constexpr double minimumBarWidth = 6;
// Bars narrower than this show no text; narrower than the other, no handle drawing.
inline constexpr double textMinimumWidth = 32;
inline constexpr double handlesMinimumWidth = 48;
inline constexpr double maximumHandleWidth = 16;
// Bars within this much of the visible window are still built.
inline constexpr double visibilityMargin = 16;
// The least pointer movement before a handle drag starts, in points.
inline constexpr double minimumDragDistance = 2;
// How close the dragged edge must come to a target to snap, in points.
inline constexpr double snapDistance = 6;
// A drag or nudge keeps a cue at least this long, or as long as it was when shorter.
inline constexpr double minimumLength = 0.05;
inline constexpr double nudgeStep = 0.05;
// The time badge above a drag: its size, and how far its centre lies above the lane's top.
inline constexpr double badgeWidth = 136;
inline constexpr double badgeHeight = 22;
inline constexpr double badgeLift = 8;

// A display range as drawn: not necessarily ordered or finite.
struct Span {
    double start = 0;
    double end = 0;

    bool operator==(const Span&) const = default;
};

// The part of the timeline that shows.
struct Window {
    double pixelsPerSecond = 0;
    double contentOffsetX = 0;
    double viewportWidth = 0;
};

// One timing drag: the cue and its range when the drag began, where it may go, the edge dragged, the
// zoom when it began, the times it snaps to, the drafted range and the target it sits on.
struct DragDraft {
    TranscriptCaptionCue::ID cueID;
    TranscriptTimeRange original;
    TranscriptTimeRange bounds;
    Edge edge = Edge::leading;
    double pixelsPerSecond = 0;
    std::vector<double> snapTargets;
    double start = 0;
    double end = 0;
    std::optional<double> snappedTime;

    bool operator==(const DragDraft&) const = default;
};

// The draft's range for the cue it drags, else the cue's own.
Span displayedRange(const TranscriptCaptionCue&, const std::optional<DragDraft>&);
// The indices of the cues whose bars reach into the window widened by the margin, in list order.
std::vector<std::size_t> visibleCues(const std::vector<TranscriptCaptionCue>&, const std::optional<DragDraft>&, const Window&);

// A bar's place in the lane: its left edge, its width (at least 6 points, also for a range that is
// inverted or no number) and the width of each of its handles.
struct BarGeometry {
    double x = 0;
    double width = minimumBarWidth;
    double handleWidth = minimumBarWidth / 2;

    bool showsText() const { return width >= textMinimumWidth; }
    bool operator==(const BarGeometry&) const = default;
    bool fitsHandles() const { return width >= handlesMinimumWidth; }
};
BarGeometry barGeometry(const Span&, double pixelsPerSecond);

// The times a drag of the cue snaps to: every other cue's start and end, in list order, then the playhead.
std::vector<double> snapTargets(const std::vector<TranscriptCaptionCue>&, const TranscriptCaptionCue::ID& dragged, double playhead);

// What one movement of a drag did.
enum class Movement {
    // The edge moved (or stayed) within its interval.
    moved,
    // It snapped to a target it did not sit on before: one tick.
    snappedAnew,
    // The interval left for the edge is empty: the drag is to be cancelled.
    cancelled,
    // A translation that is no number changes nothing.
    ignored,
};
// Moves the draft's edge to where the translation (points since the drag began) takes it from the
// original, clamped to the bounds and the minimum length, snapping to the nearest target within the
// snap distance (the earlier one on a tie). A whole cue moves with its length kept inside the bounds,
// either of its edges snapping.
Movement move(DragDraft&, double translation);

// The cue's range after moving one edge by delta seconds within the bounds, the minimum length winning
// over the bound; none when nothing would change.
std::optional<Span> nudged(const TranscriptTimeRange& range, const TranscriptTimeRange& bounds, Edge, double delta);

// The badge's centre x in the lane: over the dragged edge (the middle of a whole cue), held so that the
// badge stays in the window.
double badgeCentreX(const DragDraft&, const Window&);

}

}
