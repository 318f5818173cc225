#include "app/automation/AppStateAutomation.h"

#include "app/editor/EditorViewModel.h"
#include "app/editor/captions/EditorCaptions.h"
#include "app/editor/captions/TranscriptEditorSession.h"

namespace kestrovane {

namespace {

using Phase = TranscriptEditorSession::Phase;

std::string phaseName(Phase phase)
{
    switch (phase) {
    case Phase::idle:
        return "idle";
    case Phase::loadingAudio:
        return "loading_audio";
    case Phase::preparing:
        return "preparing";
    case Phase::recognizing:
        return "recognizing";
    case Phase::cancelling:
        return "cancelling";
    }
    return "idle";
}

}

AutomationCaptionSummary AppStateAutomation::automationCaptionSummary(const EditorViewModel& editor, std::optional<bool> modelInstalled)
{
    const Project& project = *editor.project;
    AutomationCaptionSummary summary;
    summary.enabled = project.captionsEnabled;
    summary.modelInstalled = modelInstalled;
    if (const auto& transcript = project.transcript) {
        summary.present = true;
        summary.count = static_cast<std::int64_t>(transcript->captions().size());
        summary.language = transcript->recognition().language();
        if (const auto& pending = transcript->pendingRecognition()) {
            summary.pendingRecognition = true;
            summary.pendingRecognitionId = pending->recognition().id().string();
        }
    }
    const TranscriptEditorSession& session = editor.captions().transcriptSession();
    summary.generation.state = phaseName(*session.phase);
    if (session.operationID)
        summary.generation.runId = session.operationID->string();
    summary.generation.progress = *session.progress;
    return summary;
}

}
