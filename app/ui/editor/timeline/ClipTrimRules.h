#pragma once

#include "app/model/timeline/Clip.h"

#include <optional>
#include <span>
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

struct DragInput {
    // The edge's source time when the drag began.
    double base = 0;
    double translationX = 0;
    double pixelsPerSecond = 0;
    // The effective speed of the clip, source seconds per display second.
    double speed = 1;
    std::span<const double> snapTargets;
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
