#pragma once

#include "app/state/permissions/PermissionDisplayStatus.h"

#include <functional>

namespace kestrovane {

// The two questions the capture permission gate asks of the system; neither asks the user. The shell
// binds them: the screen-capture preflight, and whether the input layer the cursor and keystroke
// trackers read is there. An unset question answers no.
struct PermissionProbe {
    // Whether the screen may be captured now without a prompt.
    std::function<bool()> screenCapturePreflight;
    // Whether this process may follow the user's input.
    std::function<bool()> isAccessibilityTrusted;

    bool canCaptureScreen() const { return screenCapturePreflight && screenCapturePreflight(); }
    PermissionDisplayStatus accessibilityStatus() const
    {
        return isAccessibilityTrusted && isAccessibilityTrusted() ? PermissionDisplayStatus::allowed : PermissionDisplayStatus::notAllowed;
    }
};

}
