#include "app/ui/editor/captions/InspectorCaptionExternalActions.h"

#include "app/editor/EditorViewModel.h"
#include "app/editor/captions/EditorCaptions.h"
#include "app/state/settings/SettingsOpener.h"
#include "app/ui/editor/captions/CaptionIdentifiers.h"
#include "app/transcription/models/TranscriptionModelStore.h"
#include "platform/exec/MainExecutor.h"

namespace kestrovane {

InspectorCaptionExternalActions InspectorCaptionExternalActions::live(const std::shared_ptr<EditorViewModel>& viewModel,
    const std::shared_ptr<TranscriptionModelStore>& models, MainExecutor& executor, SettingsOpener& settings)
{
    InspectorCaptionExternalActions actions;
    actions.prepareAudio = [weakEditor = std::weak_ptr(viewModel), &executor](std::function<void()> done) {
        executor.post([weakEditor, done = std::move(done)] {
            if (auto editor = weakEditor.lock())
                return editor->captions().prepareTranscription(done);
            if (done)
                done();
        });
    };
    actions.generate = onLiveEditor(viewModel, [](EditorViewModel& editor) { editor.captions().startTranscription(); });
    actions.cancelGeneration = onLiveEditor(viewModel, [](EditorViewModel& editor) {
        editor.captions().cancelTranscriptGeneration(TranscriptGenerationCancellation::user);
    });
    actions.cancelModelPreparation = [weakModels = std::weak_ptr(models)] {
        auto store = weakModels.lock();
        if (store && store->isOperationRunning())
            store->cancelOperation();
    };
    actions.openSettings = onLiveEditor(viewModel, [&settings](EditorViewModel&) { settings.open(SettingsOpener::Tab::transcription); });
    actions.exportSRT = onLiveEditor(viewModel, [](EditorViewModel& editor) { editor.captions().exportTranscriptSRT(); });
    return actions;
}

}
