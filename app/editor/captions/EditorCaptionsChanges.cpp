#include "app/editor/captions/EditorCaptions.h"

#include "app/editor/core/EditorCore.h"
#include "app/editor/captions/TranscriptEditorSession.h"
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
EditorCore::UndoOperation writingProjectField(EditorCore& core, Field Project::*field, Field value)
{
    return [&core, field, value = std::move(value)] { core.updateProject([&](Project& changed) { changed.*field = value; }); };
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

void EditorCaptions::clearCaptionOperationError()
{
    m_session->withdrawCaptionOperationError();
}

std::vector<TranscriptCaptionCue> EditorCaptions::makeTranscriptCaptionCues() const
{
    const auto& transcript = m_core.project->transcript;
    if (!transcript)
        return {};
    const auto& recognition = transcript->recognition();
    return CaptionTimelineMapper::cues(
        transcript->captions(), recognition.id(), recognition.audioMap(), m_core.project->clips, NaturalLanguageTextBoundaryProvider());
}

CaptionSelectionSnapshot EditorCaptions::captureCaptionSelection() const
{
    const auto& session = (*m_session);
    return { recognitionID(*m_core.project), *session.selectedCaptionID, *session.selectedCueID };
}

void EditorCaptions::restoreCaptionSelection(const CaptionSelectionSnapshot& snapshot, bool reveal)
{
    auto& session = (*m_session);
    const auto& transcript = m_core.project->transcript;
    const bool applies = transcript && snapshot.recognitionID && snapshot.recognitionID == recognitionID(*m_core.project)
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
void EditorCaptions::finishCaptionTextEditing()
{
    auto& session = (*m_session);
    if (session.captionTextUndoTask) {
        session.captionTextUndoTask->request_stop();
        session.captionTextUndoTask.reset();
    }
    if (!session.captionTextEdit)
        return;
    const CaptionTextEdit edit = std::move(*session.captionTextEdit);
    session.captionTextEdit.reset();
    const bool stillValid = edit.projectID == m_core.project->id && m_core.project->transcript == edit.after;
    if (!stillValid || edit.before == edit.after)
        return;
    // The typed text is already in the project; the step only makes it undoable.
    performCaptionUndoStep([&] {
        m_core.registerUndoRedo(Localizer::shared().localizedString("Caption Text"),
            writingProjectField<std::optional<TranscriptDocument>>(m_core, &Project::transcript, edit.before),
            writingProjectField<std::optional<TranscriptDocument>>(m_core, &Project::transcript, edit.after));
    });
}

void EditorCaptions::registerCaptionAppearanceUndo(const CaptionAppearance& before, const CaptionAppearance& after)
{
    performCaptionUndoStep([&] {
        m_core.registerUndoRedo(Localizer::shared().localizedString("Caption Appearance"),
            writingProjectField(m_core, &Project::captionAppearance, before), writingProjectField(m_core, &Project::captionAppearance, after));
    });
}

// A live appearance edit changes the project as it goes; its one step spans from the appearance it
// started from to the one it ended with.
void EditorCaptions::finishCaptionAppearanceEditing()
{
    auto& session = (*m_session);
    if (!session.captionAppearanceBeforeEdit)
        return;
    const CaptionAppearance before = *session.captionAppearanceBeforeEdit;
    session.captionAppearanceBeforeEdit.reset();
    const CaptionAppearance current = m_core.project->captionAppearance;
    if (before != current)
        registerCaptionAppearanceUndo(before, current);
}

bool EditorCaptions::applyCaptionsEnabled(bool enabled)
{
    const bool old = m_core.project->captionsEnabled;
    if (old == enabled)
        return false;
    performCaptionUndoStep([&] {
        m_core.updateProject([&](Project& changed) { changed.captionsEnabled = enabled; });
        m_core.registerUndoRedo(Localizer::shared().localizedString("Captions"), writingProjectField(m_core, &Project::captionsEnabled, old),
            writingProjectField(m_core, &Project::captionsEnabled, enabled));
    });
    return true;
}

CaptionChangeResult EditorCaptions::applyTranscriptChange(const TranscriptDocument& document, const std::string& actionName,
    const std::optional<CaptionSelectionSnapshot>& selection)
{
    // A pending text edit becomes its own step first, below this one.
    finishCaptionTextEditing();
    auto& session = (*m_session);
    if (m_core.project->transcript == document)
        return CaptionChangeResult(false, *session.selectedCaptionID);

    const CaptionSelectionSnapshot undoSelection = selection.value_or(captureCaptionSelection());
    const std::optional<TranscriptDocument> oldTranscript = m_core.project->transcript;
    const bool oldCaptionsEnabled = m_core.project->captionsEnabled;
    // A project's first transcript switches captions on.
    const bool newCaptionsEnabled = oldTranscript ? oldCaptionsEnabled : true;

    performCaptionUndoStep([&] {
        // Two writes in the order undo and redo repeat them: the change hook sees the transcript
        // change on its own before the switch follows.
        m_core.updateProject([&](Project& changed) { changed.transcript = document; });
        m_core.updateProject([&](Project& changed) { changed.captionsEnabled = newCaptionsEnabled; });
        std::optional<CaptionSelectionSnapshot> redoSelection;
        if (selection) {
            restoreCaptionSelection(*selection, true);
            redoSelection = captureCaptionSelection();
        }
        const auto writing = [this](std::optional<TranscriptDocument> transcript, bool captionsEnabled,
                                 std::optional<CaptionSelectionSnapshot> restoredSelection) {
            return [this, transcript = std::move(transcript), captionsEnabled, restoredSelection = std::move(restoredSelection)] {
                writingProjectField(m_core, &Project::transcript, transcript)();
                writingProjectField(m_core, &Project::captionsEnabled, captionsEnabled)();
                if (restoredSelection)
                    restoreCaptionSelection(*restoredSelection, false);
            };
        };
        m_core.registerUndoRedo(actionName, writing(oldTranscript, oldCaptionsEnabled, undoSelection),
            writing(document, newCaptionsEnabled, redoSelection));
    });
    return CaptionChangeResult(true, *session.selectedCaptionID);
}

void EditorCaptions::closeTranscription()
{
    auto& session = (*m_session);
    m_transcriptGenerationTicket.reset();
    session.preparationID.reset();
    if (!session.operation)
        session.phase.set(TranscriptEditorSession::Phase::idle);
    session.cancel(TranscriptGenerationCancellation::editorClosed);
}

}
