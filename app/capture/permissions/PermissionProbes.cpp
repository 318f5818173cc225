#include "app/capture/permissions/PermissionProbes.h"

#include "app/capture/permissions/CapturePermissionService.h"
#include "platform/capture/VideoCaptureDeviceList.h"
#include "platform/input/InputEventSource.h"

namespace kestrovane {

namespace {

class SystemPermissionProbes final : public PermissionProbes {
public:
    bool screenCapturePreflight() const override
    {
        return CapturePermissionService::probeScreenCapturePermission().kind == ScreenCapturePermissionProbeResult::Kind::granted;
    }

    DeviceAccess microphoneAccess() const override { return probeAudioInputAccess(); }

    DeviceAccess cameraAccess() const override
    {
        const auto nodes = VideoCaptureDeviceList::readNodes();
        if (nodes.empty())
            return DeviceAccess::unavailable;
        return VideoCaptureDeviceList::everyNodeRefusesAccess(nodes) ? DeviceAccess::denied : DeviceAccess::granted;
    }

    bool inputEventsAvailable() const override { return InputEventSource::isAvailable(); }
};

}

std::shared_ptr<const PermissionProbes> PermissionProbes::system()
{
    static const auto probes = std::make_shared<const SystemPermissionProbes>();
    return probes;
}

}
