#include "app/editor/captions/EditorCaptions.h"

#include "app/editor/core/EditorCore.h"
#include "app/editor/captions/TranscriptEditorSession.h"
#include "app/model/captions/TranscriptText.h"
#include "platform/text/Localizer.h"
#include "platform/text/UnicodeScalarProperties.h"

namespace kestrovane {

namespace {

using Kind = CaptionOperationError::Kind;

}

bool EditorCaptions::captionDraftFits(const CaptionInsertionDraft& draft) const
{
    return draft.projectID == m_core.project->id && m_core.project->transcript && draft.recognitionID == m_core.project->transcript->recognition().id();
}

bool EditorCaptions::hasPendingCaptionDraft() const
{
    const auto& draft = *m_session->captionDraft;
    return draft && !isBlankText(draft->text);
}

// Preparation commits the draft already open, so a typed caption is kept before its place is taken.
CaptionDraftResult EditorCaptions::beginCaptionDraft(double atDisplay)
{
    return captionOperationResult<CaptionDraftResult>([&] {
        prepareCaptionOperation(std::nullopt);
        const TranscriptTimeRange range = captionInsertionRange(atDisplay);
        CaptionInsertionDraft draft { Uuid::random(), m_core.project->id, m_core.project->transcript->recognition().id(), range, {} };
        m_session->captionDraft.set(draft);
        return draft;
    });
}

// The text is kept as typed; only whether it is blank decides whether the editor has an edit to undo.
bool EditorCaptions::updateCaptionDraft(Uuid id, std::string text)
{
    auto& session = (*m_session);
    const auto& stored = *session.captionDraft;
    if (!stored || stored->id != id || !captionDraftFits(*stored) || isCaptionGenerationBusy()
        || text.size() > TranscriptText::maximumTextBytes)
        return false;
    CaptionInsertionDraft draft = *stored;
    if (isBlankText(draft.text) != isBlankText(text))
        m_core.objectWillChange().emit();
    draft.text = std::move(text);
    session.captionDraft.set(std::move(draft));
    return true;
}

void EditorCaptions::cancelCaptionDraft(Uuid id)
{
    auto& session = (*m_session);
    if (!*session.captionDraft || (*session.captionDraft)->id != id)
        return;
    m_core.objectWillChange().emit();
    session.captionDraft.set(std::nullopt);
}

// Unlike a caption operation this commits nothing else first: it is itself what committing the pending
// edits commits. A failure leaves the draft open.
CaptionOperationResult EditorCaptions::commitCaptionDraft(Uuid id)
{
    auto& session = (*m_session);
    const auto& stored = *session.captionDraft;
    if (!stored || stored->id != id || !captionDraftFits(*stored))
        return CaptionOperationError(Kind::staleDraft);
    if (isCaptionGenerationBusy())
        return CaptionOperationError(Kind::busy);
    if (session.hasMarkedCaptionText)
        return CaptionOperationError(Kind::unfinishedInput);
    const CaptionInsertionDraft draft = *stored;
    if (isBlankText(draft.text)) {
        session.captionDraft.set(std::nullopt);
        return CaptionChangeResult(false, *session.selectedCaptionID);
    }

    TranscriptDocument copy = *m_core.project->transcript;
    auto added = captionOperationResult<CaptionOperationResult>([&] {
        copy.addCaption(draft.text, draft.audioRange, draft.id);
        const CaptionSelectionSnapshot selection { copy.recognition().id(), draft.id, std::nullopt };
        return applyTranscriptChange(copy, Localizer::shared().localizedString("Add Caption"), selection);
    });
    if (std::holds_alternative<CaptionChangeResult>(added))
        session.captionDraft.set(std::nullopt);
    return added;
}

bool EditorCaptions::commitCaptionDraftFromInput(Uuid id)
{
    const auto& stored = *m_session->captionDraft;
    if (!stored || stored->id != id)
        return true;
    const auto committed = commitCaptionDraft(id);
    if (const auto* error = std::get_if<CaptionOperationError>(&committed)) {
        m_session->showCaptionOperationError(error->userMessage());
        return false;
    }
    clearCaptionOperationError();
    return true;
}

bool EditorCaptions::finishCaptionDraftIfNeeded()
{
    const auto& stored = *m_session->captionDraft;
    if (!stored)
        return true;
    // A copy: the commit closes the draft it would otherwise refer into.
    const Uuid id = stored->id;
    return std::holds_alternative<CaptionChangeResult>(commitCaptionDraft(id));
}

}
