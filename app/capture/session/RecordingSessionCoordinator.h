#pragma once

#include "app/capture/session/RecordingSessionSnapshot.h"

namespace kestrovane {

// Advances a running recording's published duration by the wall-clock time between duration ticks.
struct RecordingSessionCoordinator {
    // The first tick only starts the tick clock; a clock that went back adds nothing but still becomes
    // the new reference. Only the caller decides whether the recording runs: `isPaused` is not read.
    static RecordingSessionSnapshot applyDurationTick(const RecordingSessionSnapshot& from, Iso8601::Instant now);
};

}
