#include "app/state/AppState.h"

#include "app/state/errors/AppErrorQueue.h"
#include "app/state/recorders/ScreenRecorderControl.h"
#include "app/state/windows/AppWindow.h"
#include "app/state/windows/KestrovaneWindowID.h"
#include "app/state/windows/WindowSystem.h"
#include "app/storage/durable/SharedRecoveryProcessLease.h"
#include "platform/error/ErrorDescription.h"

namespace kestrovane {

namespace {

template<typename Answer, typename Hook>
Answer askOr(const Hook& hook, Answer whenUnset)
{
    return hook ? hook() : whenUnset;
}

// A recorder the shell did not bind reads as idle.
struct RecorderReading {
    const RecorderLifecycleReading* recorder;

    bool isRecording() const { return recorder && recorder->isRecording(); }
    bool isPreparingRecording() const { return recorder && recorder->isPreparingRecording(); }
    bool isFinalizingStop() const { return recorder && recorder->isFinalizingStop(); }
    bool hasCompletedRecordingAwaitingOwnership() const { return recorder && recorder->hasCompletedRecordingAwaitingOwnership(); }
    RecorderLifecycle lifecycle() const { return recorder ? recorder->lifecycle() : RecorderLifecycle {}; }

    // Stopping or finalizing. The screen recorder's pause that is being finalized keeps its current
    // segment too; a device recorder's lease is not looked at.
    bool isLifecycleBusy(bool countsPauseFinalizing) const { return lifecycle().isBusy(countsPauseFinalizing); }

    // Recording, preparing, busy, or holding a finished recording that waits for its owner; whether a
    // stop is being finalized is not asked.
    bool blocksNewRecording(bool countsPauseFinalizing) const
    {
        return isRecording() || isPreparingRecording() || isLifecycleBusy(countsPauseFinalizing) || hasCompletedRecordingAwaitingOwnership();
    }

    bool isOccupied(bool countsPauseFinalizing) const
    {
        return isRecording() || isPreparingRecording() || isLifecycleBusy(countsPauseFinalizing) || isFinalizingStop()
            || hasCompletedRecordingAwaitingOwnership();
    }

