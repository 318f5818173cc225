#include "app/state/gates/RecordingLifecycleGates.h"

#include "app/state/recorders/RecorderLifecycleReading.h"

namespace kestrovane {

namespace {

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

RecordingLifecycleGates::RecordingLifecycleGates(Signal<>& objectWillChange, Host& host)
    : pendingRecordingStartSource(objectWillChange)
    , isTemporaryRecordingCleanupInProgress(objectWillChange, false)
    , m_host(host)
{
}

bool RecordingLifecycleGates::isRecordingLifecycleOccupied() const
{
    return pendingRecordingStartSource.get() || RecorderReading { m_host.screenRecorder() }.isOccupied(screenCountsPauseFinalizing)
        || RecorderReading { m_host.deviceRecorder() }.isOccupied(deviceCountsPauseFinalizing);
}

void RecordingLifecycleGates::takeRecordingStartSlot(RecordingStartSource source)
{
    m_host.recordingStartSlotWillBeTaken();
    pendingRecordingStartSource.set(source);
}

bool RecordingLifecycleGates::acquireRecordingStartGate(RecordingStartSource source, const std::optional<Uuid>& permittingPreviewTransitionID,
    RecordingStartScreenshotPolicy screenshotPolicy, bool presentsSharedRecoveryFailure)
{
    m_host.retryUnacknowledgedRecordingHandoff();
    if (!m_host.isSharedRecoveryReady(presentsSharedRecoveryFailure))
        return false;
    if (isTemporaryRecordingCleanupInProgress.get() || pendingRecordingStartSource.get())
        return false;
    if (RecorderReading { m_host.screenRecorder() }.blocksNewRecording(screenCountsPauseFinalizing))
        return false;
    if (RecorderReading { m_host.deviceRecorder() }.blocksNewRecording(deviceCountsPauseFinalizing))
        return false;
    if (source == RecordingStartSource::device && isDeviceCaptureBusy())
        return false;

    switch (screenshotPolicy) {
    case RecordingStartScreenshotPolicy::yieldToScreenshotInteraction:
        if (m_host.hasActiveScreenshotInteractionBlockingRecordingTile())
            return false;
        [[fallthrough]];
    case RecordingStartScreenshotPolicy::cancelDelayedScreenshot:
        // Stays cancelled even if the preview transition below refuses the start: the recording was
        // asked for, and the screenshot has lost the screen either way.
        m_host.cancelDelayedScreenshot();
        break;
    case RecordingStartScreenshotPolicy::refuseWhileScreenshotSurfaceBusy:
        if (m_host.hasScreenshotSurfaceBlockingExclusiveOwnership())
            return false;
        break;
    }

    const auto pendingTransition = m_host.pendingScreenshotPreviewTransitionID();
    if (pendingTransition && permittingPreviewTransitionID != pendingTransition)
        return false;
    takeRecordingStartSlot(source);
    return true;
}

void RecordingLifecycleGates::releaseRecordingStartGate(RecordingStartSource source)
{
    if (pendingRecordingStartSource.get() == source)
        pendingRecordingStartSource.set(std::nullopt);
}

bool RecordingLifecycleGates::acquireRecordingRestartGate(RecordingStartSource source)
{
    m_host.retryUnacknowledgedRecordingHandoff();
    if (!m_host.isSharedRecoveryReady(true))
        return false;
    if (isTemporaryRecordingCleanupInProgress.get() || pendingRecordingStartSource.get())
        return false;
    const RecorderReading screen { m_host.screenRecorder() };
    const RecorderReading device { m_host.deviceRecorder() };
    const bool admitted = source == RecordingStartSource::device
        ? device.canRetake() && screen.leavesRoomForRetake(screenCountsPauseFinalizing)
        : screen.canRetake() && device.leavesRoomForRetake(deviceCountsPauseFinalizing);
    if (!admitted)
        return false;
    takeRecordingStartSlot(source);
    return true;
}

bool RecordingLifecycleGates::acquireTemporaryRecordingCleanupGate()
{
    if (!m_host.isSharedRecoveryReady(true))
        return false;
    if (isTemporaryRecordingCleanupInProgress.get() || pendingRecordingStartSource.get())
        return false;
    if (RecorderReading { m_host.screenRecorder() }.blocksNewRecording(screenCountsPauseFinalizing)
        || RecorderReading { m_host.deviceRecorder() }.blocksNewRecording(deviceCountsPauseFinalizing))
        return false;
    isTemporaryRecordingCleanupInProgress.set(true);
    return true;
}

bool RecordingLifecycleGates::isDeviceCaptureBusy() const
{
    const RecorderReading device { m_host.deviceRecorder() };
    return m_host.isDeviceCaptureInFlight() || pendingRecordingStartSource.get() == RecordingStartSource::device || device.isRecording()
        || device.isPreparingRecording() || device.isLifecycleBusy(deviceCountsPauseFinalizing);
}

}
