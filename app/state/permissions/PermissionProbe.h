#pragma once

#include "app/state/permissions/PermissionDisplayStatus.h"
#include "platform/audio/DeviceAccess.h"

#include <functional>

namespace kestrovane {

// The questions the capture permission gate and the settings ask of the system; none asks the user.
// The shell binds them: the screen-capture preflight, whether the input layer the cursor and keystroke
// trackers read is there, and what the sound server and the camera nodes allow. An unset question
// answers no (unavailable for the devices). Each may wait a moment on a display or a sound server.
struct PermissionProbe {
    // Whether the screen may be captured now without a prompt.
    std::function<bool()> screenCapturePreflight;
    // Whether this process may follow the user's input.
    std::function<bool()> isAccessibilityTrusted;
    // Whether the desktop keeps the user's clicks and keystrokes from every application (a Wayland
    // desktop): there is nothing to grant, and input access reads as unavailable.
    std::function<bool()> inputWithheldByDesktop;

    // Granted, denied, or unavailable when no sound server answers.
    std::function<DeviceAccess()> microphoneAccess;
    // Granted when a camera node opens, denied when every one refuses, unavailable without a camera.
    std::function<DeviceAccess()> cameraAccess;

    bool canCaptureScreen() const { return screenCapturePreflight && screenCapturePreflight(); }
    bool withholdsInput() const { return inputWithheldByDesktop && inputWithheldByDesktop(); }
    PermissionDisplayStatus accessibilityStatus() const
    {
        if (withholdsInput())
            return PermissionDisplayStatus::unavailable;
        return isAccessibilityTrusted && isAccessibilityTrusted() ? PermissionDisplayStatus::allowed : PermissionDisplayStatus::notAllowed;
    }
    DeviceAccess microphone() const { return microphoneAccess ? microphoneAccess() : DeviceAccess::unavailable; }
    DeviceAccess camera() const { return cameraAccess ? cameraAccess() : DeviceAccess::unavailable; }
};

}
