#include "app/editor/EditorViewModel.h"

#include "app/editor/TranscriptEditorSession.h"
#include "app/model/captions/TranscriptError.h"
#include "platform/text/Localizer.h"

namespace kestrovane {

// The newer recognition waiting beside edited captions replaces them whole; undo brings back the edited
// captions with the recognition still waiting.
void EditorViewModel::acceptReplacementTranscript()
{
    if (!finishCaptionInput() || !project->transcript)
        return;
    const auto& pending = project->transcript->pendingRecognition();
    if (!pending) {
        transcriptSession().errorMessage.set(
            transcriptionErrorMessage(std::make_exception_ptr(TranscriptError(TranscriptError::Kind::noPendingRecognition))));
        return;
    }
    const TranscriptDocument accepted(*pending);
    applyTranscriptChange(accepted, Localizer::shared().localizedString("Captions"), std::nullopt);
}

}
