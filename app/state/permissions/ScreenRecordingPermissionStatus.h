#pragma once

#include "app/state/permissions/PermissionDisplayStatus.h"
#include "app/state/recorders/ScreenRecorderControl.h"

namespace kestrovane {

// The screen-recording permission as a permission row shows it, with the recorder's own status it
// was read with.
struct ScreenRecordingPermissionStatus {
    PermissionDisplayStatus displayStatus = PermissionDisplayStatus::needsAccess;
    ScreenRecorderControl::PermissionStatus recorderStatus = ScreenRecorderControl::PermissionStatus::notDetermined;
    bool operator==(const ScreenRecordingPermissionStatus&) const = default;

    // What a row says where the desktop's own dialog (a Wayland desktop's portal) refused or cancelled
    // the share, beside the button that asks again.
    static constexpr const char* refusedByTheDesktopNote = "The desktop\u2019s screen sharing was refused. Allow it to record the screen.";

    // Before the recorder is asked: a readable screen is allowed, anything else needs access.
    static ScreenRecordingPermissionStatus atCreation(bool preflight);
    // A readable screen is allowed; otherwise the recorder's own answer decides.
    static ScreenRecordingPermissionStatus atRefresh(bool preflight, ScreenRecorderControl::PermissionStatus recorder);
};

}
