#pragma once

#include "app/capture/errors/RecordingTerminationReason.h"

#include <optional>
#include <string>

namespace kestrovane {

// An operation that holds the current segment. The two pause steps form one family: a pause that
// upgraded its hold to `pauseFinalizing` releases it under the name it acquired it with.
enum class SegmentLease { pausing, pauseFinalizing, resuming, reconnecting };

std::string description(SegmentLease);

// The phase machine of one recorder. Every start, pause, resume, reconnect and stop step is an event;
// an event the current phase does not allow is refused and changes nothing, which keeps overlapping
// operations apart: a stop that begins while a lease is held waits for its release before the capture
// is released. Main thread only.
struct ScreenRecordingLifecycle {
    struct Phase {
        enum class Kind { idle, preparing, live, stopping, finalizing };

        static Phase idle() { return Phase { Kind::idle }; }
        static Phase preparing() { return Phase { Kind::preparing }; }
        static Phase live(std::optional<SegmentLease> lease) { return Phase { Kind::live, lease }; }
        static Phase stopping(RecordingTerminationReason reason, std::optional<SegmentLease> awaiting)
        {
            return Phase { Kind::stopping, awaiting, std::move(reason) };
        }
        static Phase finalizing(RecordingTerminationReason reason) { return Phase { Kind::finalizing, std::nullopt, std::move(reason) }; }

        Kind kind = Kind::idle;
        // The lease held while live, or awaited while stopping.
        std::optional<SegmentLease> lease;
        // Present while stopping or finalizing.
        std::optional<RecordingTerminationReason> reason;

        bool operator==(const Phase&) const = default;
    };

    struct Event {
        enum class Kind { acquireLease, releaseLease, beginStop, beginPreparing, endPreparing, publishLive, releaseCapture, finishStop };

        static Event acquireLease(SegmentLease lease) { return Event { Kind::acquireLease, lease }; }
        static Event releaseLease(SegmentLease lease) { return Event { Kind::releaseLease, lease }; }
        static Event beginStop(RecordingTerminationReason reason) { return Event { Kind::beginStop, std::nullopt, std::move(reason) }; }
        static Event beginPreparing() { return Event { Kind::beginPreparing }; }
        static Event endPreparing() { return Event { Kind::endPreparing }; }
        static Event publishLive() { return Event { Kind::publishLive }; }
        static Event releaseCapture() { return Event { Kind::releaseCapture }; }
        static Event finishStop() { return Event { Kind::finishStop }; }

        Kind kind = Kind::beginPreparing;
        std::optional<SegmentLease> lease;
        std::optional<RecordingTerminationReason> reason;

        bool operator==(const Event&) const = default;
    };

    // The phase that follows `after` on the event, or none when the event is refused there.
    static std::optional<Phase> phase(const Phase& after, const Event& on);

    // Moves to the next phase; a refused event leaves the phase as it is and answers false.
    bool apply(const Event&);

    Phase current = Phase::idle();
};

std::string description(const RecordingTerminationReason&);
std::string description(const ScreenRecordingLifecycle::Phase&);
std::string description(const ScreenRecordingLifecycle::Event&);

}
