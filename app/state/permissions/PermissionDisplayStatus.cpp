#include "app/state/permissions/DevicePermissionStatus.h"
#include "app/state/permissions/PermissionDisplayStatus.h"
#include "app/state/permissions/ScreenRecordingPermissionStatus.h"

namespace kestrovane {

PermissionDisplayStatus displayStatus(DeviceAccess access)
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
        return { PermissionDisplayStatus::allowed, ScreenRecorderControl::PermissionStatus::granted };
    return { PermissionDisplayStatus::needsAccess, ScreenRecorderControl::PermissionStatus::notDetermined };
}

ScreenRecordingPermissionStatus ScreenRecordingPermissionStatus::atRefresh(bool preflight, ScreenRecorderControl::PermissionStatus recorder)
{
    if (preflight)
        return { PermissionDisplayStatus::allowed, ScreenRecorderControl::PermissionStatus::granted };
    switch (recorder) {
    case ScreenRecorderControl::PermissionStatus::denied:
        return { PermissionDisplayStatus::notAllowed, ScreenRecorderControl::PermissionStatus::denied };
    case ScreenRecorderControl::PermissionStatus::granted:
        return { PermissionDisplayStatus::allowed, ScreenRecorderControl::PermissionStatus::granted };
    case ScreenRecorderControl::PermissionStatus::notDetermined:
        break;
    }
    return { PermissionDisplayStatus::needsAccess, ScreenRecorderControl::PermissionStatus::notDetermined };
}

}
