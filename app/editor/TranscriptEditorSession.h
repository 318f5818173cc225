#pragma once

#include "app/editor/CaptionInsertionDraft.h"
#include "app/editor/CaptionTextEdit.h"
#include "app/editor/TranscriptGenerationCancellation.h"
#include "app/model/captions/CaptionAppearance.h"
#include "app/model/captions/TranscriptCaptionCue.h"
#include "platform/uuid/Uuid.h"

#include <functional>
#include <optional>
#include <string>

namespace kestrovane {

// The caption state of one editor that is not part of the project document: the running caption
// generation, the message the captions inspector shows and the caption selection. The editor makes it
// once and keeps it for its whole life. Main thread only.
//
// At most one generation is current. Cancelling only asks its task to stop: the task winds down by
// itself and then ends the generation with finish(), so the session stays `cancelling` until then.
class TranscriptEditorSession {
public:
    enum class Phase { idle, loadingAudio, preparing, recognizing, cancelling };

    TranscriptEditorSession() = default;
    // Asks a generation still running to stop, so that no work outlives the editor it reports to.
    ~TranscriptEditorSession();
    TranscriptEditorSession(const TranscriptEditorSession&) = delete;
    TranscriptEditorSession& operator=(const TranscriptEditorSession&) = delete;

    Phase phase() const { return m_phase; }
    // The one error or status line the captions inspector shows.
    const std::optional<std::string>& errorMessage() const { return m_errorMessage; }
    // The current generation's identifier; none when no generation runs.
    std::optional<Uuid> operationID() const;
    // The first cause the current generation was cancelled for; none while it runs uncancelled.
    std::optional<TranscriptGenerationCancellation> generationCancellation() const;
    // The text that becomes `errorMessage` once the cancelled generation has finished.
    const std::optional<std::string>& pendingCancellationMessage() const { return m_pendingCancellationMessage; }

    const std::optional<Uuid>& selectedCaptionID() const { return m_selectedCaptionID; }
    void setSelectedCaptionID(std::optional<Uuid> captionID) { m_selectedCaptionID = std::move(captionID); }
    const std::optional<TranscriptCaptionCue::ID>& selectedCueID() const { return m_selectedCueID; }
    void setSelectedCueID(std::optional<TranscriptCaptionCue::ID> cueID) { m_selectedCueID = std::move(cueID); }

    // Caption edits not yet filed as undo steps: a new caption being typed, typed caption text, marked
    // input-method text in a caption field, and the appearance when a live appearance edit began.
    const std::optional<CaptionInsertionDraft>& captionDraft() const { return m_captionDraft; }
    void setCaptionDraft(std::optional<CaptionInsertionDraft> draft) { m_captionDraft = std::move(draft); }
    const std::optional<CaptionTextEdit>& captionTextEdit() const { return m_captionTextEdit; }
    void setCaptionTextEdit(std::optional<CaptionTextEdit> edit) { m_captionTextEdit = std::move(edit); }
    bool hasMarkedCaptionText() const { return m_hasMarkedCaptionText; }
    void setHasMarkedCaptionText(bool marked) { m_hasMarkedCaptionText = marked; }
    const std::optional<CaptionAppearance>& captionAppearanceBeforeEdit() const { return m_captionAppearanceBeforeEdit; }
    void setCaptionAppearanceBeforeEdit(std::optional<CaptionAppearance> appearance)
    {
        m_captionAppearanceBeforeEdit = std::move(appearance);
    }
    // Installed by a caption text field while an input method composes; commits the composed text and
    // answers false when it is still unfinished.
    const std::function<bool()>& commitComposition() const { return m_commitComposition; }
    void setCommitComposition(std::function<bool()> commit) { m_commitComposition = std::move(commit); }
    // Set by the editor while it commits the caption input, so that a commit the field starts in
    // response does not start another.
    bool isFinishingComposition() const { return m_isFinishingComposition; }
    void setFinishingComposition(bool finishing) { m_isFinishingComposition = finishing; }

    // Makes the generation `operationID` the current one, in the `preparing` phase; the caller starts
    // one only from `idle`. `cancelOperation` asks the generation's task to stop; it is called at most
    // once.
    void startGeneration(const Uuid& operationID, std::function<void()> cancelOperation);
    // Ends the generation `operationID` and shows the text of a cancel(reason) that stopped it. A task
    // that is no longer the current generation changes nothing.
    void finish(const Uuid& operationID);

    // Stops the running generation and records the cause; the first cause recorded stays. Nothing
    // happens when no generation runs.
    void cancel(TranscriptGenerationCancellation cause);
    // Stops the running generation because its source changed and keeps `reason` to be shown when it has
    // wound down. A generation already being cancelled keeps its first reason, or none.
    void cancel(const std::string& reason);

    // Forgets what belonged to the previous caption source: stops the generation, drops the selection,
    // the draft and the unfiled text and appearance edits, and withdraws a caption operation's message
    // still on display.
    void sourceDidChange();
    // Drops the selection and the draft and withdraws a caption operation's message still on display; a
    // running generation and typed text stay.
    void recognitionDidChange();

    // Shows a failed caption operation's message, remembered as such so that it can be withdrawn later
    // without erasing a message shown after it.
    void showCaptionOperationError(std::string message);

private:
    struct Generation {
        Uuid operationID;
        std::function<void()> cancelOperation;
        std::optional<TranscriptGenerationCancellation> cancellation;
    };

    void withdrawStaleMessages();
    void clearSelectionAndDraft();

    Phase m_phase = Phase::idle;
    std::optional<std::string> m_errorMessage;
    std::optional<Uuid> m_selectedCaptionID;
    std::optional<TranscriptCaptionCue::ID> m_selectedCueID;
    std::optional<std::string> m_captionOperationErrorMessage;
    std::optional<Generation> m_generation;
    std::optional<std::string> m_pendingCancellationMessage;
    std::optional<CaptionInsertionDraft> m_captionDraft;
    std::optional<CaptionTextEdit> m_captionTextEdit;
    bool m_hasMarkedCaptionText = false;
    std::optional<CaptionAppearance> m_captionAppearanceBeforeEdit;
    std::function<bool()> m_commitComposition;
    bool m_isFinishingComposition = false;
};

}
