#include "app/editor/TranscriptEditorSession.h"

namespace kestrovane {

TranscriptEditorSession::~TranscriptEditorSession()
{
    if (m_generation && m_phase != Phase::cancelling && m_generation->cancelOperation)
        m_generation->cancelOperation();
}

std::optional<Uuid> TranscriptEditorSession::operationID() const
{
    if (!m_generation)
        return std::nullopt;
    return m_generation->operationID;
}

std::optional<TranscriptGenerationCancellation> TranscriptEditorSession::generationCancellation() const
{
    if (!m_generation)
        return std::nullopt;
    return m_generation->cancellation;
}

void TranscriptEditorSession::startGeneration(const Uuid& operationID, std::function<void()> cancelOperation)
{
    m_errorMessage.reset();
    m_generation = Generation { operationID, std::move(cancelOperation), std::nullopt };
    m_phase = Phase::preparing;
}

void TranscriptEditorSession::finish(const Uuid& operationID)
{
    if (!m_generation || m_generation->operationID != operationID)
        return;
    m_generation.reset();
    m_phase = Phase::idle;
    // Shown only now, together with the return to idle, so the inspector never reads "stopped" beside
    // a generation that is still winding down.
    if (m_pendingCancellationMessage)
        m_errorMessage = std::move(m_pendingCancellationMessage);
    m_pendingCancellationMessage.reset();
}

void TranscriptEditorSession::cancel(TranscriptGenerationCancellation cause)
{
    if (!m_generation)
        return;
    if (!m_generation->cancellation)
        m_generation->cancellation = cause;
    // Stopping a task twice asks nothing more of it.
    if (m_phase == Phase::cancelling)
        return;
    m_phase = Phase::cancelling;
    // A copy: the action may end the generation at once, which destroys the stored one.
    auto cancelOperation = m_generation->cancelOperation;
    if (cancelOperation)
        cancelOperation();
}

void TranscriptEditorSession::cancel(const std::string& reason)
{
    if (!m_generation || m_phase == Phase::cancelling)
        return;
    m_pendingCancellationMessage = reason;
    cancel(TranscriptGenerationCancellation::sourceChanged);
}

void TranscriptEditorSession::sourceDidChange()
{
    withdrawStaleMessages();
    cancel(TranscriptGenerationCancellation::sourceChanged);
    if (!m_generation)
        m_phase = Phase::idle;
    clearSelectionAndDraft();
    // Edits of the old source's captions are dropped, not filed.
    m_hasMarkedCaptionText = false;
    m_captionTextEdit.reset();
    m_captionAppearanceBeforeEdit.reset();
}

void TranscriptEditorSession::recognitionDidChange()
{
    withdrawStaleMessages();
    clearSelectionAndDraft();
}

void TranscriptEditorSession::showCaptionOperationError(std::string message)
{
    m_captionOperationErrorMessage = message;
    m_errorMessage = std::move(message);
}

// Only a message still on display is withdrawn; a generation's error or cancellation text stays.
void TranscriptEditorSession::withdrawStaleMessages()
{
    if (m_errorMessage == m_captionOperationErrorMessage)
        m_errorMessage.reset();
    m_captionOperationErrorMessage.reset();
}

void TranscriptEditorSession::clearSelectionAndDraft()
{
    m_selectedCaptionID.reset();
    m_selectedCueID.reset();
    m_captionDraft.reset();
}

}
