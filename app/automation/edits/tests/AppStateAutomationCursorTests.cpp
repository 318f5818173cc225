#include "app/automation/tests/AppStateAutomationEditingFixture.h"

#include <cmath>
#include <limits>

namespace kestrovane::appStateAutomationCursorTests {

using namespace kestrovane;
using namespace kestrovane::test;

namespace {

const std::string noTrackMessage = "this recording has no cursor track, so there is no cursor to show, restyle or resize: the positions are "
                                   "captured while recording, and a project without them renders no cursor whatever these settings say";

std::function<void(Project&)> cursorTrackWithStyle(CursorStyle style, bool enabled)
{
    return [style, enabled](Project& project) {
        withCursorTrack()(project);
        project.cursorStyle = style;
        project.cursorEnabled = enabled;
    };
}

}

TEST(AppStateAutomationCursor, RequestsChangeStyleVisibilityAndScaleAsTheEditorStoresThem)
{
    struct Case {
        const char* name;
        CursorStyle style;
        bool enabled;
        AutomationCursorRequest request;
        CursorStyle expectedStyle;
        bool expectedEnabled;
        double expectedScale;
    };
    const Case cases[] = {
        { "showing with style none switches to the arrow", CursorStyle::none, false, { .visible = true }, CursorStyle::defaultArrow, true, 1 },
        { "showing keeps a drawable style", CursorStyle::circle, false, { .visible = true }, CursorStyle::circle, true, 1 },
        { "style none alone hides, in any case", CursorStyle::circle, true, { .style = "NONE" }, CursorStyle::none, false, 1 },
        { "a style alone shows it", CursorStyle::none, false, { .style = " Minimal\n" }, CursorStyle::minimal, true, 1 },
        { "hiding keeps the given style", CursorStyle::defaultArrow, true, { .visible = false, .style = "circle" }, CursorStyle::circle, false, 1 },
        { "hiding with style none", CursorStyle::defaultArrow, true, { .visible = false, .style = "none" }, CursorStyle::none, false, 1 },
        { "a huge scale is kept at 4", CursorStyle::defaultArrow, true, { .scale = 10 }, CursorStyle::defaultArrow, true, 4 },
        { "a tiny scale is kept at 0.5", CursorStyle::defaultArrow, true, { .scale = 0.1 }, CursorStyle::defaultArrow, true, 0.5 },
        { "all three", CursorStyle::none, false, { .visible = true, .style = "Default", .scale = 2.5 }, CursorStyle::defaultArrow, true, 2.5 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        AutomationEditingFixture fixture({ .prepare = cursorTrackWithStyle(testCase.style, testCase.enabled) });
        EditorViewModel& editor = *fixture.editor;

        const auto info = fixture.state->automationSetCursor(testCase.request, editor);

        EXPECT_EQ(editor.project->cursorStyle, testCase.expectedStyle);
        EXPECT_EQ(editor.project->cursorEnabled, testCase.expectedEnabled);
        EXPECT_EQ(editor.project->cursorScale, testCase.expectedScale);
        ASSERT_TRUE(info.cursor);
        EXPECT_EQ(info.cursor->style, rawValue(testCase.expectedStyle));
        EXPECT_EQ(info.cursor->visible, testCase.expectedEnabled);
        EXPECT_EQ(info.cursor->scale, testCase.expectedScale);
        // The whole command is one entry, already filed when the reply is built.
        EXPECT_FALSE(editor.hasPendingEditorSnapshotUndo());
        ASSERT_TRUE(editor.performUndo());
        EXPECT_EQ(editor.project->cursorStyle, testCase.style);
        EXPECT_EQ(editor.project->cursorEnabled, testCase.enabled);
        EXPECT_EQ(editor.project->cursorScale, 1);
        EXPECT_FALSE(editor.canUndo());
    }
}

TEST(AppStateAutomationCursor, RefusalsComeInOrderAndChangeNothing)
{
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        MediaKind mediaKind;
        bool recorded;
        AutomationCursorRequest request;
        std::string message;
    };
    const Case cases[] = {
        { "nothing asked, before the project is looked at", MediaKind::screenshot, false, {},
            "edit.cursor needs at least one of \"visible\" (whether the recorded cursor is drawn), \"style\" (none, default, minimal, circle) "
            "or \"scale\" (cursor size, 1 = the recorded size)" },
        { "a screenshot", MediaKind::screenshot, true, { .visible = true },
            "edit.cursor needs a video project; this is a screenshot project. A screenshot has no recorded cursor to draw" },
        { "no cursor track, even for hiding", MediaKind::video, false, { .visible = false }, noTrackMessage },
        { "no cursor track, before the style", MediaKind::video, false, { .style = "arrow" }, noTrackMessage },
        { "an unknown style, echoed as sent", MediaKind::video, true, { .style = " arrow", .scale = infinity },
            "\"style\" must be one of: none, default, minimal, circle (got  arrow)" },
        { "a retired style", MediaKind::video, true, { .style = "crosshair" }, "\"style\" must be one of: none, default, minimal, circle (got crosshair)" },
        { "a scale that is not finite", MediaKind::video, true, { .visible = true, .style = "none", .scale = std::nan("") },
            "\"scale\" is not a finite number: nan" },
        { "showing with style none", MediaKind::video, true, { .visible = true, .style = "None" },
            "\"style\": \"none\" hides the cursor, so it contradicts \"visible\": true \u2014 send a drawable style (default, minimal, circle) to "
            "show the cursor, or \"style\": \"none\" on its own to hide it" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        AutomationEditingFixture fixture({ .mediaKind = testCase.mediaKind, .prepare = withCursorTrack(testCase.recorded) });
        EditorViewModel& editor = *fixture.editor;
        const auto before = fixture.state->automationProjectInfo(editor);

        EXPECT_EQ(editFailure([&] { fixture.state->automationSetCursor(testCase.request, editor); }), testCase.message);

        EXPECT_EQ(fixture.state->automationProjectInfo(editor), before);
        EXPECT_FALSE(editor.canUndo());
        EXPECT_FALSE(editor.hasPendingEditorSnapshotUndo());
    }
}

}
