#include "app/automation/tests/AutomationEditRefusal.h"
#include "app/editor/look/EditorLook.h"
#include "app/editor/zoom/EditorZoom.h"

#include <functional>
#include <string>
#include <vector>

namespace kestrovane::appStateAutomationEditStepsTests {

using namespace kestrovane;
using namespace kestrovane::test;

namespace {

using EditStep = void (*)(EditorViewModel&, const std::function<void()>&);

struct NamedStep {
    const char* name;
    EditStep step;
};

const NamedStep editSteps[] = {
    { "cursor", &AppStateAutomation::automationPerformCursorEdit },
    { "style", &AppStateAutomation::automationPerformStyleEdit },
    { "framing", &AppStateAutomation::automationPerformFramingEdit },
};

const Uuid spanID = *Uuid::fromString("5A000000-0000-4000-8000-0000000000AB");

void addSpan(Project& project)
{
    ZoomSpan span;
    span.id = spanID;
    span.startTime = 1;
    span.endTime = 3;
    span.zoomLevel = 1.5;
    span.mode = ZoomMode::manual;
    span.manualCenter = Point { 0.5, 0.5 };
    project.zoomSpans = { span };
}

double spanLevel(const EditorViewModel& editor) { return editor.project->zoomSpans.front().zoomLevel; }

}

TEST(AppStateAutomationEditSteps, EachAutomatedChangeIsItsOwnUndoEntryEvenInQuickSuccession)
{
    for (const auto& [name, step] : editSteps) {
        SCOPED_TRACE(name);
        AutomationEditingFixture fixture;
        fixture.editor->updateProject(addSpan);
        EditorViewModel& editor = *fixture.editor;
        // Interactive zoom-level changes this close together would merge into one entry.
        step(editor, [&] { editor.zoom().setZoomLevel(spanID, 2); });
        fixture.editors.clock.advance(0.1);
        step(editor, [&] { editor.zoom().setZoomLevel(spanID, 3); });
        EXPECT_EQ(spanLevel(editor), 3);
        ASSERT_TRUE(editor.performUndo());
        EXPECT_EQ(spanLevel(editor), 2);
        ASSERT_TRUE(editor.performUndo());
        EXPECT_EQ(spanLevel(editor), 1.5);
        EXPECT_FALSE(editor.canUndo());
    }
}

TEST(AppStateAutomationEditSteps, ACoalescingLookChangeIsFiledInsideTheStepAsOneEntry)
{
    for (const auto& [name, step] : editSteps) {
        SCOPED_TRACE(name);
        AutomationEditingFixture fixture;
        EditorViewModel& editor = *fixture.editor;
        const Project before = *editor.project;
        // One command that changes the cursor twice and the padding once.
        step(editor, [&] {
            editor.look().setCursorScale(2);
            editor.look().applyCursorStyleSelection(CursorStyle::circle);
            editor.look().setCanvasScale(0.8);
        });
        // Nothing waits for the setters' pause: the entry is already there when the reply is built.
        EXPECT_FALSE(editor.hasPendingEditorSnapshotUndo());
        EXPECT_FALSE(editor.coalescedUndo().isFlushing());
        EXPECT_TRUE(editor.canUndo());
        EXPECT_EQ(editor.project->cursorScale, 2);
        EXPECT_EQ(editor.project->cursorStyle, CursorStyle::circle);
        EXPECT_NE(editor.project->look.canvasScale, before.look.canvasScale);
        fixture.editors.settleSnapshotUndo();
        ASSERT_TRUE(editor.performUndo());
        EXPECT_EQ(editor.project->cursorScale, before.cursorScale);
        EXPECT_EQ(editor.project->cursorStyle, before.cursorStyle);
        EXPECT_EQ(editor.project->look.canvasScale, before.look.canvasScale);
        EXPECT_FALSE(editor.canUndo());
    }
}

TEST(AppStateAutomationEditSteps, AnInteractiveChangeStillPendingIsFiledBelowTheCommand)
{
    AutomationEditingFixture fixture;
    EditorViewModel& editor = *fixture.editor;
    const double scaleBefore = editor.project->cursorScale;
    editor.look().setCursorScale(3);
    ASSERT_TRUE(editor.hasPendingEditorSnapshotUndo());
    AppStateAutomation::automationPerformCursorEdit(editor, [&] { editor.look().applyCursorStyleSelection(CursorStyle::dot); });
    EXPECT_FALSE(editor.hasPendingEditorSnapshotUndo());
    ASSERT_TRUE(editor.performUndo());
    EXPECT_EQ(editor.project->cursorScale, 3);
    EXPECT_NE(editor.project->cursorStyle, CursorStyle::dot);
    ASSERT_TRUE(editor.performUndo());
    EXPECT_EQ(editor.project->cursorScale, scaleBefore);
    EXPECT_FALSE(editor.canUndo());
}

}
