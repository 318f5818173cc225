#include "app/editor/captions/TranscriptEditorSession.h"

#include <utility>

namespace kestrovane {

TranscriptEditorSession::~TranscriptEditorSession()
{
    if (operation)
        operation->request_stop();
    if (captionTextUndoTask)
        captionTextUndoTask->request_stop();
}

void TranscriptEditorSession::cancel(TranscriptGenerationCancellation cause)
{
    // Copies: each action may remove or end what it stops, which destroys the stored one.
    if (auto cancelPreparation = cancelExternalPreparation)
        cancelPreparation(cause);
    if (generationCompletion && !generationCompletion->cancellation)
        generationCompletion->cancellation = cause;
    if (operation) {
        auto task = *operation;
        phase.set(Phase::cancelling);
        task.request_stop();
    }
}

void TranscriptEditorSession::cancel(const std::string& reason)
{
    if (!operation || *phase == Phase::cancelling)
        return;
    pendingCancellationMessage = reason;
    cancel(TranscriptGenerationCancellation::sourceChanged);
}

void TranscriptEditorSession::finish(const Uuid& finishedID)
{
    if (operationID != finishedID)
        return;
    operation.reset();
    generationCompletion.reset();
    operationID.reset();
    phase.set(Phase::idle);
    progress.set(std::nullopt);
    // Shown only now, together with the return to idle, so the inspector never reads "stopped" beside
    // a generation that is still winding down.
    if (pendingCancellationMessage) {
        stopCause = TranscriptGenerationCancellation::sourceChanged;
        errorMessage.set(pendingCancellationMessage);
    }
    pendingCancellationMessage.reset();
}

void TranscriptEditorSession::sourceDidChange()
{
    withdrawStaleMessages();
    cancel(TranscriptGenerationCancellation::sourceChanged);
    preparationID.reset();
    // A generation winding down stays `cancelling` until its task finishes.
    if (!operation)
        phase.set(Phase::idle);
    sourcesLoaded.set(false);
    availableAudioTrackIDs.set({});
    availableAudioTracks.set(std::nullopt);
    sourceURL.reset();
    projectID.reset();
    clearSelectionAndDraft();
    compositionCaptionID.reset();
    commitComposition = nullptr;
    hasMarkedCaptionText = false;
    // Edits of the old source's captions are dropped, not filed.
    if (captionTextUndoTask)
        captionTextUndoTask->request_stop();
    captionTextUndoTask.reset();
    captionTextEdit.reset();
    captionAppearanceBeforeEdit.reset();
}

void TranscriptEditorSession::recognitionDidChange()
{
    withdrawStaleMessages();
    clearSelectionAndDraft();
}

void TranscriptEditorSession::showCaptionOperationError(std::string message)
{
    captionOperationErrorMessage = message;
    errorMessage.set(std::move(message));
}

void TranscriptEditorSession::withdrawCaptionOperationError()
{
    withdraw(captionOperationErrorMessage);
}

// A generation's error or cancellation text shown since stays.
void TranscriptEditorSession::withdrawStaleMessages()
{
    subtitleExportMessage.set(std::nullopt);
    withdraw(subtitleExportErrorMessage);
    withdraw(captionOperationErrorMessage);
}

void TranscriptEditorSession::withdraw(std::optional<std::string>& shownCopy)
{
    if (*errorMessage == shownCopy)
        errorMessage.set(std::nullopt);
    shownCopy.reset();
}

void TranscriptEditorSession::clearSelectionAndDraft()
{
    selectedCaptionID.set(std::nullopt);
    selectedCueID.set(std::nullopt);
    captionDraft.set(std::nullopt);
}

}
