#pragma once

#include "app/state/AutomationRecordingMarkerLog.h"

#include <optional>

namespace kestrovane {

// What automation knows about the recording it drives. Main thread only; the state holds one for the
// life of the process.
struct AutomationSessionContext {
    AutomationRecordingMarkerLog recordingMarkers;
    // Seconds of the recording left once dropped segments are cut out; none until a cut is reported.
    std::optional<double> recordingKeptDuration;
};

}
