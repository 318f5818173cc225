#pragma once

#include "app/automation/AppStateAutomation.h"
#include "app/editor/EditorViewModel.h"
#include "app/editor/tests/EditorTestSupport.h"
#include "app/state/tests/AppStateTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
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

// What a handler that answers through a completion gives, once the executor has run the work it
// posted; its failure is rethrown, and a handler that never answers fails the test.
template<typename Value>
Value awaitHandler(EditingFixture& fixture, const std::function<void(AutomationHandlerCompletion<Value>)>& call)
{
    // Once a handler has pinned the session to the editor, later lookups find it by its project.
    fixture.surroundings.editorWindows.registeredEditors[fixture.editor->editorSessionID] = fixture.editor;
    std::optional<AutomationHandlerResult<Value>> answer;
    int answers = 0;
    call([&](AutomationHandlerResult<Value> result) {
        ++answers;
        answer.emplace(std::move(result));
    });
    fixture.surroundings.executor.runUntilIdle();
    EXPECT_EQ(answers, 1);
    if (!answer)
        throw std::logic_error("the handler did not answer");
    return answer->take();
}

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
