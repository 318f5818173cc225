#pragma once

#include "app/model/timeline/Clip.h"
#include "app/model/timeline/ZoomSpan.h"
#include "app/ui/editor/timeline/RenderedZoomSpan.h"
#include "app/ui/editor/timeline/ZoomTrackDragKind.h"

#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace kestrovane {

// One step of a drag on the zoom lane, as the editor is to apply it: the new start of a moved span or of
// its left edge, or the new end of its right edge, in source seconds, with the target it snapped to.
struct ZoomDragEdit {
    ZoomTrackDragKind kind = ZoomTrackDragKind::move;
    double time = 0;
    std::optional<double> snappedTarget;
    bool operator==(const ZoomDragEdit&) const = default;
};

// Moving and resizing zoom spans by dragging, as plain functions: every step starts again from the span as
// it was at the press, moves its edges by the translation through display time, and snaps them within 7
// lane points to the playhead (while paused), the clips' ends and the other spans' ends.
namespace ZoomTrackDrag {

inline constexpr double snapDistance = 7;

// In order: the playhead's source time unless playing, each clip's start then end, each other span's
// start then end. Neither sorted nor freed of duplicates.
std::vector<double> snapTargets(const std::vector<ZoomSpan>&, const std::vector<Clip>&, double displayCurrentTime, bool isPlaying,
    const std::optional<Uuid>& excluding);

// The edit for a translation since the press. A resize snaps its edge alone; a move snaps its start and
// its end and the nearer target wins, the start on a tie, an end snap shifting the start by the length.
// None for a scale or translation that is no usable number, so nothing reaches the editor.
std::optional<ZoomDragEdit> step(const RenderedZoomSpan& pressed, ZoomTrackDragKind, double translationX, double pixelsPerSecond,
    const std::vector<Clip>&, std::span<const double> targets);

// The snap feedback: a tick for a target other than the last one, and the target kept either way (none
// clears it). Returns the new last target.
std::optional<double> updateSnapHaptic(std::optional<double> lastSnappedTarget, std::optional<double> target, const std::function<void()>& tick);

}

}
