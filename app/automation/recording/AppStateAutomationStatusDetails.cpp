#include "app/automation/AppStateAutomation.h"

#include "app/state/recorders/ScreenRecorderControl.h"
#include "app/storage/bundle/BundleInfoDictionary.h"

#include <memory>
#include <utility>

namespace kestrovane {

namespace {

using Details = AutomationStatusDetails;
using PermissionStatus = ScreenRecorderControl::PermissionStatus;

// Nothing on X11 refuses the screen outright: the recorder's own denial stands, but a display that
// cannot be read now is reported as not known rather than as refused.
Details::PermissionState screenRecordingState(PermissionStatus permission, ScreenRecorderControl::StatusReadings& readings)
{
    switch (permission) {
    case PermissionStatus::granted:
        return Details::PermissionState::granted;
    case PermissionStatus::denied:
        return Details::PermissionState::denied;
    case PermissionStatus::notDetermined:
        break;
    }
    return readings.canCaptureScreen() ? Details::PermissionState::granted : Details::PermissionState::unknown;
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

// The readings asked of the recorder; none without one. The display is asked only when the recorder's
// own permission leaves the screen's state open.
struct DetailsQuestions {
    PermissionStatus permission = PermissionStatus::notDetermined;
    std::unique_ptr<ScreenRecorderControl::StatusReadings> readings;
};

DetailsQuestions askDetails(const ScreenRecorderControl* recorder)
{
    if (!recorder)
        return {};
    const auto permission = recorder->permissionStatus();
    return { permission, recorder->askStatusReadings(permission == PermissionStatus::notDetermined) };
}

Details answered(const DetailsQuestions& questions)
{
    Details details { .version = AppStateAutomation::automationAppVersion(), .permissions = {} };
    if (const auto& readings = questions.readings) {
        details.permissions.screenRecording = screenRecordingState(questions.permission, *readings);
        details.permissions.accessibility = readings->inputSourcesAvailable();
        details.permissions.microphone = microphoneState(readings->microphoneAccess());
    }
    return details;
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
    return answered(askDetails(screenRecorder().get()));
}

AppStateAutomation::StatusWithDetails AppStateAutomation::automationStatusWithDetails()
{
    const auto questions = askDetails(screenRecorder().get());
    auto status = automationRecordingStatus();
    return { std::move(status), answered(questions) };
}

}
