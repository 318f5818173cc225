#pragma once

#include "app/state/permissions/PermissionDisplayStatus.h"

namespace kestrovane {

// The input-access permission (following the user's pointer and keys) as a permission row shows it.
struct AccessibilityPermissionStatus {
    PermissionDisplayStatus displayStatus = PermissionDisplayStatus::notAllowed;
    bool operator==(const AccessibilityPermissionStatus&) const = default;

    // Never "Needs access": nothing asks the user for it.
    static AccessibilityPermissionStatus from(bool trusted)
    {
        return { trusted ? PermissionDisplayStatus::allowed : PermissionDisplayStatus::notAllowed };
    }
};

}
