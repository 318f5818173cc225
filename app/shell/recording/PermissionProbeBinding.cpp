#include "app/shell/recording/PermissionProbeBinding.h"

#include "app/capture/permissions/ScreenCastPreferences.h"
#include "app/shell/recording/ScreenCapturePreflight.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/audio/DeviceAccess.h"
#include "platform/capture/VideoCaptureDeviceList.h"
#include "platform/input/InputEventSource.h"

namespace kestrovane {

namespace {

DeviceAccess cameraAccess()
{
    const auto nodes = VideoCaptureDeviceList::readNodes();
    if (nodes.empty())
        return DeviceAccess::unavailable;
    return VideoCaptureDeviceList::everyNodeRefusesAccess(nodes) ? DeviceAccess::denied : DeviceAccess::granted;
}

}

PermissionProbe applicationPermissionProbe()
{
    return {
        .screenCapturePreflight = screenCaptureAllowedWithoutPrompt,
        .isAccessibilityTrusted = [] { return InputEventSource::isAvailable(); },
        // XWayland hands us the input of its own windows only: the recorder reads none on the portal.
        .inputWithheldByDesktop = [] { return ScreenCastPreferences::backend(UserDefaults::standard().get()) == CaptureBackend::portal; },
        .microphoneAccess = probeAudioInputAccess,
        .cameraAccess = cameraAccess,
    };
}

}
