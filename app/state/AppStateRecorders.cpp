#include "app/state/AppState.h"

#include "app/model/recording/RecordingTimelineCut.h"
#include "app/state/flows/recording/RecordingCompletionFlow.h"
#include "app/state/placement/DeviceRecordingPreviewSize.h"
#include "app/state/recorders/ScreenRecorderControl.h"
#include "app/state/windows/KestrovaneWindowID.h"
#include "platform/log/Log.h"
#include "platform/text/Localizer.h"

#include <cctype>

namespace kestrovane {

void AppState::installRecorderCallbacks()
{
    std::weak_ptr<AppState> weakState = weak_from_this();
    // Runs the work now, on the main thread, while the state exists.
    auto withState = [weakState](std::function<void(AppState&)> work) {
        return [weakState, work = std::move(work)] {
            if (auto state = weakState.lock())
                work(*state);
        };
    };
    auto applyCut = [weakState](const RecordingTimelineCut& cut) {
        if (auto state = weakState.lock())
            state->applyTimelineCut(cut);
    };

    if (m_screenRecorder) {
        ScreenRecorderControl::Callbacks callbacks;
        callbacks.onRecordingCompletion = [weakState](const RecordingCompletionOutcome& outcome) {
            if (auto state = weakState.lock())
                state->recordingCompletion().handleRecordingCompletion(outcome);
        };
        callbacks.onCriticalDiskSpaceAutoStop = withState([](AppState& state) { state.autoStopRecordingForCriticalDiskSpace(); });
        callbacks.onWriterFailureAutoStop = withState([](AppState& state) { state.autoStopRecordingForWriterFailure(); });
        callbacks.onAutoStopWillNotify = withState([](AppState& state) {
            auto& completion = state.recordingCompletion();
            if (completion.automationClaim().owned)
                completion.setAutomationClaim({ .owned = true, .quiet = true });
        });
        callbacks.onRecordedTimelineCut = applyCut;
        m_screenRecorder->setCallbacks(std::move(callbacks));
    }

    if (m_deviceCaptureRecorder) {
        DeviceRecorderControl::Callbacks callbacks;
        callbacks.onRecordingCompletion = [weakState](const RecordingCompletionOutcome& outcome) {
            if (auto state = weakState.lock())
                state->recordingCompletion().handleDeviceRecordingCompletion(outcome);
        };
        callbacks.onCriticalDiskSpaceAutoStop = withState([](AppState& state) { state.m_deviceCaptureRecorder->autoStopForCriticalDiskSpace(); });
        callbacks.onWriterFailureAutoStop = withState([](AppState& state) { state.m_deviceCaptureRecorder->autoStopForWriterFailure(); });
        callbacks.onDevicePreviewReady = [weakState](const DeviceRecorderControl::PreviewReady& preview) {
            if (auto state = weakState.lock())
                state->showDeviceRecordingPreview(preview);
        };
        callbacks.onDevicePreviewEnded = withState([](AppState& state) { state.hideDeviceRecordingPreview(); });
        callbacks.onRecordedTimelineCut = applyCut;
        m_deviceCaptureRecorder->setCallbacks(std::move(callbacks));
    }
}

void AppState::applyTimelineCut(const RecordingTimelineCut& cut)
{
    automationSessionContext.recordingMarkers.applyTimelineCut(cut);
    automationSessionContext.recordingKeptDuration = cut.keptDuration;
}

void AppState::showDeviceRecordingPreview(const DeviceRecorderControl::PreviewReady& preview)
{
    const auto size = DeviceRecordingPreviewSize::fitting(preview.width, preview.height);
    if (!size)
        return;
    auto& toolbar = toolbarPresentationState;
    const auto anchor = registeredWindow(toolbar.recordingOverlayWindow.lock(), KestrovaneWindowID::recordingOverlay);
    // Without an anchor the preview goes to the overlay's display, else to the main screen.
    std::optional<std::uint32_t> display;
    if (!anchor && toolbar.recordingOverlayPlacement)
        display = toolbar.recordingOverlayPlacement->targetDisplayID;
    if (!toolbar.deviceRecordingPreviewWindowController && hooks().makeDeviceRecordingPreviewWindowController)
        toolbar.deviceRecordingPreviewWindowController = hooks().makeDeviceRecordingPreviewWindowController();
    auto& controller = toolbar.deviceRecordingPreviewWindowController;
    if (controller && controller->hasWindow()) {
        const Point origin = controller->origin(*size, anchor, display);
        controller->show({ preview.layer, preview.deviceName, 14 }, Rect { origin.x, origin.y, size->width, size->height });
    }
    if (toolbar.recordingOverlayWindowController)
        toolbar.recordingOverlayWindowController->setWindowLevel(RecordingOverlayWindowControlling::aboveDevicePreviewLevel);
}

void AppState::hideDeviceRecordingPreview()
{
    auto& toolbar = toolbarPresentationState;
    if (auto& controller = toolbar.deviceRecordingPreviewWindowController; controller && controller->hasWindow()) {
        if (controller->isWindowVisible())
            controller->orderOut();
        controller->removeContent();
    }
    if (toolbar.recordingOverlayWindowController)
        toolbar.recordingOverlayWindowController->setWindowLevel(RecordingOverlayWindowControlling::floatingLevel);
}

}
