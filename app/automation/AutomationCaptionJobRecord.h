#pragma once

#include "app/editor/captions/generation/TranscriptGenerationLifecycle.h"
#include "platform/json/EnumRawValues.h"
#include "platform/uuid/Uuid.h"

#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

namespace kestrovane {

class EditorViewModel;

// One caption generation job an agent claimed by its own job identifier: its preparation, the editor
// run it handed over to, and how it ended. A finished job keeps its state, code, disposition and
// captions flag for later status requests and lets go of its editor and preparation. Main thread only.
class AutomationCaptionJobRecord {
public:
    enum class State { preparing, generating, cancelling, completed, failed, cancelled };

    AutomationCaptionJobRecord(Uuid projectID, Uuid jobID);

    const Uuid projectID;
    const Uuid jobID;
    // Marks the editor's caption session as being prepared by this job.
    const Uuid claimID = Uuid::random();
    State storedState = State::preparing;
    // The editor's generation run; the session's operationID while that run is current.
    std::optional<Uuid> runID;
    std::optional<std::string> code;
    std::optional<TranscriptGenerationDisposition> disposition;
    std::optional<bool> captionsEnabled;
    std::weak_ptr<EditorViewModel> editor;
    // Stops the preparation while the job has not started generating.
    std::optional<std::stop_source> preparation;
    // The first cause the preparation was cancelled for.
    std::optional<TranscriptGenerationCancellation> preparationCancellation;

    // The stored state, except that a generating job whose run the caption session is cancelling
    // reports `cancelling`.
    State state() const;
    bool terminal() const;
    // The generation's fraction done while this job's run is the caption session's current one;
    // nothing before that and once the job ended.
    std::optional<double> progress() const;

    // Records that generation started with the run; ignored unless the job is still preparing.
    void started(const Uuid& runID, const std::shared_ptr<EditorViewModel>&);
    // The agent's cancel: stops the editor's run when it is still the session's current one, else the
    // preparation. Nothing for a finished job or one being cancelled already.
    void cancel();
    // Stops a job that has not started generating; the first cause stays.
    void cancelPreparation(TranscriptGenerationCancellation);
    // Records how the generation ended; a finished job keeps its first ending.
    void finish(const TranscriptGenerationOutcome&);

private:
    // The caption session still runs this job's generation.
    bool isSessionRunningThisJob() const;
};

template<>
struct EnumRawValues<AutomationCaptionJobRecord::State> {
    using State = AutomationCaptionJobRecord::State;
    static constexpr std::string_view typeName = "AutomationCaptionJobRecord.State";
    static constexpr RawValueCase<State> cases[] = {
        { State::preparing, "preparing" },
        { State::generating, "generating" },
        { State::cancelling, "cancelling" },
        { State::completed, "completed" },
        { State::failed, "failed" },
        { State::cancelled, "cancelled" },
    };
};

}
