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
