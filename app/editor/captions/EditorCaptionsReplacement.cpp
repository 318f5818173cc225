#include "app/editor/captions/EditorCaptions.h"

#include "app/editor/core/EditorCore.h"
#include "app/editor/captions/TranscriptEditorSession.h"
#include "app/model/captions/TranscriptError.h"
#include "platform/text/Localizer.h"

namespace kestrovane {

// The newer recognition waiting beside edited captions replaces them whole; undo brings back the edited
// captions with the recognition still waiting.
void EditorCaptions::acceptReplacementTranscript()
{
    if (!finishCaptionInput() || !m_core.project->transcript)
        return;
    const auto& pending = m_core.project->transcript->pendingRecognition();
    if (!pending) {
        m_session->errorMessage.set(
            transcriptionErrorMessage(std::make_exception_ptr(TranscriptError(TranscriptError::Kind::noPendingRecognition))));
        return;
    }
    const TranscriptDocument accepted(*pending);
    applyTranscriptChange(accepted, Localizer::shared().localizedString("Captions"), std::nullopt);
}

}
