#pragma once

#include "app/automation/AppStateAutomation.h"
#include "app/editor/EditorViewModel.h"
#include "app/editor/tests/AutoZoomTestSupport.h"
#include "app/editor/tests/EditorSaveTestSupport.h"
#include "app/editor/tests/EditorTestSupport.h"
#include "app/state/tests/AppStateTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kestrovane::test {

// The automation state with one real headless editor in front, on a main executor the test drives.
struct EditingFixture {
    // First, so that the editors the windows still hold go before their executor.
    EditorSurroundings editors;
    AppStateFixture surroundings;
    std::shared_ptr<AppStateAutomation> state = AppStateAutomation::make(surroundings.environment());
    std::shared_ptr<EditorViewModel> editor;

    explicit EditingFixture(MediaKind mediaKind = MediaKind::video, const std::function<void(Project&)>& prepare = {})
    {
        Project project = makeProject(*editors.preferences.defaults);
        project.mediaKind = mediaKind;
        if (prepare)
            prepare(project);
        editor = editors.open(std::move(project), true, false, Uuid::random());
        surroundings.editorWindows.frontmost = editor;
    }
};

// The cursor, timeline and save handlers' surroundings.

// A project of the media kind with a cursor track, or none, over its one 12.5-second clip.
inline std::function<void(Project&)> withCursorTrack(bool recorded = true)
{
    return [recorded](Project& project) {
        if (recorded)
            project.cursorRecording = pointerRecording(12);
        else
            project.cursorRecording.reset();
    };
}

// What an asynchronous handler answered, after the test's executors ran dry: its value, or its error
// rethrown. Fails the test unless the completion ran exactly once.
template<typename Value>
Value answerOf(const std::function<void(AutomationHandlerCompletion<Value>)>& call, const std::function<void()>& settle)
{
    std::vector<AutomationHandlerResult<Value>> answers;
    call([&](AutomationHandlerResult<Value> answer) { answers.push_back(std::move(answer)); });
    settle();
    if (answers.size() != 1) {
        ADD_FAILURE() << "the completion ran " << answers.size() << " times";
        throw std::logic_error("no single answer");
    }
    return answers.front().take();
}

// The automation state with one editor that saves for real in front.
struct SavingEditingFixture {
    SavingSurroundings saving;
    AppStateFixture surroundings;
    std::shared_ptr<AppStateAutomation> state = AppStateAutomation::make(surroundings.environment());
    std::shared_ptr<EditorViewModel> editor = saving.open(saving.videoProject());

    SavingEditingFixture() { surroundings.editorWindows.frontmost = editor; }

    // The handler's answer once the save queue and the package writer have run.
    AutomationSavedProject save(const std::optional<std::string>& path)
    {
        return answerOf<AutomationSavedProject>([&](auto completion) { state->automationSaveProject(path, std::move(completion)); },
            [this] {
                surroundings.executor.runUntilIdle();
                saving.settle();
            });
    }
};

// The message of the edit failure the call throws; none when it passes, or fails otherwise.
inline std::optional<std::string> editFailure(const std::function<void()>& call)
{
    try {
        call();
    } catch (const AutomationCommandError& error) {
        if (error.kind() == AutomationCommandError::Kind::editFailed)
            return error.description();
        ADD_FAILURE() << "not an edit failure: " << error.description();
        return "";
    }
    return std::nullopt;
}

}
