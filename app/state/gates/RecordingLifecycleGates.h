#pragma once

#include "platform/signal/PublishedProperty.h"
#include "platform/uuid/Uuid.h"

#include <optional>

namespace kestrovane {

class RecorderLifecycleReading;

enum class RecordingStartSource { screen, device };
// How a recording start treats the screenshot flow: the window and area starts of the toolbar cancel a
// pending delayed screenshot; its display and device starts give way to a screenshot interaction in
// progress, else cancel it too; automation's starts cancel nothing and are refused while any
// screenshot surface is busy.
enum class RecordingStartScreenshotPolicy { cancelDelayedScreenshot, yieldToScreenshotInteraction, refuseWhileScreenshotSurfaceBusy };

// The recording lifecycle's gates. A recording start holds the one start slot (pendingRecordingStartSource)
// from its acceptance until its attempt has ended; the clean-up of temporary recordings holds its own
// flag. Every test answers at the first condition that decides it. Owned by the application state,
// which publishes through its own change signal. Main thread only.
class RecordingLifecycleGates {
public:
    // What the gates read and ask of the rest of the application state.
    class Host {
    public:
        // None when the shell bound no recorder; such a recorder reads as idle.
        virtual const RecorderLifecycleReading* screenRecorder() const = 0;
        virtual const RecorderLifecycleReading* deviceRecorder() const = 0;
        // A device still or recording is on its way.
        virtual bool isDeviceCaptureInFlight() const = 0;
        // Whether the shared recovery lease admits a new operation; its text is shown when it does not
        // and the caller asks.
        virtual bool isSharedRecoveryReady(bool presentsFailure) = 0;
        virtual void retryUnacknowledgedRecordingHandoff() = 0;
        virtual bool hasActiveScreenshotInteractionBlockingRecordingTile() const = 0;
        virtual bool hasScreenshotSurfaceBlockingExclusiveOwnership() const = 0;
        // The delayed screenshot, if any, loses the screen to a recording.
        virtual void cancelDelayedScreenshot() = 0;
        virtual std::optional<Uuid> pendingScreenshotPreviewTransitionID() const = 0;
        // A recording start or restart is accepted: automation's markers of an earlier recording go.
        virtual void recordingStartSlotWillBeTaken() = 0;

    protected:
        ~Host() = default;
    };

    RecordingLifecycleGates(Signal<>& objectWillChange, Host&);
    RecordingLifecycleGates(const RecordingLifecycleGates&) = delete;
    RecordingLifecycleGates& operator=(const RecordingLifecycleGates&) = delete;

    PublishedProperty<std::optional<RecordingStartSource>> pendingRecordingStartSource;
    PublishedProperty<bool> isTemporaryRecordingCleanupInProgress;

    // A start holds the slot, or either recorder records, prepares, stops, finalizes or holds a
    // finished recording that waits for its owner.
    bool isRecordingLifecycleOccupied() const;
    // Takes the start slot for the source. A shared recovery lease that is not ready refuses it, with
    // its text shown only when asked. Every other refusal is silent, though the screenshot policy may
    // already have cancelled a delayed screenshot.
    bool acquireRecordingStartGate(RecordingStartSource, const std::optional<Uuid>& permittingPreviewTransitionID,
        RecordingStartScreenshotPolicy, bool presentsSharedRecoveryFailure);
    // Frees the slot only when the source holds it.
    void releaseRecordingStartGate(RecordingStartSource);
    // Takes the slot for a retake of the recording of that source that is running.
    bool acquireRecordingRestartGate(RecordingStartSource);
    bool acquireTemporaryRecordingCleanupGate();
    // A device capture is on its way, a device start holds the slot, or the device recorder records,
    // prepares or is busy stopping.
    bool isDeviceCaptureBusy() const;

private:
    void takeRecordingStartSlot(RecordingStartSource);

    Host& m_host;
};

}
