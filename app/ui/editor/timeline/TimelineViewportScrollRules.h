#pragma once

#include <optional>

class QWheelEvent;

namespace kestrovane {

// What the timeline makes of a scroll: a Ctrl-scroll zoom, or a horizontal pan. Deltas keep Qt's signs
// (positive y: the wheel turned away from the user; positive x: tilted or swiped to the left).
namespace TimelineViewportScrollRules {

// Smaller deltas count as none.
inline constexpr double deadZone = 0.0001;

struct Scroll {
    double deltaX = 0;
    double deltaY = 0;
    // Pixels from a touchpad, else wheel notches.
    bool isPrecise = false;
    // Ctrl, Super, Alt and Shift: the command, control, option and shift keys of the timeline's keys.
    bool command = false;
    bool control = false;
    bool option = false;
    bool shift = false;

    // Pixel deltas when the event has them, else its angle in notches of 120; a delta that is no
    // number counts as none.
    static Scroll from(const QWheelEvent&);
};

// With exactly Ctrl among Ctrl, Super and Alt: −deltaY × 0.0035 (precise) or × 0.075 (notches), held
// within ±0.18; turning the wheel toward the user zooms in. None without a vertical delta.
std::optional<double> commandScrollMagnificationDelta(const Scroll&);

// The points to add to the content offset, moving the timeline as a scroll area moves for the same
// event: × 1 (precise) or × 12 (notches); Shift turns a mostly vertical scroll into a pan; a mostly
// vertical scroll without it gives none.
std::optional<double> horizontalPanDelta(const Scroll&);

}

}
