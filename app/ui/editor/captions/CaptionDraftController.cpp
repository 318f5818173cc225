#include "app/ui/editor/captions/CaptionDraftController.h"

#include "app/editor/EditorViewModel.h"
#include "app/editor/captions/EditorCaptions.h"
#include "app/editor/captions/TranscriptEditorSession.h"

#include <algorithm>

namespace kestrovane {

CaptionDraftController::CaptionDraftController(EditorViewModel& viewModel)
    : m_viewModel(viewModel)
{
}

std::optional<Uuid> CaptionDraftController::currentRecognitionID() const
{
    const auto& transcript = m_viewModel.project->transcript;
    return transcript ? std::optional(transcript->recognition().id()) : std::nullopt;
}

const TranscriptCaption* CaptionDraftController::caption(const Uuid& id) const
{
    const auto& transcript = m_viewModel.project->transcript;
    if (!transcript)
        return nullptr;
    const auto& captions = transcript->captions();
    const auto found = std::ranges::find_if(captions, [&id](const TranscriptCaption& caption) { return caption.id == id; });
    return found == captions.end() ? nullptr : &*found;
}

void CaptionDraftController::synchronizeSelectedDraft()
{
    const auto& selected = *m_viewModel.captions().transcriptSession().selectedCaptionID;
    const std::optional<Uuid> draftCaption = m_draft ? std::optional(m_draft->captionID) : std::nullopt;
    if (draftCaption != selected) {
        commitTextDraft(std::nullopt, std::nullopt, true);
        m_draft.reset();
    }
    const TranscriptCaption* chosen = selected ? caption(*selected) : nullptr;
    if (!chosen) {
        m_draft.reset();
        return;
    }
    if (!m_draft)
        m_draft = TextDraft { chosen->id, *currentRecognitionID(), chosen->text, chosen->text };
}

void CaptionDraftController::refreshUnchangedDraft()
{
    if (!m_draft || !m_draft->isUnchanged() || currentRecognitionID() != m_draft->recognitionID)
        return;
    if (const TranscriptCaption* stored = caption(m_draft->captionID)) {
        m_draft->originalText = stored->text;
        m_draft->text = stored->text;
    }
}

bool CaptionDraftController::commitTextDraft(const std::optional<Uuid>& matching, const std::optional<Uuid>& recognitionID, bool flushComposition)
{
    if (matching && (!m_draft || m_draft->captionID != *matching))
        return true;
    if (recognitionID && (!m_draft || m_draft->recognitionID != *recognitionID))
        return true;
    auto& captions = m_viewModel.captions();
    if (flushComposition && !captions.finishCaptionInput())
        return false;
    if (!m_draft)
        return true;
    if (currentRecognitionID() != m_draft->recognitionID) {
        // Its recognition was replaced: what was typed belongs to captions that are gone.
        m_draft.reset();
        captions.finishCaptionTextEditing();
        return true;
    }
    if (m_draft->isUnchanged()) {
        captions.finishCaptionTextEditing();
        return true;
    }
    const TextDraft committed = *m_draft;
    if (captions.commitCaptionText(committed.captionID, committed.recognitionID, committed.text)) {
        if (m_draft)
            m_draft->originalText = committed.text;
    } else {
        restoreDraftFromDocument(committed);
    }
    captions.finishCaptionTextEditing();
    return true;
}

void CaptionDraftController::restoreDraftFromDocument(const TextDraft& draft)
{
    if (!m_draft || m_draft->captionID != draft.captionID)
        return;
    const TranscriptCaption* stored = currentRecognitionID() == draft.recognitionID ? caption(draft.captionID) : nullptr;
    if (!stored) {
        m_draft.reset();
        return;
    }
    m_draft->text = stored->text;
    m_draft->originalText = stored->text;
}

CaptionDraftController::TextBinding CaptionDraftController::textBinding(const TranscriptCaption& forCaption, const TranscriptDocument& document)
{
    const Uuid captionID = forCaption.id;
    const Uuid recognitionID = document.recognition().id();
    const std::string storedText = forCaption.text;
    const auto ownsDraft = [this, captionID, recognitionID] {
        return m_draft && m_draft->captionID == captionID && m_draft->recognitionID == recognitionID;
    };
    return {
        .read = [this, ownsDraft, storedText] { return ownsDraft() ? m_draft->text : storedText; },
        .write = [this, ownsDraft, captionID, recognitionID](const std::string& text) {
            if (currentRecognitionID() != recognitionID)
                return;
            auto& captions = m_viewModel.captions();
            if (!ownsDraft()) {
                captions.commitCaptionText(captionID, recognitionID, text);
                return;
            }
            m_draft->text = text;
            if (captions.commitCaptionText(captionID, recognitionID, text) && ownsDraft())
                m_draft->originalText = text;
        },
    };
}

}
