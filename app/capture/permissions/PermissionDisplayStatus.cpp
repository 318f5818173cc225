#include "app/capture/permissions/PermissionDisplayStatus.h"

namespace kestrovane {

namespace {

PermissionDisplayStatus fromAccess(DeviceAccess access)
{
    switch (access) {
    case DeviceAccess::granted:
        return PermissionDisplayStatus::allowed;
    case DeviceAccess::denied:
        return PermissionDisplayStatus::notAllowed;
    case DeviceAccess::unavailable:
        return PermissionDisplayStatus::unavailable;
    }
    return PermissionDisplayStatus::unavailable;
}

}

std::string_view permissionStatusText(PermissionDisplayStatus status)
{
    switch (status) {
    case PermissionDisplayStatus::allowed:
        return "Allowed";
    case PermissionDisplayStatus::notAllowed:
        return "Not allowed";
    case PermissionDisplayStatus::needsAccess:
        return "Needs access";
    case PermissionDisplayStatus::unavailable:
        return "Unavailable";
    }
    return "Unavailable";
}

PermissionTint tint(PermissionDisplayStatus status)
{
    switch (status) {
    case PermissionDisplayStatus::allowed:
        return PermissionTint::label;
    case PermissionDisplayStatus::notAllowed:
        return PermissionTint::red;
    case PermissionDisplayStatus::needsAccess:
        return PermissionTint::orange;
    case PermissionDisplayStatus::unavailable:
        return PermissionTint::secondaryLabel;
    }
    return PermissionTint::secondaryLabel;
}

bool offersSettings(PermissionDisplayStatus status)
{
    return status == PermissionDisplayStatus::notAllowed || status == PermissionDisplayStatus::needsAccess;
}

ScreenRecordingPermissionStatus ScreenRecordingPermissionStatus::atCreation(bool preflight)
{
    if (preflight)
        return { PermissionDisplayStatus::allowed, ScreenCapturePermissionStatus::granted };
    return { PermissionDisplayStatus::needsAccess, ScreenCapturePermissionStatus::notDetermined };
}

ScreenRecordingPermissionStatus ScreenRecordingPermissionStatus::atRefresh(bool preflight, ScreenCapturePermissionStatus recorder)
{
    if (preflight)
        return { PermissionDisplayStatus::allowed, ScreenCapturePermissionStatus::granted };
    switch (recorder) {
    case ScreenCapturePermissionStatus::denied:
        return { PermissionDisplayStatus::notAllowed, ScreenCapturePermissionStatus::denied };
    case ScreenCapturePermissionStatus::granted:
        return { PermissionDisplayStatus::allowed, ScreenCapturePermissionStatus::granted };
    case ScreenCapturePermissionStatus::notDetermined:
        break;
    }
    return { PermissionDisplayStatus::needsAccess, ScreenCapturePermissionStatus::notDetermined };
}

MicrophonePermissionStatus MicrophonePermissionStatus::from(DeviceAccess access)
{
    return { fromAccess(access) };
}

CameraPermissionStatus CameraPermissionStatus::from(DeviceAccess access)
{
    return { fromAccess(access) };
}

AccessibilityPermissionStatus AccessibilityPermissionStatus::from(bool inputEventsAvailable)
{
    return { inputEventsAvailable ? PermissionDisplayStatus::allowed : PermissionDisplayStatus::notAllowed };
}

}
