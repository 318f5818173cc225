#include "app/capture/permissions/CapturePermissionService.h"

#include "platform/capture/CaptureStreamError.h"
#include "platform/capture/X11ScreenReadability.h"

#include <string_view>

namespace kestrovane {

bool CapturePermissionService::isScreenCapturePermissionDenied(const std::exception& error)
{
    const auto* captureError = dynamic_cast<const CaptureStreamError*>(&error);
    if (!captureError)
        return false;
    const std::string_view domain = captureError->domain();
    const auto code = captureError->number();
    if (domain == screenCaptureKitDomain)
        return code == CaptureStreamError::noPermission;
    if (domain == CaptureStreamError::captureDomain)
        return code == CaptureStreamError::noPermission || code == CaptureStreamError::userDeclined;
    return false;
}

bool CapturePermissionService::isScreenCapturePermissionDenied(const std::exception_ptr& error)
{
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& typed) {
        return isScreenCapturePermissionDenied(typed);
    } catch (...) {
        return false;
    }
}

ScreenCapturePermissionProbeResult CapturePermissionService::probeScreenCapturePermission(const ContentRequest& request)
{
    using Kind = ScreenCapturePermissionProbeResult::Kind;
    try {
        request(false, true);
        return { Kind::granted, nullptr };
    } catch (const std::exception& error) {
        if (isScreenCapturePermissionDenied(error))
            return { Kind::denied, nullptr };
        return { Kind::failed, std::current_exception() };
    } catch (...) {
        return { Kind::failed, std::current_exception() };
    }
}

// A readability, or a question asked of one: what its verify throws decides, as a listing's would.
template<typename Readable>
static ScreenCapturePermissionProbeResult probeVerified(Readable& readable)
{
    return CapturePermissionService::probeScreenCapturePermission([&readable](bool, bool) {
        readable.verify();
        return X11ShareableContent {};
    });
}

ScreenCapturePermissionProbeResult CapturePermissionService::probeScreenReadable(X11ScreenReadability& readability)
{
    return probeVerified(readability);
}

ScreenCapturePermissionProbeResult CapturePermissionService::probeScreenReadable(X11ScreenReadability::Question& question)
{
    return probeVerified(question);
}

X11ShareableContent CapturePermissionService::fetchShareableContent(bool excludingDesktopWindows, bool onScreenWindowsOnly)
{
    return X11ShareableContent::read(excludingDesktopWindows, onScreenWindowsOnly);
}

MicrophonePermissionResult CapturePermissionService::requestMicrophoneAccessIfNeeded(bool supportsMicrophoneCapture, const AccessProbe& probe)
{
    if (!supportsMicrophoneCapture)
        return MicrophonePermissionResult::unsupported;
    switch (probe()) {
    case DeviceAccess::granted:
        return MicrophonePermissionResult::granted;
    case DeviceAccess::denied:
        return MicrophonePermissionResult::denied;
    case DeviceAccess::unavailable:
        break;
    }
    return MicrophonePermissionResult::unsupported;
}

CameraPermissionResult CapturePermissionService::requestCameraAccessIfNeeded(const AccessProbe& probe)
{
    return probe() == DeviceAccess::denied ? CameraPermissionResult::denied : CameraPermissionResult::granted;
}

}
