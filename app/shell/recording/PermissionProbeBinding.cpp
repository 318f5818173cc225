#include "app/shell/recording/PermissionProbeBinding.h"

#include "app/shell/recording/ScreenCapturePreflight.h"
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
        .microphoneAccess = probeAudioInputAccess,
        .cameraAccess = cameraAccess,
    };
}

}
