#include "app/editor/EditorViewModel.h"

#include "app/editor/TranscriptEditorSession.h"
#include "app/model/captions/CaptionTimelineMapper.h"
#include "app/model/captions/TextBoundaryProviding.h"
#include "app/model/timeline/TimeMapping.h"
#include "platform/exec/Clock.h"
#include "platform/text/Localizer.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace kestrovane {

namespace {

// An undo or redo operation that writes one field of the project through the setter, so the change
// hook and dirty tracking see it.
template<typename Field>
EditorViewModel::EditorOperation writingProjectField(Field Project::*field, Field value)
{
    return [field, value = std::move(value)](EditorViewModel& editor) {
        editor.updateProject([&](Project& changed) { changed.*field = value; });
    };
}

std::optional<Uuid> recognitionID(const Project& project)
{
    if (!project.transcript)
        return std::nullopt;
    return project.transcript->recognition().id();
}

bool hasCaption(const TranscriptDocument& transcript, const Uuid& captionID)
{
    return std::ranges::any_of(transcript.captions(), [&](const TranscriptCaption& caption) { return caption.id == captionID; });
}

}

void EditorViewModel::clearCaptionOperationError()
{
    transcriptSession().withdrawCaptionOperationError();
}

std::vector<TranscriptCaptionCue> EditorViewModel::makeTranscriptCaptionCues() const
{
    const auto& transcript = project->transcript;
    if (!transcript)
        return {};
    const auto& recognition = transcript->recognition();
    return CaptionTimelineMapper::cues(
        transcript->captions(), recognition.id(), recognition.audioMap(), project->clips, NaturalLanguageTextBoundaryProvider());
}

CaptionSelectionSnapshot EditorViewModel::captureCaptionSelection() const
{
    const auto& session = transcriptSession();
    return { recognitionID(*project), *session.selectedCaptionID, *session.selectedCueID };
}

void EditorViewModel::restoreCaptionSelection(const CaptionSelectionSnapshot& snapshot, bool reveal)
{
    auto& session = transcriptSession();
    const auto& transcript = project->transcript;
    const bool applies = transcript && snapshot.recognitionID && snapshot.recognitionID == recognitionID(*project)
        && snapshot.captionID && hasCaption(*transcript, *snapshot.captionID);
    if (!applies) {
        session.selectedCaptionID.set(std::nullopt);
        session.selectedCueID.set(std::nullopt);
        session.selectionRequestID.set(*session.selectionRequestID + 1);
        return;
    }

    const Uuid captionID = *snapshot.captionID;
    // Cues that cannot be laid out count as none: the caption stays selected without one.
    const auto cues = captionCuesOrNone(captionID);
    session.selectedCaptionID.set(captionID);
    const auto recorded = std::ranges::find_if(cues, [&](const TranscriptCaptionCue& cue) { return cue.id == snapshot.cueID; });
    const TranscriptCaptionCue* chosen = recorded != cues.end() ? &*recorded : captionCueNearestPlayhead(cues);
    session.selectedCueID.set(chosen ? std::optional(chosen->id) : std::nullopt);
    session.selectionRequestID.set(*session.selectionRequestID + 1);
    if (reveal)
        session.inspectorRevealRequestID.set(*session.inspectorRevealRequestID + 1);
}

// The field is cleared before anything is filed, so the registration below, which finishes caption text
// editing itself, finds nothing to do.
void EditorViewModel::finishCaptionTextEditing()
{
    auto& session = transcriptSession();
    if (session.captionTextUndoTask) {
        session.captionTextUndoTask->request_stop();
        session.captionTextUndoTask.reset();
    }
    if (!session.captionTextEdit)
        return;
    const CaptionTextEdit edit = std::move(*session.captionTextEdit);
    session.captionTextEdit.reset();
    const bool stillValid = edit.projectID == project->id && project->transcript == edit.after;
    if (!stillValid || edit.before == edit.after)
        return;
    // The typed text is already in the project; the step only makes it undoable.
    performCaptionUndoStep([&] {
        registerUndoRedo(Localizer::shared().localizedString("Caption Text"),
            writingProjectField<std::optional<TranscriptDocument>>(&Project::transcript, edit.before),
            writingProjectField<std::optional<TranscriptDocument>>(&Project::transcript, edit.after));
    });
}

