#pragma once

#include "app/automation/ledgers/AutomationRecordingMarkerLog.h"
#include "app/state/automation/AutomationCommandRecords.h"
#include "platform/uuid/Uuid.h"

#include <memory>
#include <optional>
#include <unordered_map>

namespace kestrovane {

class AutomationCaptionJobRecord;

// What automation keeps between requests, for every agent connection alike: the session's caption
// jobs and the markers of the recording it drives. Main thread only; the state holds one for the life
// of the process and resets its fields one by one. The project the agent works on has a binding of its
// own (AutomationSessionBinding), the session's export jobs a ledger of their own, and the recording
// completion it took over is the completion flow's.
struct AutomationSessionContext {
    // Kept here, never read here: the records belong to the caption job handlers above this layer.
    std::unordered_map<Uuid, std::shared_ptr<AutomationCaptionJobRecord>> captionJobsByID;
    // A record.stop is under way.
    bool isStoppingRecording = false;
    AutomationRecordingMarkerLog recordingMarkers;
    // Seconds of the recording left once dropped segments are cut out; none until a cut is reported.
    std::optional<double> recordingKeptDuration;
};

}
