#include "app/automation/AutomationCaptionJobRecord.h"

#include "app/editor/EditorViewModel.h"
#include "app/editor/captions/EditorCaptions.h"
#include "app/editor/captions/TranscriptEditorSession.h"

#include <utility>

namespace kestrovane {

namespace {

// The code a cancelled job reports for its cause.
std::string_view cancellationCode(TranscriptGenerationCancellation cause)
{
    switch (cause) {
    case TranscriptGenerationCancellation::user:
        return "caption_cancelled";
    case TranscriptGenerationCancellation::sourceChanged:
        return "caption_source_changed";
    case TranscriptGenerationCancellation::editorClosed:
        return "caption_editor_closed";
    }
    return "caption_cancelled";
}

}

AutomationCaptionJobRecord::AutomationCaptionJobRecord(Uuid projectID, Uuid jobID)
    : projectID(projectID)
    , jobID(jobID)
{
}

bool AutomationCaptionJobRecord::isSessionRunningThisJob() const
{
    auto running = editor.lock();
    return running && runID && running->captions().transcriptSession().operationID == runID;
}

AutomationCaptionJobRecord::State AutomationCaptionJobRecord::state() const
{
    if (storedState == State::generating && isSessionRunningThisJob()
        && *editor.lock()->captions().transcriptSession().phase == TranscriptEditorSession::Phase::cancelling)
        return State::cancelling;
    return storedState;
}

bool AutomationCaptionJobRecord::terminal() const
{
    const State current = state();
    return current == State::completed || current == State::failed || current == State::cancelled;
}

std::optional<double> AutomationCaptionJobRecord::progress() const
{
    if (terminal() || !isSessionRunningThisJob())
        return std::nullopt;
    return *editor.lock()->captions().transcriptSession().progress;
}

void AutomationCaptionJobRecord::started(const Uuid& run, const std::shared_ptr<EditorViewModel>& runningEditor)
{
    if (terminal() || state() != State::preparing)
        return;
    runID = run;
    editor = runningEditor;
    storedState = State::generating;
}

void AutomationCaptionJobRecord::cancel()
{
    if (terminal() || state() == State::cancelling)
        return;
    storedState = State::cancelling;
    if (isSessionRunningThisJob()) {
        // The ticket goes first, so that no result of the run can still enter the project.
        editor.lock()->captions().cancelTranscriptGeneration(TranscriptGenerationCancellation::user);
        return;
    }
    // A run that is gone or no longer current reports its ending through its completion.
    if (!runID)
        cancelPreparation(TranscriptGenerationCancellation::user);
}

void AutomationCaptionJobRecord::cancelPreparation(TranscriptGenerationCancellation cause)
{
    if (terminal() || runID)
        return;
    if (!preparationCancellation)
        preparationCancellation = cause;
    storedState = State::cancelling;
    if (preparation)
        preparation->request_stop();
}

void AutomationCaptionJobRecord::finish(const TranscriptGenerationOutcome& outcome)
{
    if (terminal())
        return;
    using Outcome = TranscriptGenerationOutcome;
    if (auto* installed = std::get_if<Outcome::Installed>(&outcome.value)) {
        storedState = State::completed;
        disposition = installed->disposition;
        captionsEnabled = installed->captionsEnabled;
    } else if (auto* failed = std::get_if<Outcome::Failed>(&outcome.value)) {
        storedState = State::failed;
        code = failed->code;
    } else if (auto* cancelled = std::get_if<Outcome::Cancelled>(&outcome.value)) {
        storedState = State::cancelled;
        code = std::string(cancellationCode(cancelled->cause));
    } else {
        // The result no longer fitted the project it was made for.
        storedState = State::failed;
        code = "caption_source_changed";
    }
    preparation.reset();
    editor.reset();
}

}
