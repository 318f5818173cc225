#pragma once

#include "app/automation/AppStateAutomation.h"

#include "app/editor/EditorViewModelServices.h"
#include "app/editor/screenshot/ScreenshotTextRecognizing.h"
#include "app/editor/tests/AutoZoomTestSupport.h"
#include "app/editor/tests/EditorSaveTestSupport.h"
#include "app/editor/tests/EditorTestSupport.h"
#include "app/state/tests/AppStateTestSupport.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <nlohmann/json.hpp>
#include <functional>
#include <optional>
#include <string>

namespace kestrovane::test {

// The automation state over one real editor, frontmost in the editor windows: a video with recorded
// keystrokes and a 16:9 source unless the test says otherwise.
struct AutomationEditingFixture {
    // First, so that the editor the windows still hold goes before its executor.
    EditorSurroundings editors;
    AppStateFixture surroundings;
    std::shared_ptr<AppStateAutomation> state = AppStateAutomation::make(surroundings.environment());
    std::shared_ptr<EditorViewModel> editor;

    struct Options {
        MediaKind mediaKind = MediaKind::video;
        bool keystrokes = true;
        std::optional<double> sourceAspectRatio = 16.0 / 9;
        std::optional<CodableRect> crop;
        // Last word on the project before the editor opens.
        std::function<void(Project&)> prepare;
        // The editor's text-recognition front end; none leaves recognition unavailable.
        std::shared_ptr<ScreenshotTextRecognizing> textRecognizer;
    };

    AutomationEditingFixture() : AutomationEditingFixture(Options {}) { }
    explicit AutomationEditingFixture(Options options)
    {
        Project project = makeProject(*editors.preferences.defaults);
        project.mediaKind = options.mediaKind;
        project.videoCropRect = options.crop;
        if (options.keystrokes)
            project.keystrokeRecording = KeystrokeRecording { { KeystrokeEvent { 1.5, 0, 0x100, "K" } } };
        if (options.prepare)
            options.prepare(project);
        auto services = editors.services();
        services.textRecognizer = std::move(options.textRecognizer);
        editor = EditorViewModel::make(std::move(project), editors.saveQueueID, std::nullopt, false, false, true, std::move(services));
        if (options.sourceAspectRatio) {
            editor->sourceAspectRatio.set(*options.sourceAspectRatio);
            if (std::isfinite(*options.sourceAspectRatio) && *options.sourceAspectRatio > 0)
                editor->sourcePixelSize.set(Size { 1920, 1920 / *options.sourceAspectRatio });
        }
        surroundings.editorWindows.frontmost = editor;
        editors.clock.advance(60);
    }

    // Lets the state's clock run to each deadline in turn, running what falls due, until nothing waits any more.
    void runWaits()
    {
        surroundings.executor.runUntilIdle();
        for (int step = 0; step < 1000; ++step) {
            const auto deadline = surroundings.executor.nextDeadline();
            if (!deadline)
                break;
            surroundings.clock.advance(std::max(0.0, *deadline - surroundings.clock.continuousNow()));
            surroundings.executor.runUntilIdle();
        }
    }

    // What an agent can see of the project, to tell that a refusal changed nothing.
    nlohmann::json snapshot() const
    {
        return AutomationProjectInfo::encode(AppStateAutomation::automationProjectInfo(*editor, std::nullopt));
    }

    // The snapshot without its undo and redo flags: what an edit and its undo change in the project.
    nlohmann::json projectSnapshot() const
    {
        auto seen = snapshot();
        seen.erase("canUndo");
        seen.erase("canRedo");
        return seen;
    }

    // How many undo steps there are, pending coalesced changes filed first; undoes them all to count.
    int undoAllFiledSteps()
    {
        editors.settleSnapshotUndo();
        return undoAllSteps(*editor);
    }
};

// A clip keeping sourceStart to sourceEnd of 30 recorded seconds, laid where its source lies, at the speed.
inline Clip keptClip(const Uuid& id, double sourceStart, double sourceEnd, double speed = 1)
{
    Clip made;
    made.id = id;
    made.sourceStart = sourceStart;
    made.sourceEnd = sourceEnd;
    made.availableStart = 0;
    made.availableEnd = 30;
    made.startTime = sourceStart;
    made.endTime = sourceEnd;
    made.speedMultiplier = speed;
    return made;
}

// The cursor, timeline and save handlers' surroundings.

// A cursor track over the project's first 12 seconds, or none.
inline std::function<void(Project&)> withCursorTrack(bool recorded = true)
{
    return [recorded](Project& project) {
        if (recorded)
            project.cursorRecording = pointerRecording(12);
        else
            project.cursorRecording.reset();
    };
}

// What an asynchronous handler answered once `settle` has run the executors dry: its value, or its
// error rethrown. Fails the test unless the completion ran exactly once.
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

// The style handlers' surroundings.

// What an edit handler answered once the state's executor has run dry. The editor is registered
// under its session first, as the window store registers it: once a lookup pins the session to the
// editor, later ones find it by its session.
template<typename Value>
Value awaitHandler(AutomationEditingFixture& fixture, const std::function<void(AutomationHandlerCompletion<Value>)>& call)
{
    fixture.surroundings.editorWindows.registeredEditors[fixture.editor->editorSessionID] = fixture.editor;
    return answerOf<Value>(call, [&fixture] { fixture.surroundings.executor.runUntilIdle(); });
}

// The automation state with one editor that saves for real in front.
struct SavingEditingFixture {
    SavingSurroundings saving;
    AppStateFixture surroundings;
    std::shared_ptr<AppStateAutomation> state = AppStateAutomation::make(surroundings.environment());
    std::shared_ptr<EditorViewModel> editor = saving.open(saving.videoProject());

    // Registered too, as the window store registers every editor: once a lookup pins the session to
    // the editor, later ones find it by its session.
    SavingEditingFixture()
    {
        surroundings.editorWindows.frontmost = editor;
        surroundings.editorWindows.registeredEditors[editor->editorSessionID] = editor;
    }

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

// The message of the automation error the call throws; fails the test when it throws nothing else.
inline std::string editFailure(const std::function<void()>& call)
{
    try {
        call();
    } catch (const AutomationCommandError& error) {
        EXPECT_EQ(error.kind(), AutomationCommandError::Kind::editFailed);
        return error.description();
    }
    ADD_FAILURE() << "no automation error";
    return {};
}

}
