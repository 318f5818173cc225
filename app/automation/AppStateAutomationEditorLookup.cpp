#include "app/automation/AppStateAutomation.h"

#include "app/editor/EditorViewModel.h"
#include "app/state/windows/EditorWindowStoring.h"
#include "platform/exec/MainExecutor.h"

namespace kestrovane {

void AppStateAutomation::automationEditorViewModel(AutomationHandlerCompletion<EditorViewModel*> completion)
{
    using Result = AutomationHandlerResult<EditorViewModel*>;
    const auto& binding = automationBinding();
    // The recording's project does not exist yet, so waiting could only run out.
    if (binding.isAwaitingRecordingOutput())
        return completion(Result::failure(std::make_exception_ptr(AutomationCommandError::noEditor())));
    auto found = [weakState = std::weak_ptr(std::static_pointer_cast<AppStateAutomation>(shared_from_this())),
                     completion](std::shared_ptr<EditorViewModel> editor) {
        auto state = weakState.lock();
        if (!state || !editor)
            return completion(Result::failure(std::make_exception_ptr(AutomationCommandError::noEditor())));
        state->automationBinding().pinProject(editor->editorSessionID);
        completion(Result::success(editor.get()));
    };
    if (binding.sourceURLAwaitingReplacement())
        automationWaitForEditorViewModel(*binding.sourceURLAwaitingReplacement(), editorLookupTimeoutMilliseconds, std::move(found));
    else
        automationWaitForEditorViewModel(binding.projectID(), editorLookupTimeoutMilliseconds, std::move(found));
}

void AppStateAutomation::automationWaitForEditorViewModel(const Url& sourceURL, int timeoutMilliseconds, EditorWait done)
{
    waitForEditor([sourceURL](const EditorWindowStoring& windows) { return windows.editorViewModel(sourceURL); }, timeoutMilliseconds,
        std::move(done));
}

void AppStateAutomation::automationWaitForEditorViewModel(const std::optional<Uuid>& projectID, int timeoutMilliseconds, EditorWait done)
{
    waitForEditor(
        [projectID](const EditorWindowStoring& windows) {
            return projectID ? windows.editorViewModel(*projectID) : windows.frontmostEditorViewModel();
        },
        timeoutMilliseconds, std::move(done));
}

void AppStateAutomation::waitForEditor(EditorLookup lookup, int timeoutMilliseconds, EditorWait done)
{
    if (auto editor = lookup(environment().editorWindows))
        return done(std::move(editor));
    if (timeoutMilliseconds < 1)
        return done(nullptr);
    pollForEditor(std::move(lookup), timeoutMilliseconds, 0, std::move(done));
}

// Every poll waits its full interval, even for a caller that no longer needs the answer: polling
// back to back would keep the main thread from registering the very editor being waited for.
void AppStateAutomation::pollForEditor(EditorLookup lookup, int timeoutMilliseconds, int elapsedMilliseconds, EditorWait done)
{
    auto weakState = std::weak_ptr(std::static_pointer_cast<AppStateAutomation>(shared_from_this()));
    environment().mainExecutor.postAfter(editorPollMilliseconds / 1000.0,
        [weakState, lookup = std::move(lookup), timeoutMilliseconds, elapsedMilliseconds, done = std::move(done)]() mutable {
            auto state = weakState.lock();
            if (!state)
                return done(nullptr);
            const int elapsed = elapsedMilliseconds + editorPollMilliseconds;
            if (auto editor = lookup(state->environment().editorWindows))
                return done(std::move(editor));
            if (elapsed >= timeoutMilliseconds)
                return done(nullptr);
            state->pollForEditor(std::move(lookup), timeoutMilliseconds, elapsed, std::move(done));
        });
}

}
