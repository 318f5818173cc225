#pragma once

#include "app/editor/captions/CaptionInsertionDraft.h"
#include "app/editor/captions/CaptionTextEdit.h"
#include "app/editor/captions/generation/TranscriptGenerationLifecycle.h"
#include "app/model/captions/CaptionAppearance.h"
#include "app/model/captions/TranscriptCaptionCue.h"
#include "app/model/captions/TranscriptionAudioTrack.h"
#include "platform/fs/Url.h"
#include "platform/signal/PublishedProperty.h"
#include "platform/uuid/Uuid.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace kestrovane {

// The caption state of one editor that is not part of the project document: the caption sources, the
// running caption generation, the message the captions inspector shows, the caption selection and the
// caption edits not yet filed as undo steps. The editor makes it once and keeps it for its whole life.
// Main thread only.
//
// Published properties announce objectWillChange() before each change; the plain members beside them
// change silently. Both are public because the editor's caption operations, which live in many files,
// and automation read and write them as the session's own state.
//
// At most one generation is current: operationID, operation and generationCompletion are set together
// when it starts and cleared together by finish(). Cancelling only asks its task to stop: the task
// winds down by itself and then calls finish(), so the session stays `cancelling` until then.
class TranscriptEditorSession {
public:
    enum class Phase { idle, loadingAudio, preparing, recognizing, cancelling };

    TranscriptEditorSession() = default;
    // Stops the tasks still running, so that no work outlives the editor it reports to.
    ~TranscriptEditorSession();
    TranscriptEditorSession(const TranscriptEditorSession&) = delete;
    TranscriptEditorSession& operator=(const TranscriptEditorSession&) = delete;

    const Signal<>& objectWillChange() const { return m_objectWillChange; }

private:
    Signal<> m_objectWillChange;

public:
    // The source media's audio tracks that can be transcribed; the tracks themselves once loaded.
    PublishedProperty<std::vector<std::int32_t>> availableAudioTrackIDs { m_objectWillChange };
    PublishedProperty<std::optional<std::vector<TranscriptionAudioTrack>>> availableAudioTracks { m_objectWillChange };
    PublishedProperty<Phase> phase { m_objectWillChange, Phase::idle };
    // Of the running generation; none when none runs.
    PublishedProperty<std::optional<double>> progress { m_objectWillChange };
    // The one error or status line the captions inspector shows.
    PublishedProperty<std::optional<std::string>> errorMessage { m_objectWillChange };
    PublishedProperty<std::optional<std::string>> subtitleExportMessage { m_objectWillChange };
    // The audio tracks of sourceURL in projectID have been loaded.
    PublishedProperty<bool> sourcesLoaded { m_objectWillChange, false };
    PublishedProperty<bool> isCaptionMode { m_objectWillChange, false };
    PublishedProperty<std::optional<Uuid>> selectedCaptionID { m_objectWillChange };
    PublishedProperty<std::optional<TranscriptCaptionCue::ID>> selectedCueID { m_objectWillChange };
    // Request counters: only ever raised by one, and each raise is the request. The timeline brings the
    // selection into view, the inspector reveals the selected row or starts text input on it.
    PublishedProperty<std::int64_t> selectionRequestID { m_objectWillChange, 0 };
    PublishedProperty<std::int64_t> inspectorRevealRequestID { m_objectWillChange, 0 };
    PublishedProperty<std::int64_t> textEditingRequestID { m_objectWillChange, 0 };
    // A new caption being typed on the timeline that is not in the transcript yet.
    PublishedProperty<std::optional<CaptionInsertionDraft>> captionDraft { m_objectWillChange };

    // Copies of the messages that a failed caption operation and a failed subtitle export put into
    // errorMessage, so that each is withdrawn only while it is still the one on display.
    std::optional<std::string> captionOperationErrorMessage;
    std::optional<std::string> subtitleExportErrorMessage;
    // The current generation.
    std::shared_ptr<TranscriptGenerationCompletion> generationCompletion;
    std::optional<Uuid> operationID;
    // The source preparation in flight; clearing it makes its late result stale.
    std::optional<Uuid> preparationID;
    // An automation caption job preparing the source outside the session, and how to stop it.
    std::optional<Uuid> externalPreparationID;
    std::function<void(TranscriptGenerationCancellation)> cancelExternalPreparation;
    // Stops the current generation's task.
    std::optional<std::stop_source> operation;
    // Where the loaded audio tracks came from.
    std::optional<Url> sourceURL;
    std::optional<Uuid> projectID;
    // Typed caption text not yet filed as an undo step, and the delayed task that files it.
    std::optional<CaptionTextEdit> captionTextEdit;
    std::optional<std::stop_source> captionTextUndoTask;
    // The appearance when a live appearance edit began.
    std::optional<CaptionAppearance> captionAppearanceBeforeEdit;
    // The caption whose text field holds an input-method composition, and the field's commit of it,
    // which answers false while the composition is still unfinished.
    std::optional<Uuid> compositionCaptionID;
    std::function<bool()> commitComposition;
    bool hasMarkedCaptionText = false;
    // Set while the editor commits the composition, so that a commit the field starts in response does
    // not start another.
    bool isFinishingComposition = false;
    // Becomes errorMessage once the cancelled generation has finished.
    std::optional<std::string> pendingCancellationMessage;
    // Why the last generation stopped, when it stopped because its project or source changed: set with
    // the message that says so, cleared when the next generation starts. Views decide by it, never by
    // the message's text.
    std::optional<TranscriptGenerationCancellation> stopCause;

    // The caption sources could not be read: a message is shown, nothing is loaded and nothing runs.
    bool hasAudioReadError() const { return errorMessage->has_value() && !*sourcesLoaded && *phase == Phase::idle; }

    // Stops the current generation and an external preparation; the first cause recorded stays. With
    // neither, nothing changes.
    void cancel(TranscriptGenerationCancellation cause);
    // Stops the current generation and keeps the reason to be shown once it has wound down. A generation
    // already being cancelled keeps its first reason, or none.
    void cancel(const std::string& reason);
    // Ends the generation operationID; a task that is no longer the current one changes nothing.
    void finish(const Uuid& operationID);

    // Forgets everything that belonged to the previous caption source. Unfiled text and appearance edits
    // are dropped without undo steps.
    void sourceDidChange();
    // Forgets the selection, the draft and stale messages; a running generation, the loaded sources and
    // typed text stay.
    void recognitionDidChange();

    // Shows a failed caption operation's message, remembered as such so that it can be withdrawn later.
    void showCaptionOperationError(std::string message);
    // Withdraws that message if it is still on display, and forgets it.
    void withdrawCaptionOperationError();

private:
    void withdrawStaleMessages();
    void withdraw(std::optional<std::string>& shownCopy);
    void clearSelectionAndDraft();
};

}
