#include "app/automation/tests/AppStateAutomationEditingFixture.h"
#include "app/editor/annotations/EditorAnnotations.h"

#include "app/editor/core/EditorPendingEditError.h"

#include <gtest/gtest.h>

#include <limits>

namespace kestrovane::appStateAutomationKeystrokesTests {

using namespace kestrovane;
using namespace kestrovane::test;

namespace {

using Options = AutomationEditingFixture::Options;

const std::string noKeystrokes = "this recording has no recorded keystrokes to show, hide or resize";

}

TEST(AppStateAutomationKeystrokes, RefusalsComeInOrderAndChangeNothing)
{
    struct Case {
        const char* name;
        Options options;
        AutomationKeystrokeRequest request;
        std::string message;
    };
    const std::vector<Case> cases = {
        { "neither", {}, {}, "edit.keystrokes needs visible and/or scale" },
        { "a scale below 0.5", {}, { true, 0.49 }, "keystroke scale must be a finite number from 0.5 through 2" },
        { "a scale above 2", {}, { std::nullopt, 2.01 }, "keystroke scale must be a finite number from 0.5 through 2" },
        { "a NaN scale", {}, { std::nullopt, std::numeric_limits<double>::quiet_NaN() }, "keystroke scale must be a finite number from 0.5 through 2" },
        { "an infinite scale", {}, { std::nullopt, std::numeric_limits<double>::infinity() },
            "keystroke scale must be a finite number from 0.5 through 2" },
        { "a screenshot is refused before its recording is looked at", { .mediaKind = MediaKind::screenshot, .keystrokes = false }, { true, std::nullopt },
            "edit.keystrokes requires a video project" },
        { "a video recorded without keystrokes", { .keystrokes = false }, { true, std::nullopt }, noKeystrokes },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        AutomationEditingFixture fixture(testCase.options);
        const auto before = fixture.snapshot();
        EXPECT_EQ(editFailure([&] { fixture.state->automationSetKeystrokes(testCase.request, *fixture.editor); }), testCase.message);
        EXPECT_EQ(fixture.snapshot(), before);
        EXPECT_EQ(fixture.undoAllFiledSteps(), 0);
    }
}

TEST(AppStateAutomationKeystrokes, ARecordingWithoutEventsHasNothingToShow)
{
    AutomationEditingFixture fixture(Options { .keystrokes = false });
    auto project = *fixture.editor->project;
    project.keystrokeRecording = KeystrokeRecording {};
    fixture.editor->project.set(project);
    EXPECT_EQ(editFailure([&] { fixture.state->automationSetKeystrokes({ true, std::nullopt }, *fixture.editor); }), noKeystrokes);
}

TEST(AppStateAutomationKeystrokes, AnUnfinishedEditThatCannotBeCommittedRefusesTheChange)
{
    AutomationEditingFixture fixture;
    auto& editor = *fixture.editor;
    editor.annotations().setActiveVideoAnnotationTimingEditID(Uuid::random());
    try {
        fixture.state->automationSetKeystrokes({ true, 1.5 }, editor);
        ADD_FAILURE() << "the change went through";
    } catch (const EditorPendingEditError& error) {
        EXPECT_EQ(error.message(), "Finish the current edit, then try again.");
    }
    EXPECT_FALSE(editor.project->keystrokeOverlayEnabled);
    EXPECT_EQ(editor.project->keystrokeOverlayScale, 1);
    editor.annotations().setActiveVideoAnnotationTimingEditID(std::nullopt);
    EXPECT_EQ(fixture.undoAllFiledSteps(), 0);
}

TEST(AppStateAutomationKeystrokes, AcceptedChangesAreOneUndoStepFiledAtOnce)
{
    struct Case {
        const char* name;
        AutomationKeystrokeRequest request;
        bool visible;
        double scale;
        int steps;
    };
    const Case cases[] = {
        { "visible and scale together", { true, 2 }, true, 2, 1 },
        { "the smallest scale", { std::nullopt, 0.5 }, false, 0.5, 1 },
        { "the largest scale", { std::nullopt, 2 }, false, 2, 1 },
        { "visible as it already is", { false, std::nullopt }, false, 1, 0 },
        { "the scale as it already is", { std::nullopt, 1 }, false, 1, 0 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        AutomationEditingFixture fixture;
        auto& editor = *fixture.editor;
        const auto before = *editor.project;
        const auto info = fixture.state->automationSetKeystrokes(testCase.request, editor);
        EXPECT_EQ(editor.project->keystrokeOverlayEnabled, testCase.visible);
        EXPECT_EQ(editor.project->keystrokeOverlayScale, testCase.scale);
        // Filed now, not after the editor's coalescing delay.
        EXPECT_FALSE(editor.hasPendingEditorSnapshotUndo());
        EXPECT_EQ(fixture.undoAllFiledSteps(), testCase.steps);
        EXPECT_EQ(editor.project->keystrokeOverlayEnabled, before.keystrokeOverlayEnabled);
        EXPECT_EQ(editor.project->keystrokeOverlayScale, before.keystrokeOverlayScale);
    }
}

}
