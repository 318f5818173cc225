#pragma once

#include "app/automation/AppStateAutomation.h"
#include "app/editor/EditorViewModel.h"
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
