#include "app/automation/tests/AppStateAutomationEditingFixture.h"
#include "app/editor/annotations/EditorAnnotations.h"

#include <gtest/gtest.h>

namespace kestrovane::appStateAutomationHistoryTests {

using namespace kestrovane;
using namespace kestrovane::test;

namespace {

using StopReason = AutomationHistoryResult::StopReason;

// Two crop steps, then a step without a name.
void fileThreeSteps(AutomationEditingFixture& fixture)
{
    auto& editor = *fixture.editor;
    fixture.state->automationSetCrop({ AutomationRectInfo { 0.1, 0.1, 0.5, 0.5 }, std::nullopt, std::nullopt }, editor);
    fixture.state->automationSetCrop({ AutomationRectInfo { 0.2, 0.2, 0.5, 0.5 }, std::nullopt, std::nullopt }, editor);
    editor.registerUndoRedo("", [](EditorViewModel&) {}, [](EditorViewModel&) {});
}

void expectNearCrop(const EditorViewModel& editor, const Rect& expected)
{
    const auto& crop = editor.project->videoCropRect;
    ASSERT_TRUE(crop);
    expectNearRect(Rect { crop->x, crop->y, crop->width, crop->height }, expected, 1e-9);
}

}

TEST(AppStateAutomationHistory, EachStepIsOneUndoOrRedoNamedInTheOrderPerformed)
{
    AutomationEditingFixture fixture;
    auto& editor = *fixture.editor;
    fileThreeSteps(fixture);

    auto result = fixture.state->automationHistory(AutomationHistoryAction::undo, 2, editor);
    EXPECT_EQ(result.action, AutomationHistoryAction::undo);
    EXPECT_EQ(result.requestedSteps, 2);
    EXPECT_EQ(result.actionNames, (std::vector<std::string> { "", "Crop" }));
    EXPECT_EQ(result.stopReason, StopReason::completed);
    expectNearCrop(editor, { 0.1, 0.1, 0.5, 0.5 });
    ASSERT_TRUE(result.project.crop);
    EXPECT_NEAR(result.project.crop->width, 0.5, 1e-9);

    // 5 undos where one is left: one name, then nothing to undo.
    result = fixture.state->automationHistory(AutomationHistoryAction::undo, 5, editor);
    EXPECT_EQ(result.actionNames, (std::vector<std::string> { "Crop" }));
    EXPECT_EQ(result.stopReason, StopReason::empty);
    EXPECT_FALSE(editor.project->videoCropRect);
    EXPECT_FALSE(result.project.crop);

    result = fixture.state->automationHistory(AutomationHistoryAction::redo, 10, editor);
    EXPECT_EQ(result.actionNames, (std::vector<std::string> { "Crop", "Crop", "" }));
    EXPECT_EQ(result.stopReason, StopReason::empty);
    expectNearCrop(editor, { 0.2, 0.2, 0.5, 0.5 });

    // The history is the editor's own: the menus' Undo sees the same steps.
    EXPECT_EQ(undoAllSteps(editor), 3);
}

TEST(AppStateAutomationHistory, AnUnfinishedEditBlocksBeforeTheHistoryIsTouched)
{
    AutomationEditingFixture fixture;
    auto& editor = *fixture.editor;
    fileThreeSteps(fixture);
    editor.annotations().setActiveVideoAnnotationTimingEditID(Uuid::random());
    const auto before = fixture.snapshot();

    const auto result = fixture.state->automationHistory(AutomationHistoryAction::undo, 3, editor);
    EXPECT_TRUE(result.actionNames.empty());
    EXPECT_EQ(result.stopReason, StopReason::blocked);
    EXPECT_EQ(fixture.snapshot(), before);

    editor.annotations().setActiveVideoAnnotationTimingEditID(std::nullopt);
    EXPECT_EQ(undoAllSteps(editor), 3);
}

TEST(AppStateAutomationHistory, AStepCountOutsideOneToTenIsRefusedBeforeAnyStep)
{
    for (const int steps : { 0, 11, -1 }) {
        SCOPED_TRACE(steps);
        AutomationEditingFixture fixture;
        fileThreeSteps(fixture);
        EXPECT_EQ(editFailure([&] { fixture.state->automationHistory(AutomationHistoryAction::redo, steps, *fixture.editor); }),
            "history steps must be an integer from 1 through 10");
        EXPECT_EQ(undoAllSteps(*fixture.editor), 3);
    }
}

}