void EditorViewModel::registerCaptionAppearanceUndo(const CaptionAppearance& before, const CaptionAppearance& after)
{
    performCaptionUndoStep([&] {
        registerUndoRedo(Localizer::shared().localizedString("Caption Appearance"),
            writingProjectField(&Project::captionAppearance, before), writingProjectField(&Project::captionAppearance, after));
    });
}

// A live appearance edit changes the project as it goes; its one step spans from the appearance it
// started from to the one it ended with.
void EditorViewModel::finishCaptionAppearanceEditing()
{
    auto& session = transcriptSession();
    if (!session.captionAppearanceBeforeEdit)
        return;
    const CaptionAppearance before = *session.captionAppearanceBeforeEdit;
    session.captionAppearanceBeforeEdit.reset();
    const CaptionAppearance current = project->captionAppearance;
    if (before != current)
        registerCaptionAppearanceUndo(before, current);
}

bool EditorViewModel::applyCaptionsEnabled(bool enabled)
{
    const bool old = project->captionsEnabled;
    if (old == enabled)
        return false;
    performCaptionUndoStep([&] {
        updateProject([&](Project& changed) { changed.captionsEnabled = enabled; });
        registerUndoRedo(Localizer::shared().localizedString("Captions"), writingProjectField(&Project::captionsEnabled, old),
            writingProjectField(&Project::captionsEnabled, enabled));
    });
    return true;
}

CaptionChangeResult EditorViewModel::applyTranscriptChange(const TranscriptDocument& document, const std::string& actionName,
    const std::optional<CaptionSelectionSnapshot>& selection)
{
    // A pending text edit becomes its own step first, below this one.
    finishCaptionTextEditing();
    auto& session = transcriptSession();
    if (project->transcript == document)
        return CaptionChangeResult(false, *session.selectedCaptionID);

    const CaptionSelectionSnapshot undoSelection = selection.value_or(captureCaptionSelection());
    const std::optional<TranscriptDocument> oldTranscript = project->transcript;
    const bool oldCaptionsEnabled = project->captionsEnabled;
    // A project's first transcript switches captions on.
    const bool newCaptionsEnabled = oldTranscript ? oldCaptionsEnabled : true;

    performCaptionUndoStep([&] {
        // Two writes in the order undo and redo repeat them: the change hook sees the transcript
        // change on its own before the switch follows.
        updateProject([&](Project& changed) { changed.transcript = document; });
        updateProject([&](Project& changed) { changed.captionsEnabled = newCaptionsEnabled; });
        std::optional<CaptionSelectionSnapshot> redoSelection;
        if (selection) {
            restoreCaptionSelection(*selection, true);
            redoSelection = captureCaptionSelection();
        }
        const auto writing = [](std::optional<TranscriptDocument> transcript, bool captionsEnabled,
                                 std::optional<CaptionSelectionSnapshot> restoredSelection) {
            return [transcript = std::move(transcript), captionsEnabled, restoredSelection = std::move(restoredSelection)](
                       EditorViewModel& editor) {
                writingProjectField(&Project::transcript, transcript)(editor);
                writingProjectField(&Project::captionsEnabled, captionsEnabled)(editor);
                if (restoredSelection)
                    editor.restoreCaptionSelection(*restoredSelection, false);
            };
        };
        registerUndoRedo(actionName, writing(oldTranscript, oldCaptionsEnabled, undoSelection),
            writing(document, newCaptionsEnabled, redoSelection));
    });
    return CaptionChangeResult(true, *session.selectedCaptionID);
}

void EditorViewModel::closeTranscription()
{
    auto& session = transcriptSession();
    transcriptGenerationTicket.reset();
    session.preparationID.reset();
    if (!session.operation)
        session.phase.set(TranscriptEditorSession::Phase::idle);
    session.cancel(TranscriptGenerationCancellation::editorClosed);
}

}
