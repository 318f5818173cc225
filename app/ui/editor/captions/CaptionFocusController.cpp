#include "app/ui/editor/captions/CaptionFocusController.h"

#include "app/editor/EditorViewModel.h"
#include "app/editor/captions/EditorCaptions.h"
#include "app/editor/captions/TranscriptEditorSession.h"
#include "app/ui/editor/captions/CaptionDraftController.h"
#include "app/ui/editor/captions/CaptionGenerationStage.h"

#include <algorithm>

namespace kestrovane {

CaptionFocusController::CaptionFocusController(EditorViewModel& viewModel, CaptionDraftController& drafts)
    : m_viewModel(viewModel)
    , m_drafts(drafts)
{
}

bool CaptionFocusController::isGenerating() const
{
    return isCaptionGenerationRunning(*m_viewModel.captions().transcriptSession().phase);
}

void CaptionFocusController::raiseFocusRequest(const Uuid& captionID)
{
    m_textFocusCaptionID = captionID;
    ++m_textFocusRequestID;
}

bool CaptionFocusController::selectRow(const Uuid& captionID, const std::optional<TranscriptCaptionCue::ID>& cueID)
{
    const auto& session = m_viewModel.captions().transcriptSession();
    if (*session.selectedCaptionID == captionID)
        return true;
    if (!m_drafts.commitTextDraft(std::nullopt, std::nullopt, true))
        return false;
    m_viewModel.captions().selectCaption(captionID, cueID, true, false);
    m_drafts.synchronizeSelectedDraft();
    return *session.selectedCaptionID == captionID;
}

void CaptionFocusController::requestTextFocus(const Uuid& captionID, const std::optional<TranscriptCaptionCue::ID>& cueID)
{
    if (isGenerating() || m_viewModel.captions().transcriptSession().compositionCaptionID == captionID)
        return;
    if (!selectRow(captionID, cueID))
        return;
    raiseFocusRequest(captionID);
}

bool CaptionFocusController::moveTextFocus(const Uuid& from, int direction)
{
    const auto& transcript = m_viewModel.project->transcript;
    if (isGenerating() || !transcript)
        return false;
    const auto& captions = transcript->captions();
    const auto found = std::ranges::find_if(captions, [&from](const TranscriptCaption& caption) { return caption.id == from; });
    if (found == captions.end())
        return false;
    const auto target = (found - captions.begin()) + direction;
    if (target < 0 || target >= std::ptrdiff_t(captions.size()))
        return false;
    // Copied: committing the draft may write the transcript that holds it.
    const Uuid targetID = captions[std::size_t(target)].id;
    if (!m_drafts.commitTextDraft(std::nullopt, std::nullopt, true))
        return false;
    m_viewModel.captions().selectCaption(targetID, std::nullopt, true, true);
    m_drafts.synchronizeSelectedDraft();
    raiseFocusRequest(targetID);
    return true;
}

}
