#pragma once

#include "app/model/timeline/Clip.h"
#include "app/ui/kit/Utilities/SnapTargets.h"

#include <memory>

#include <optional>
#include <string>

// The arithmetic of trimming a clip bar's edge: where a dragged edge may go, where it lands with
// snapping, and the texts the bar shows about it. Source times in seconds.
namespace kestrovane::ClipTrimRules {

enum class TrimEdge { start, end };

// A trimmed clip keeps at least this much source where its media allows.
inline constexpr double minimumSource = 1;
// Hidden media shorter than this gets no restore hint, in display seconds.
inline constexpr double restoreHintMinimum = 0.5;

struct Bounds {
    double lower = 0;
    double upper = 0;
    bool operator==(const Bounds&) const = default;
};
Bounds bounds(const Clip&, TrimEdge);

// The targets a trimmed clip's handles snap to: the timeline's, shared by every clip of one layout, less
// the clip's own ends. Equal while it is the same shared set and the same skip.
struct ClipSnapTargets {
    std::shared_ptr<const SnapTargets> timeline;
    SnapTargets::Skip own;
    SnapEngine::Result snap(double time, double threshold) const;
    bool operator==(const ClipSnapTargets&) const = default;
};

struct DragInput {
    // The edge's source time when the drag began.
    double base = 0;
    double translationX = 0;
    double pixelsPerSecond = 0;
    // The effective speed of the clip, source seconds per display second.
    double speed = 1;
    ClipSnapTargets snapTargets;
    double snapThreshold = 0;
};
struct DragStep {
    double value = 0;
    // The target the edge sits on, when the snapped time survived the clamp.
    std::optional<double> snapTarget;
    bool operator==(const DragStep&) const = default;
};
// Whether a drag at this scale can move an edge at all.
bool canTrim(double pixelsPerSecond);
DragStep drag(const Clip&, TrimEdge, const DragInput&);

// Whole seconds, halves away from zero, then "s" (3s).
std::string trimHintLabel(double seconds);
// "Duration 00:07", with ", Selected" for the selected clip.
std::string clipAccessibilityValue(double displayDuration, bool isSelected);

}
