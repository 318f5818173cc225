#include "app/editor/core/EditorPendingInputCommit.h"
#include "app/editor/annotations/EditorAnnotations.h"
#include "app/editor/timeline/EditorTimelineModel.h"
#include "app/editor/captions/EditorCaptions.h"
#include "app/editor/captions/TranscriptEditorSession.h"
#include "app/editor/look/EditorLook.h"
#include "app/model/tests/TranscriptTestSupport.h"
#include "app/editor/tests/EditorTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace editorViewModelUndoAvailabilityTests {

using namespace kestrovane;
using namespace kestrovane::test;

namespace {

void fileStep(EditorViewModel& editor, const std::string& actionName)
{
    editor.registerUndoRedo(actionName, [](EditorViewModel&) { }, [](EditorViewModel&) { });
}

// An editor with one step to undo and one to redo.
struct HistoryEditor {
    EditorSurroundings surroundings;
    std::shared_ptr<EditorViewModel> editor = surroundings.open();

    HistoryEditor()
    {
        surroundings.executor.runUntilIdle();
        fileStep(*editor, "Split");
        fileStep(*editor, "Trim");
        EXPECT_TRUE(editor->performUndo());
    }
};

CaptionInsertionDraft draftCaption(const EditorViewModel& editor)
{
    return { Uuid::random(), editor.project->id, Uuid::random(), timeRange(1, 2), "New" };
}

void typeCaptionText(EditorViewModel& editor)
{
    const auto document = helloWorldDocument();
    editor.captions().transcriptSession().captionTextEdit = CaptionTextEdit { editor.project->id, Uuid::random(), document, document };
}

void beginAppearanceEdit(EditorViewModel& editor)
{
    editor.captions().transcriptSession().captionAppearanceBeforeEdit = editor.project->captionAppearance;
    Project changed = *editor.project;
    changed.captionAppearance = CaptionAppearance(CaptionAppearance::Style::outline, 1.4, std::nullopt);
    editor.project.set(changed);
}

}

TEST(EditorViewModelUndoAvailability, TheHistoryDecidesWhenNothingIsPendingOrLive)
{
    EditorSurroundings surroundings;
    auto editor = surroundings.open();
    EXPECT_FALSE(editor->canUndo());
    EXPECT_FALSE(editor->canRedo());

    HistoryEditor history;
    EXPECT_TRUE(history.editor->canUndo());
    EXPECT_TRUE(history.editor->canRedo());
    EXPECT_EQ(history.editor->undoActionName(), "Split");
}

TEST(EditorViewModelUndoAvailability, ALiveDragMakesNeitherAvailable)
{
    struct Case {
        const char* name;
        std::function<void(EditorViewModel&)> beginDrag;
    };
    const Case cases[] = {
        { "a trim drag", [](EditorViewModel& editor) { editor.timeline().setTrimSnapshot(editor.timeline().captureClipsSnapshot()); } },
        { "a timing drag", [](EditorViewModel& editor) { editor.annotations().setActiveVideoAnnotationTimingEditID(Uuid::random()); } },
        { "a timing drag with text pending",
            [](EditorViewModel& editor) {
                editor.annotations().setActiveVideoAnnotationTimingEditID(Uuid::random());
                editor.pendingInputCommit()->setPending(true, Uuid::random());
            } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        HistoryEditor history;
        testCase.beginDrag(*history.editor);
        EXPECT_FALSE(history.editor->canUndo());
        EXPECT_FALSE(history.editor->canRedo());
    }
}

TEST(EditorViewModelUndoAvailability, AnEditNotYetFiledMakesUndoAvailableAndRedoNot)
{
    struct Case {
        const char* name;
        std::function<void(EditorViewModel&)> leavePending;
    };
    const Case cases[] = {
        { "uncommitted text in a text field",
            [](EditorViewModel& editor) { editor.pendingInputCommit()->setPending(true, Uuid::random()); } },
        { "an annotation edit waiting for its commit",
            [](EditorViewModel& editor) {
                editor.annotations().editCommitWorkItem() = editor.services().mainExecutor->postAfter(1, [] { });
            } },
        { "a volume change waiting to become a step", [](EditorViewModel& editor) { editor.look().setVolume(0.25); } },
        { "typed caption text", typeCaptionText },
        { "marked caption text", [](EditorViewModel& editor) { editor.captions().transcriptSession().hasMarkedCaptionText = true; } },
        { "a changed caption appearance", beginAppearanceEdit },
        { "a caption draft",
            [](EditorViewModel& editor) { editor.captions().transcriptSession().captionDraft.set(draftCaption(editor)); } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EditorSurroundings surroundings;
        auto editor = surroundings.open();
        testCase.leavePending(*editor);
        EXPECT_TRUE(editor->canUndo());
        EXPECT_FALSE(editor->canRedo());

        HistoryEditor history;
        testCase.leavePending(*history.editor);
        EXPECT_TRUE(history.editor->canUndo());
        EXPECT_FALSE(history.editor->canRedo());
    }
}

TEST(EditorViewModelUndoAvailability, CommittedTextGivesRedoBack)
{
    HistoryEditor history;
    const Uuid field = Uuid::random();
    history.editor->pendingInputCommit()->setPending(true, field);
    EXPECT_FALSE(history.editor->canRedo());

    history.editor->pendingInputCommit()->setPending(false, field);
    EXPECT_TRUE(history.editor->canRedo());
}

TEST(EditorViewModelUndoAvailability, ACaptionEditInProgressNamesTheStep)
{
    struct Case {
        const char* name;
        std::function<void(EditorViewModel&)> leavePending;
        const char* expected;
    };
    const Case cases[] = {
        { "nothing pending", [](EditorViewModel&) { }, "Split" },
        { "typed caption text", typeCaptionText, "Caption Text" },
        { "an appearance edit", beginAppearanceEdit, "Caption Appearance" },
        { "an appearance edit without a change",
            [](EditorViewModel& editor) {
                editor.captions().transcriptSession().captionAppearanceBeforeEdit = editor.project->captionAppearance;
            },
            "Split" },
        { "a draft before typed text",
            [](EditorViewModel& editor) {
                typeCaptionText(editor);
                editor.captions().transcriptSession().captionDraft.set(draftCaption(editor));
            },
            "Add Caption" },
        { "a draft with nothing typed yet",
            [](EditorViewModel& editor) {
                auto draft = draftCaption(editor);
                draft.text = " ";
                editor.captions().transcriptSession().captionDraft.set(draft);
            },
            "Split" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        HistoryEditor history;
        testCase.leavePending(*history.editor);
        EXPECT_EQ(history.editor->undoActionName(), testCase.expected);
    }
}

}
