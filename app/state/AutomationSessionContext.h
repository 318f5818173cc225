#pragma once

#include "app/automation/ledgers/AutomationRecordingMarkerLog.h"
#include "platform/uuid/Uuid.h"

#include <optional>

namespace kestrovane {

// What automation knows about the recording it drives. Main thread only; the state holds one for the
// life of the process.
struct AutomationSessionContext {
    AutomationRecordingMarkerLog recordingMarkers;
    // Seconds of the recording left once dropped segments are cut out; none until a cut is reported.
    std::optional<double> recordingKeptDuration;
    // The project the session works on; none before it has one.
    std::optional<Uuid> projectID;
    // The session's project was pinned before the editor registered it.
    bool isProjectRegistrationPending = false;
    // Automation took over the completion of a recording it did not start.
    bool hasAdoptedRecordingCompletion = false;
    // The project the session goes back to when the recording it owns fails to complete.
    bool hasRecordingCompletionFallback = false;
    std::optional<Uuid> recordingCompletionFallbackProjectID;
};

}
