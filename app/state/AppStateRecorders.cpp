#include "app/state/AppState.h"

#include "app/model/recording/RecordingTimelineCut.h"
#include "app/state/ScreenRecorderControl.h"
#include "app/state/KestrovaneWindowID.h"
#include "platform/log/Log.h"
#include "platform/text/Localizer.h"

#include <algorithm>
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
                state->handleRecordingCompletion(outcome);
        };
        callbacks.onCriticalDiskSpaceAutoStop = withState([](AppState& state) { state.autoStopRecordingForCriticalDiskSpace(); });
        callbacks.onWriterFailureAutoStop = withState([](AppState& state) { state.autoStopRecordingForWriterFailure(); });
        callbacks.onAutoStopWillNotify = withState([](AppState& state) {
            if (state.automationOwnsNextRecordingCompletion)
                state.automationSuppressesNextRecordingCompletionUI = true;
        });
        callbacks.onRecordedTimelineCut = applyCut;
        m_screenRecorder->setCallbacks(std::move(callbacks));
    }

    if (m_deviceCaptureRecorder) {
        DeviceRecorderControl::Callbacks callbacks;
        callbacks.onRecordingCompletion = [weakState](const RecordingCompletionOutcome& outcome) {
            if (auto state = weakState.lock())
                state->handleDeviceRecordingCompletion(outcome);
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

void AppState::handleRecordingCompletion(const RecordingCompletionOutcome& outcome)
{
    if (hooks().handleRecordingCompletion)
        hooks().handleRecordingCompletion(outcome);
}

void AppState::handleDeviceRecordingCompletion(const RecordingCompletionOutcome& outcome)
{
    if (hooks().handleDeviceRecordingCompletion)
        hooks().handleDeviceRecordingCompletion(outcome);
}

void AppState::autoStopRecordingForCriticalDiskSpace()
{
    if (hooks().autoStopRecordingForCriticalDiskSpace)
        hooks().autoStopRecordingForCriticalDiskSpace();
}

void AppState::autoStopRecordingForWriterFailure()
{
    if (hooks().autoStopRecordingForWriterFailure)
        hooks().autoStopRecordingForWriterFailure();
}

void AppState::presentRecordingCompletionNoticeIfNeeded(const std::optional<std::string>& message, bool automationOwned,
    std::function<void()> afterDismissed)
{
    static const Log log("RecordingFlow");
    const bool blank = !message || std::all_of(message->begin(), message->end(), [](unsigned char c) { return std::isspace(c); });
    if (blank)
        return;
    if (automationOwned) {
        log.info("[auto] recording completion warning not shown as a modal: " + std::string(redactedLogValue), { privateField("message", *message) });
        return;
    }
    const auto host = hooks().noticeHostWindow ? hooks().noticeHostWindow() : nullptr;
    services().presentRecordingNoticeSheet(Localizer::shared().localizedString("Recording saved with a warning"), *message, host,
        [afterDismissed = std::move(afterDismissed)] {
            if (afterDismissed)
                afterDismissed();
        });
}

void AppState::presentDeviceRecordingCompletionNotice(const std::optional<std::string>& message, bool automationOwned)
{
    // The notice pending now is the one this completion reports; a later one waits for its own.
    std::optional<RecordingRescueNotice> salvaged;
    if (m_deviceCaptureRecorder)
        salvaged = m_deviceCaptureRecorder->salvagedSegmentRescueNotice();
    presentRecordingCompletionNoticeIfNeeded(message, automationOwned, [weakState = weak_from_this(), salvaged] {
        auto state = weakState.lock();
        if (state && salvaged && state->m_deviceCaptureRecorder)
            state->m_deviceCaptureRecorder->acknowledgeSalvagedSegmentRescueNotice(*salvaged);
    });
}

std::optional<Size> AppState::devicePreviewSize(double width, double height)
{
    if (!(width >= 1) || !(height >= 1))
        return std::nullopt;
    const double fitted = devicePreviewHeight * width / height;
    return Size { std::clamp(fitted, devicePreviewMinimumWidth, devicePreviewMaximumWidth), devicePreviewHeight };
}

void AppState::showDeviceRecordingPreview(const DeviceRecorderControl::PreviewReady& preview)
{
    const auto size = devicePreviewSize(preview.width, preview.height);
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
