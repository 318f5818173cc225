#include "app/automation/AppStateAutomation.h"

#include "app/state/recorders/ScreenRecorderControl.h"
#include "app/storage/bundle/BundleInfoDictionary.h"

namespace kestrovane {

namespace {

using Details = AutomationStatusDetails;

// Nothing on X11 refuses the screen outright: the recorder's own denial stands, but a display that
// cannot be read now is reported as not known rather than as refused.
Details::PermissionState screenRecordingState(const ScreenRecorderControl& recorder)
{
    switch (recorder.permissionStatus()) {
    case ScreenRecorderControl::PermissionStatus::granted:
        return Details::PermissionState::granted;
    case ScreenRecorderControl::PermissionStatus::denied:
        return Details::PermissionState::denied;
    case ScreenRecorderControl::PermissionStatus::notDetermined:
        break;
    }
    return recorder.canCaptureScreen() ? Details::PermissionState::granted : Details::PermissionState::unknown;
}

Details::MicrophonePermissionState microphoneState(DeviceAccess access)
{
    switch (access) {
    case DeviceAccess::granted:
        return Details::MicrophonePermissionState::granted;
    case DeviceAccess::denied:
        return Details::MicrophonePermissionState::denied;
    case DeviceAccess::unavailable:
        break;
    }
    return Details::MicrophonePermissionState::unknown;
}

}

std::string AppStateAutomation::automationAppVersion()
{
    return automationAppVersion(BundleInfoDictionary::main());
}

std::string AppStateAutomation::automationAppVersion(const BundleInfoDictionary& bundle)
{
    // Agents are promised a version text that is never empty.
    auto version = bundle.string(BundleInfoDictionary::shortVersionStringKey);
    return version && !version->empty() ? *version : "unknown";
}

AutomationStatusDetails AppStateAutomation::automationStatusDetails()
{
    AutomationStatusDetails details { .version = automationAppVersion(), .permissions = {} };
    if (const auto& recorder = screenRecorder()) {
        details.permissions.screenRecording = screenRecordingState(*recorder);
        details.permissions.accessibility = recorder->inputSourcesAvailable();
        details.permissions.microphone = microphoneState(recorder->microphoneAccess());
    }
    return details;
}

}