    // The recorder of a retake: recording, and its stop not being finalized.
    bool canRetake() const { return isRecording() && !isFinalizingStop(); }
    // The other recorder during a retake: neither recording, preparing nor busy.
    bool leavesRoomForRetake(bool countsPauseFinalizing) const
    {
        return !isRecording() && !isPreparingRecording() && !isLifecycleBusy(countsPauseFinalizing);
    }
};

constexpr bool screenCountsPauseFinalizing = true;
constexpr bool deviceCountsPauseFinalizing = false;

}

bool AppState::isRecordingLifecycleOccupied() const
{
    return pendingRecordingStartSource.get() || RecorderReading { m_screenRecorder.get() }.isOccupied(screenCountsPauseFinalizing)
        || RecorderReading { m_deviceCaptureRecorder.get() }.isOccupied(deviceCountsPauseFinalizing);
}

bool AppState::isSharedRecoveryReady(bool presentsFailure)
{
    try {
        m_environment.lease.requireReadyForNewOperation();
        return true;
    } catch (const std::exception& error) {
        if (presentsFailure)
            errors().showError(errorDescription(error));
        return false;
    }
}

void AppState::takeRecordingStartSlot(RecordingStartSource source)
{
    automationSessionContext.recordingMarkers = {};
    automationSessionContext.recordingKeptDuration.reset();
    pendingRecordingStartSource.set(source);
}

bool AppState::acquireRecordingStartGate(RecordingStartSource source, const std::optional<Uuid>& permittingPreviewTransitionID,
    RecordingStartScreenshotPolicy screenshotPolicy, bool presentsSharedRecoveryFailure)
{
    retryUnacknowledgedRecordingHandoff();
    if (!isSharedRecoveryReady(presentsSharedRecoveryFailure))
        return false;
    if (isTemporaryRecordingCleanupInProgress.get() || pendingRecordingStartSource.get())
        return false;
    if (RecorderReading { m_screenRecorder.get() }.blocksNewRecording(screenCountsPauseFinalizing))
        return false;
    if (RecorderReading { m_deviceCaptureRecorder.get() }.blocksNewRecording(deviceCountsPauseFinalizing))
        return false;
    if (source == RecordingStartSource::device && isDeviceCaptureBusy())
        return false;

    switch (screenshotPolicy) {
    case RecordingStartScreenshotPolicy::yieldToScreenshotInteraction:
        if (hasActiveScreenshotInteractionBlockingRecordingTile())
            return false;
        [[fallthrough]];
    case RecordingStartScreenshotPolicy::cancelDelayedScreenshot:
        // Stays cancelled even if the preview transition below refuses the start: the recording was
        // asked for, and the screenshot has lost the screen either way.
        m_screenshotCaptureSession.cancelDelayedScreenshot(DelayedScreenshotCancellationContext::ownershipTransition);
        break;
    case RecordingStartScreenshotPolicy::refuseWhileScreenshotSurfaceBusy:
        if (hasScreenshotSurfaceBlockingExclusiveOwnership())
            return false;
        break;
    }

    const auto& pendingTransition = m_screenshotCaptureSession.screenshotPreviewTransitionID;
    if (pendingTransition && permittingPreviewTransitionID != pendingTransition)
        return false;
    takeRecordingStartSlot(source);
    return true;
}

void AppState::releaseRecordingStartGate(RecordingStartSource source)
{
    if (pendingRecordingStartSource.get() == source)
        pendingRecordingStartSource.set(std::nullopt);
}

bool AppState::acquireRecordingRestartGate(RecordingStartSource source)
{
    retryUnacknowledgedRecordingHandoff();
    if (!isSharedRecoveryReady(true))
        return false;
    if (isTemporaryRecordingCleanupInProgress.get() || pendingRecordingStartSource.get())
        return false;
    const RecorderReading screen { m_screenRecorder.get() };
    const RecorderReading device { m_deviceCaptureRecorder.get() };
    const bool admitted = source == RecordingStartSource::device
        ? device.canRetake() && screen.leavesRoomForRetake(screenCountsPauseFinalizing)
        : screen.canRetake() && device.leavesRoomForRetake(deviceCountsPauseFinalizing);
    if (!admitted)
        return false;
    takeRecordingStartSlot(source);
    return true;
}

bool AppState::acquireTemporaryRecordingCleanupGate()
{
    if (!isSharedRecoveryReady(true))
        return false;
    if (isTemporaryRecordingCleanupInProgress.get() || pendingRecordingStartSource.get())
        return false;
    if (RecorderReading { m_screenRecorder.get() }.blocksNewRecording(screenCountsPauseFinalizing)
        || RecorderReading { m_deviceCaptureRecorder.get() }.blocksNewRecording(deviceCountsPauseFinalizing))
        return false;
    isTemporaryRecordingCleanupInProgress.set(true);
    return true;
}

bool AppState::canBeginHomeCaptureInteraction() const
{
    return m_currentScreen == Screen::home && !isRecordingLifecycleOccupied()
        && !(m_screenRecorder && m_screenRecorder->needsAreaSelection()) && !m_screenshotCaptureSession.screenshotPreviewTransitionID
        && !isAnySelectionSessionActive() && !isWelcomePresentationVisible();
}

bool AppState::isDeviceCaptureBusy() const
{
    const RecorderReading device { m_deviceCaptureRecorder.get() };
    return isDeviceCaptureInFlight.get() || pendingRecordingStartSource.get() == RecordingStartSource::device || device.isRecording()
        || device.isPreparingRecording() || device.isLifecycleBusy(deviceCountsPauseFinalizing);
}

bool AppState::canPresentPendingAreaSelection() const
{
    if (m_currentScreen != Screen::home)
        return false;
    if (!m_screenRecorder || !m_screenRecorder->needsAreaSelection())
        return false;
    if (isRecordingLifecycleOccupied() || askOr(m_environment.hooks.isWindowSelectionSessionActive, false) || isWelcomePresentationVisible())
        return false;
    // The selection already on screen may be presented again.
    if (askOr(m_environment.hooks.isAreaSelectionSessionActive, false))
        return true;
    return !m_screenshotCaptureSession.screenshotPreviewTransitionID;
}

bool AppState::hasActiveScreenshotInteractionBlockingRecordingTile() const
{
    const auto& session = m_screenshotCaptureSession;
    return session.hotkeyAreaScreenshotTask || session.hotkeyAreaScreenshotWindowSnapshot || session.screenshotPreviewTransitionID
        || askOr(m_environment.hooks.hasActiveScreenshotSelection, false) || isAnySelectionSessionActive()
        || (m_screenRecorder && m_screenRecorder->needsAreaSelection()) || isWelcomePresentationVisible();
}

bool AppState::hasScreenshotSurfaceBlockingExclusiveOwnership() const
{
    const auto& session = m_screenshotCaptureSession;
    return session.delayedScreenshotSessionID || session.hotkeyAreaScreenshotTask || session.hotkeyAreaScreenshotWindowSnapshot
        || session.screenshotPreviewTransitionID || askOr(m_environment.hooks.hasActiveScreenshotSelection, false) || isAnySelectionSessionActive()
        || (m_screenRecorder && m_screenRecorder->needsAreaSelection()) || isScreenshotPreviewVisible()
        || askOr(m_environment.hooks.isScreenshotPreviewSuspendedForCapture, false) || isWelcomePresentationVisible();
}

bool AppState::isCaptureOwningScreen() const
{
    return m_currentScreen == Screen::recording || isRecordingLifecycleOccupied() || hasScreenshotSurfaceBlockingExclusiveOwnership();
}

bool AppState::isAnySelectionSessionActive() const
{
    return askOr(m_environment.hooks.isAreaSelectionSessionActive, false) || askOr(m_environment.hooks.isWindowSelectionSessionActive, false);
}

bool AppState::isWelcomePresentationVisible() const
{
    if (!m_environment.windowSystem)
        return false;
    for (const auto& window : m_environment.windowSystem->windows()) {
        if (window->identifier() == KestrovaneWindowID::welcome && window->isVisible() && !window->isMiniaturized())
            return true;
    }
    return false;
}

bool AppState::isScreenshotPreviewVisible() const
{
    return askOr(m_environment.hooks.isScreenshotPreviewPanelVisible, false) && askOr(m_environment.hooks.screenshotPreviewEntryCount, std::size_t { 0 }) > 0;
}

}
