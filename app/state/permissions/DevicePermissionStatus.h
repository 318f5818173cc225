#pragma once

#include "app/state/permissions/PermissionDisplayStatus.h"
#include "platform/audio/DeviceAccess.h"

namespace kestrovane {

// What the row shows of a capture device's access: no sound server, or no camera at all, is
// "Unavailable", never "Needs access".
PermissionDisplayStatus displayStatus(DeviceAccess);

struct MicrophonePermissionStatus {
    PermissionDisplayStatus displayStatus = PermissionDisplayStatus::unavailable;
    bool operator==(const MicrophonePermissionStatus&) const = default;
    static MicrophonePermissionStatus from(DeviceAccess access) { return { kestrovane::displayStatus(access) }; }
};

struct CameraPermissionStatus {
    PermissionDisplayStatus displayStatus = PermissionDisplayStatus::unavailable;
    bool operator==(const CameraPermissionStatus&) const = default;
    static CameraPermissionStatus from(DeviceAccess access) { return { kestrovane::displayStatus(access) }; }
};

}
