#pragma once

#include <optional>

namespace kestrovane {

// A recorder's lifecycle as the application state reads it: the phase, and the operation that holds
// the current segment.
struct RecorderLifecycle {
    enum class Phase { idle, preparing, live, stopping, finalizing };
    enum class SegmentLease { pausing, pauseFinalizing, resuming, reconnecting };

    Phase phase = Phase::idle;
    // Held while live; while stopping, the lease the stop waits for.
    std::optional<SegmentLease> lease;

    // A stop or its finalization is under way; counting the pause finalization too, also while a
    // pause finishes the current segment.
    bool isBusy(bool countsPauseFinalizing) const
    {
        if (phase == Phase::stopping || phase == Phase::finalizing)
            return true;
        return countsPauseFinalizing && phase == Phase::live && lease == SegmentLease::pauseFinalizing;
    }

    bool operator==(const RecorderLifecycle&) const = default;
};

// What the recording gates read of a recorder, the screen's or a device's. Each answer follows the
// recorder's published state at the moment it is asked. Main thread only.
class RecorderLifecycleReading {
public:
    virtual ~RecorderLifecycleReading() = default;

    virtual bool isRecording() const = 0;
    virtual bool isPreparingRecording() const = 0;
    virtual bool isFinalizingStop() const = 0;
    // A finished recording was delivered and its new owner has not yet taken or rescued it.
    virtual bool hasCompletedRecordingAwaitingOwnership() const = 0;
    virtual RecorderLifecycle lifecycle() const = 0;
};

}
