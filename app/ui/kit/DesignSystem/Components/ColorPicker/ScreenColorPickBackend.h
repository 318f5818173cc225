#pragma once

#include "app/model/coding/RGBAColor.h"

#include <functional>

class QWidget;

namespace kestrovane {

// How one pick of a colour on the screen ended.
struct ScreenColorPick {
    enum class Outcome {
        picked,
        // The user cancelled: nothing else is tried.
        cancelled,
        // This way of picking cannot run here; the next one is tried.
        unavailable,
    };

    Outcome outcome = Outcome::unavailable;
    // The colour as read, not yet clamped; only when picked.
    RGBAColor color;

    bool operator==(const ScreenColorPick&) const = default;
};

// One way of letting the user pick a colour anywhere on the screen.
class ScreenColorPickBackend {
public:
    using Completion = std::function<void(ScreenColorPick)>;

    virtual ~ScreenColorPickBackend() = default;
    // Calls the completion once, unless the backend goes first; the window (none for no window) is the
    // one the pick was asked from. A backend runs one pick at a time.
    virtual void pick(QWidget* window, Completion) = 0;
};

}
