#pragma once

#include "app/automation/ledgers/AutomationRecordingMarkerLog.h"
#include "app/state/automation/AutomationCommandRecords.h"
#include "platform/fs/Url.h"
#include "platform/uuid/Uuid.h"

#include <memory>
#include <optional>
#include <unordered_map>

namespace kestrovane {

class AutomationCaptionJobRecord;

// What automation keeps between requests, for every agent connection alike: the project the agent
// works on and what is still on its way into an editor, the session's caption jobs, and the markers
// of the recording it drives. Main thread only; the state holds one for the life of the process and
// resets its fields one by one. The session's export jobs have a ledger of their own.
//
// The four binding fields (projectID, isProjectRegistrationPending, isAwaitingRecordingOutput and
// sourceURLAwaitingReplacement) are written together by the state's binding operations only, so
// that at most one kind of arrival is awaited at a time.
struct AutomationSessionContext {
    // The editor session the agent works on; none before it has one.
    std::optional<Uuid> projectID;
    // projectID names a project whose editor may not be registered with the window store yet.
    bool isProjectRegistrationPending = false;
    // Kept here, never read here: the records belong to the caption job handlers above this layer.
    std::unordered_map<Uuid, std::shared_ptr<AutomationCaptionJobRecord>> captionJobsByID;
    // A stopped recording is being finalised; its project does not exist yet.
    bool isAwaitingRecordingOutput = false;
    // The source video (links resolved, standardised) of the editor the session waits for.
    std::optional<Url> sourceURLAwaitingReplacement;
    // A record.stop is under way.
    bool isStoppingRecording = false;
    // Automation took over the completion of a recording that was already under way.
    bool hasAdoptedRecordingCompletion = false;
    // recordingCompletionFallbackProjectID holds the project to go back to if the completion fails
    // (none there means no project).
    bool hasRecordingCompletionFallback = false;
    std::optional<Uuid> recordingCompletionFallbackProjectID;
    AutomationRecordingMarkerLog recordingMarkers;
    // Seconds of the recording left once dropped segments are cut out; none until a cut is reported.
    std::optional<double> recordingKeptDuration;
};

}
