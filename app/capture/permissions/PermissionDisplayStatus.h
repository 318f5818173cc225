#pragma once

#include "app/capture/permissions/ScreenCaptureAccess.h"
#include "platform/audio/DeviceAccess.h"

#include <string_view>

namespace kestrovane {

// What a permission row shows of a capability the capture needs.
enum class PermissionDisplayStatus { allowed, notAllowed, needsAccess, unavailable };

// The colour role of a status text; views resolve it for the dark appearance.
enum class PermissionTint { label, red, orange, secondaryLabel };

// "Allowed", "Not allowed", "Needs access" or "Unavailable" (keys of the string table).
std::string_view permissionStatusText(PermissionDisplayStatus);
PermissionTint tint(PermissionDisplayStatus);
// Whether the row offers to open the desktop's settings: only while access is missing.
bool offersSettings(PermissionDisplayStatus);

// The screen: what the row shows beside what the recorder knows.
struct ScreenRecordingPermissionStatus {
    PermissionDisplayStatus displayStatus = PermissionDisplayStatus::needsAccess;
    ScreenCapturePermissionStatus recorderStatus = ScreenCapturePermissionStatus::notDetermined;
    bool operator==(const ScreenRecordingPermissionStatus&) const = default;

    // Before the recorder has spoken: readable is allowed, anything else needs access.
    static ScreenRecordingPermissionStatus atCreation(bool preflight);
    // Readable is allowed; otherwise the recorder's own answer decides.
    static ScreenRecordingPermissionStatus atRefresh(bool preflight, ScreenCapturePermissionStatus recorder);
};

struct MicrophonePermissionStatus {
    PermissionDisplayStatus displayStatus = PermissionDisplayStatus::unavailable;
    bool operator==(const MicrophonePermissionStatus&) const = default;
    // No reachable sound server is unavailable for now, not a refusal.
    static MicrophonePermissionStatus from(DeviceAccess);
};

struct CameraPermissionStatus {
    PermissionDisplayStatus displayStatus = PermissionDisplayStatus::unavailable;
    bool operator==(const CameraPermissionStatus&) const = default;
    // A computer without a camera is unavailable, never "Needs access".
    static CameraPermissionStatus from(DeviceAccess);
};

struct AccessibilityPermissionStatus {
    PermissionDisplayStatus displayStatus = PermissionDisplayStatus::notAllowed;
    bool operator==(const AccessibilityPermissionStatus&) const = default;
    // Never "Needs access": nothing asks the user for it.
    static AccessibilityPermissionStatus from(bool inputEventsAvailable);
};

}
