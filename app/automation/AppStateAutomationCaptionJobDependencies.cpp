#include "app/automation/AppStateAutomation.h"

#include "app/editor/EditorViewModel.h"
#include "app/editor/captions/EditorCaptions.h"
#include "app/editor/captions/generation/TranscriptionStartError.h"
#include "app/editor/core/EditorTaskSteps.h"
#include "app/state/windows/EditorWindowStoring.h"
#include "app/transcription/TranscriptionSetup.h"
#include "platform/error/CancellationError.h"
#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"

#include <algorithm>
#include <utility>

namespace kestrovane {

namespace {

using Done = AutomationCaptionJobDependencies::Done;

struct CaptionModelWait {
    std::shared_ptr<TranscriptionModelStoring> models;
    MainExecutor& executor;
    // On the executor's continuous clock, which keeps counting while the computer sleeps.
    double deadline;
    std::stop_token stop;
    Done done;
};

// One look at the store: done once it knows, else again after a pause while time is left.
void lookForUsableModel(const std::shared_ptr<CaptionModelWait>& wait)
{
    if (wait->stop.stop_requested())
        return wait->done(std::make_exception_ptr(CancellationError()));
    const auto& models = *wait->models;
    if (models.hasLoadedAvailability()) {
        const auto entries = models.entries();
        const bool usable = std::ranges::any_of(entries, [](const TranscriptionModelEntry& entry) { return entry.status == TranscriptionModelStatus::available; });
        return wait->done(usable ? nullptr : std::make_exception_ptr(TranscriptionStartError(TranscriptionStartError::Kind::modelMissing)));
    }
    // A check that ended without loading will not load by itself.
    if ((models.hasCheckedAvailability() && !models.isOperationRunning()) || wait->executor.clock().continuousNow() >= wait->deadline)
        return wait->done(std::make_exception_ptr(TranscriptionStartError(TranscriptionStartError::Kind::modelNotReady)));
    EditorTaskSteps::sleepThen(wait->executor, AppStateAutomation::captionModelPollSeconds, wait->stop, [wait] { lookForUsableModel(wait); });
}

}

AutomationCaptionJobDependencies AppStateAutomation::automationCaptionJobDependencies(const Uuid& projectID)
{
    using Found = AutomationHandlerResult<std::shared_ptr<EditorViewModel>>;
    const auto weakState = std::weak_ptr(std::static_pointer_cast<AppStateAutomation>(shared_from_this()));
    auto* executor = &environment().mainExecutor;
    auto isRegistered = [weakState, projectID](const EditorViewModel& editor) {
        auto state = weakState.lock();
        return state && state->environment().editorWindows.editorViewModel(projectID).get() == &editor;
    };

    AutomationCaptionJobDependencies dependencies;
    dependencies.resolve = [weakState, projectID](AutomationHandlerCompletion<std::shared_ptr<EditorViewModel>> done) {
        auto state = weakState.lock();
        if (!state)
            return done(Found::failure(std::make_exception_ptr(AutomationCommandError::noEditor())));
        // A job names its project: the frontmost editor never stands in for it.
        if (auto refusal = state->automationProjectPreconditionFailure(projectID.string(), false))
            return done(Found::failure(std::make_exception_ptr(AutomationCommandError::projectRefused(*refusal))));
        state->automationEditorViewModel([done = std::move(done)](AutomationHandlerResult<EditorViewModel*> lookup) {
            std::shared_ptr<EditorViewModel> editor;
            try {
                if (auto* found = lookup.take())
                    editor = found->shared_from_this();
            } catch (...) {
                return done(Found::failure(std::current_exception()));
            }
            done(Found::success(std::move(editor)));
        });
    };
    dependencies.isRegistered = isRegistered;
    dependencies.awaitModels = [executor](EditorViewModel& editor, std::stop_token stop, Done done) {
        // The store the editor's generation chooses its model from: the shared one unless the editor
        // was given its own.
        automationAwaitCaptionModels(editor.captions().defaultTranscriptionSetup(), *executor, std::move(stop), std::move(done));
    };
    dependencies.prepare = [](EditorViewModel& editor, std::stop_token stop, Done done) {
        editor.captions().prepareTranscriptionOrThrow(captionSourcePreparationTimeout, false, nullptr, std::move(stop), std::move(done));
    };
    dependencies.start = [isRegistered](EditorViewModel& editor, TranscriptGenerationCompletion::Callback completion, std::stop_token stop) {
        // Generation never starts for an editor that is not the one registered for the project.
        auto admission = [isRegistered, &editor] {
            if (!isRegistered(editor))
                throw AutomationCommandError::noEditor();
        };
        return editor.captions().startTranscriptionOrThrow(nullptr, std::nullopt, std::nullopt, admission, nullptr, std::move(completion), std::move(stop));
    };
    return dependencies;
}

void AppStateAutomation::automationAwaitCaptionModels(std::shared_ptr<TranscriptionSetup> setup, MainExecutor& executor, std::stop_token stop,
    std::function<void(std::exception_ptr)> done)
{
    if (!setup)
        setup = TranscriptionSetup::shared();
    auto& models = *setup->models;
    if (!models.hasCheckedAvailability() && !models.isOperationRunning())
        models.refreshAvailability();
    lookForUsableModel(std::make_shared<CaptionModelWait>(
        CaptionModelWait { setup->models, executor, executor.clock().continuousNow() + captionModelWaitSeconds, std::move(stop), std::move(done) }));
}

}
