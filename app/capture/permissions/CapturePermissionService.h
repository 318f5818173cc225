#pragma once

#include "platform/audio/DeviceAccess.h"
#include "platform/capture/VideoCaptureDeviceList.h"
#include "platform/capture/X11ScreenReadability.h"
#include "platform/capture/X11ShareableContent.h"

#include <exception>
#include <functional>

namespace kestrovane {


struct ScreenCapturePermissionProbeResult {
    enum class Kind { granted, denied, failed };
    Kind kind = Kind::granted;
    // For `failed`: the error of the content request, which is no permission refusal.
    std::exception_ptr error;
};

enum class MicrophonePermissionResult { granted, denied, declined, unsupported };
enum class CameraPermissionResult { granted, denied, declined };

// The permission checks the capture paths make before a recording. On X11 nothing asks the user: the
// screen is readable whenever the display is reachable, and the microphone and camera are what the
// sound server and the device nodes allow, so `declined` never occurs here.
struct CapturePermissionService {
    using ContentRequest = std::function<X11ShareableContent(bool excludingDesktopWindows, bool onScreenWindowsOnly)>;
    using AccessProbe = std::function<DeviceAccess()>;

    // The other capture framework's domain whose code −3852 is a refusal too.
    static constexpr const char* screenCaptureKitDomain = "com.apple.screencapturekit";

    // True for a capture-layer error with code −3852 or −3801, or the other domain's −3852.
    static bool isScreenCapturePermissionDenied(const std::exception&);
    // The same for a caught error; false for none or one that is not a std::exception.
    static bool isScreenCapturePermissionDenied(const std::exception_ptr&);

    // Never throws: a refusal is `denied`, any other error `failed` with it.
    static ScreenCapturePermissionProbeResult probeScreenCapturePermission(const ContentRequest& request = fetchShareableContent);
    // The same answer with only the reads that decide it, for those that ask often: no monitor or window
    // is listed, and the readability's connection is kept between calls.
    static ScreenCapturePermissionProbeResult probeScreenReadable(X11ScreenReadability&);
    // The same for the pixel asked for already, whose reply it reads.
    static ScreenCapturePermissionProbeResult probeScreenReadable(X11ScreenReadability::Question&);
    // Throws the capture layer's error unchanged.
    static X11ShareableContent fetchShareableContent(bool excludingDesktopWindows, bool onScreenWindowsOnly);

    // `unsupported` without asking anything when the system cannot capture the microphone, and when no
    // sound server or source can be reached.
    static MicrophonePermissionResult requestMicrophoneAccessIfNeeded(bool supportsMicrophoneCapture,
        const AccessProbe& probe = probeAudioInputAccess);
    // The cameras are the capture nodes of the device list, asked afresh.
    static CameraPermissionResult requestCameraAccessIfNeeded(const AccessProbe& probe = [] {
        return VideoCaptureDeviceList::everyNodeRefusesAccess(VideoCaptureDeviceList::readNodes()) ? DeviceAccess::denied : DeviceAccess::granted;
    });
};

}
