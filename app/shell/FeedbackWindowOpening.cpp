#include "app/shell/FeedbackWindowOpening.h"

#include "app/capture/ScreenRecorder.h"
#include "app/diagnostics/feedback/FeedbackWindowController.h"
#include "app/shell/AppEnvironment.h"
#include "app/shell/recording/PermissionProbeBinding.h"
#include "app/shell/recording/ScreenRecorderControlBinding.h"
#include "app/state/AppState.h"

namespace kestrovane {

namespace {

FeedbackDiagnostics::ScreenRecording screenRecording(ScreenCapturePermissionStatus status)
{
    switch (status) {
    case ScreenCapturePermissionStatus::notDetermined:
        return FeedbackDiagnostics::ScreenRecording::notDetermined;
    case ScreenCapturePermissionStatus::granted:
        return FeedbackDiagnostics::ScreenRecording::granted;
    case ScreenCapturePermissionStatus::denied:
        return FeedbackDiagnostics::ScreenRecording::denied;
    }
    return FeedbackDiagnostics::ScreenRecording::notDetermined;
}

}

void showFeedbackWindow()
{
    const PermissionProbe probe = applicationPermissionProbe();
    FeedbackDiagnostics::Sources sources { .screenRecording = {}, .microphone = [probe] { return probe.microphone(); },
        .isAccessibilityTrusted = [probe] { return probe.accessibilityStatus() == PermissionDisplayStatus::allowed; } };
    if (const auto* environment = AppEnvironment::sharedIfMade(); environment && environment->appState()) {
        if (const auto binding = std::dynamic_pointer_cast<ScreenRecorderControlBinding>(environment->appState()->screenRecorder()); binding && binding->recorder())
            sources.screenRecording = [recorder = binding->recorder()] { return screenRecording(recorder->permissionStatus.get()); };
    }
    FeedbackWindowController::shared().show(sources);
}

}
