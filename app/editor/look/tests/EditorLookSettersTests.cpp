#include "app/editor/look/EditorLook.h"
#include "app/editor/tests/EditorTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace editorLookSettersTests {

using namespace kestrovane;
using namespace kestrovane::test;

// Out-of-range values are clamped, the change is stamped, and it waits in its group's burst.
TEST(EditorViewModelLookSetters, SettersClampStampAndRecordInTheirGroup)
{
    struct Case {
        const char* name;
        std::function<void(EditorViewModel&, double)> set;
        std::function<double(const Project&)> read;
        double value;
        double stored;
        EditorSnapshotUndoKey key;
    };
    const auto cursorScale = [](EditorViewModel& e, double v) { e.look().setCursorScale(v); };
    const auto readCursorScale = [](const Project& p) { return p.cursorScale; };
    const auto volume = [](EditorViewModel& e, double v) { e.look().setVolume(v); };
    const auto readVolume = [](const Project& p) { return p.volume; };
    const auto blur = [](EditorViewModel& e, double v) { e.look().setCanvasBackgroundBlurRadius(v); };
    const auto readBlur = [](const Project& p) { return p.look.canvasBackgroundBlurRadius; };
    const Case cases[] = {
        { "cursor scale in range", cursorScale, readCursorScale, 2.25, 2.25, EditorSnapshotUndoKey::cursor },
        { "cursor scale below", cursorScale, readCursorScale, 0.1, 0.5, EditorSnapshotUndoKey::cursor },
        { "cursor scale above", cursorScale, readCursorScale, 9, 4, EditorSnapshotUndoKey::cursor },
        { "volume in range", volume, readVolume, 0.3, 0.3, EditorSnapshotUndoKey::audio },
        { "volume below", volume, readVolume, -1, 0, EditorSnapshotUndoKey::audio },
        { "volume above", volume, readVolume, 1.5, 1, EditorSnapshotUndoKey::audio },
        { "blur in range", blur, readBlur, 12, 12, EditorSnapshotUndoKey::style },
        { "blur below", blur, readBlur, -3, 0, EditorSnapshotUndoKey::style },
        { "blur above", blur, readBlur, 500, 120, EditorSnapshotUndoKey::style },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EditorSurroundings surroundings;
        const auto editor = surroundings.open();
        surroundings.clock.advance(30);

        testCase.set(*editor, testCase.value);

        EXPECT_EQ(testCase.read(*editor->project), testCase.stored);
        EXPECT_EQ(editor->project->updatedAt, surroundings.clock.wallNow());
        ASSERT_EQ(editor->coalescedUndo().pendingInFlushOrder(), std::vector { testCase.key });
    }
}

// The player follows the volume at once, and stays silent while the project is muted.
TEST(EditorViewModelLookSetters, VolumeDrivesThePlayer)
{
    for (const bool muted : { false, true }) {
        SCOPED_TRACE(muted ? "muted" : "audible");
        EditorSurroundings surroundings;
        Project project = makeProject(*surroundings.preferences.defaults);
        project.isMuted = muted;
        const auto editor = surroundings.open(project);

        editor->look().setVolume(0.6);

        EXPECT_EQ(surroundings.player->volume(), muted ? 0.0f : 0.6f);
        editor->look().setVolume(1.5);
        EXPECT_EQ(editor->project->volume, 1.0);
        EXPECT_EQ(surroundings.player->volume(), muted ? 0.0f : 1.0f);
    }
}

// While an undo or redo applies a state, setters only apply their change.
TEST(EditorViewModelLookSetters, SuppressedSettersRecordNothing)
{
    EditorSurroundings surroundings;
    const auto editor = surroundings.open();
    const auto applying = editor->coalescedUndo().applyingUndo();

    editor->look().setCursorScale(3);
    editor->look().setVolume(0.1);
    editor->look().setCanvasBackgroundBlurRadius(5);

    EXPECT_EQ(editor->project->cursorScale, 3);
    EXPECT_EQ(editor->project->volume, 0.1);
    EXPECT_EQ(editor->project->look.canvasBackgroundBlurRadius, 5);
    EXPECT_FALSE(editor->hasPendingEditorSnapshotUndo());
    EXPECT_EQ(editor->coalescedUndo().scheduleCount(), 0u);
}

namespace {

void settle(EditorSurroundings& surroundings, double seconds = 0.36)
{
    surroundings.clock.advance(seconds);
    surroundings.executor.runUntilIdle();
}

// Everything the three look groups put back on undo.
struct LookState {
    EditorStyleUndoSnapshot style;
    EditorCursorUndoSnapshot cursor;
    EditorAudioUndoSnapshot audio;

    explicit LookState(const EditorViewModel& editor)
        : style(editor)
        , cursor(editor)
        , audio(editor)
    {
    }
    bool operator==(const LookState&) const = default;
};

RGBAColor blue { 0.1, 0.2, 0.9, 1 };
RGBAColor orange { 1, 0.5, 0, 1 };

}

// Each operation writes its fields, files one step under its group's name once the burst is over, and
// that step takes back exactly this change and redoes it.
TEST(EditorViewModelLookSetters, EveryOperationIsOneStepUnderItsName)
{
    using Key = EditorSnapshotUndoKey;
    struct Case {
        const char* name;
        std::function<void(Project&)> prepare;
        std::function<void(EditorViewModel&)> operation;
        std::function<bool(const Project&)> applied;
        Key key;
        const char* actionName;
    };
    const auto none = [](Project&) { };
    const CanvasMeshGradient mesh { .nodes = { { 0.2, 0.3, orange, 1 } }, .baseColor = blue, .softness = 0.4 };
    const Case cases[] = {
        { "cursor off", none, [](auto& e) { e.look().setCursorEnabled(false); }, [](const Project& p) { return !p.cursorEnabled; }, Key::cursor, "Cursor" },
        { "cursor scale", none, [](auto& e) { e.look().setCursorScale(2.5); }, [](const Project& p) { return p.cursorScale == 2.5; }, Key::cursor, "Cursor" },
        { "no cursor style", none, [](auto& e) { e.look().applyCursorStyleSelection(CursorStyle::none); },
            [](const Project& p) { return p.cursorStyle == CursorStyle::none && !p.cursorEnabled; }, Key::cursor, "Cursor" },
        { "a cursor style switches the cursor on", [](Project& p) { p.cursorEnabled = false; },
            [](auto& e) { e.look().applyCursorStyleSelection(CursorStyle::circle); },
            [](const Project& p) { return p.cursorStyle == CursorStyle::circle && p.cursorEnabled; }, Key::cursor, "Cursor" },
        { "smoothing", none, [](auto& e) { e.look().setCursorMotionSmoothingEnabled(false); },
            [](const Project& p) { return !p.cursorMotionSmoothingEnabled; }, Key::cursor, "Cursor" },
        { "click highlight", none, [](auto& e) { e.look().setClickHighlightEnabled(true); }, [](const Project& p) { return p.clickHighlightEnabled; },
            Key::cursor, "Cursor" },
        { "keystroke overlay", none, [](auto& e) { e.look().setKeystrokeOverlayEnabled(true); },
            [](const Project& p) { return p.keystrokeOverlayEnabled; }, Key::cursor, "Keystrokes" },
        { "keystroke scale above the range", none, [](auto& e) { e.look().setKeystrokeOverlayScale(3); },
            [](const Project& p) { return p.keystrokeOverlayScale == 2.0; }, Key::cursor, "Keystrokes" },
        { "keystroke scale not finite", [](Project& p) { p.keystrokeOverlayScale = 1.5; },
            [](auto& e) { e.look().setKeystrokeOverlayScale(std::nan("")); }, [](const Project& p) { return p.keystrokeOverlayScale == 1.0; },
            Key::cursor, "Keystrokes" },
        { "remove keystrokes", [](Project& p) {
             p.keystrokeRecording = KeystrokeRecording {};
             p.keystrokeOverlayEnabled = true;
         },
            [](auto& e) { e.look().removeKeystrokeRecording(); },
            [](const Project& p) { return !p.keystrokeRecording && !p.keystrokeOverlayEnabled; }, Key::cursor, "Remove Keystrokes" },
        { "volume", none, [](auto& e) { e.look().setVolume(0.25); }, [](const Project& p) { return p.volume == 0.25; }, Key::audio, "Volume" },
        { "background mode", none, [](auto& e) { e.look().setCanvasBackgroundMode(CanvasBackgroundMode::solid); },
            [](const Project& p) { return p.look.canvasBackgroundMode == CanvasBackgroundMode::solid; }, Key::style, "Background" },
        { "background colour", none, [](auto& e) { e.look().setCanvasBackground(blue); },
            [](const Project& p) { return p.look.canvasBackground == blue; }, Key::style, "Background" },
        { "gradient colours, one kept as given", none, [](auto& e) { e.look().setCanvasGradientColors({ orange }); },
            [](const Project& p) { return p.look.canvasGradientColors == std::vector { orange }; }, Key::style, "Background" },
        { "gradient angle", none, [](auto& e) { e.look().setCanvasGradientAngle(400); },
            [](const Project& p) { return p.look.canvasGradientAngle == 400; }, Key::style, "Background" },
        { "linear gradient", [](Project& p) { p.look.canvasGradientAngle = 10; },
            [](auto& e) { e.look().applyLinearGradientBackground({ blue, orange }); },
            [](const Project& p) {
                return p.look.canvasGradientColors == std::vector { blue, orange } && p.look.canvasGradientAngle == 135
                    && p.look.canvasBackgroundMode == CanvasBackgroundMode::gradient;
            },
            Key::style, "Background" },
        { "mesh gradient", none, [&](auto& e) { e.look().applyMeshGradientBackground(mesh); },
            [&](const Project& p) { return p.look.canvasMeshGradient == mesh && p.look.canvasBackgroundMode == CanvasBackgroundMode::meshGradient; },
            Key::style, "Background" },
        { "background picture", none, [](auto& e) { e.look().setCanvasBackgroundPreset(CanvasBackgroundPreset::gloss0); },
            [](const Project& p) { return p.look.canvasBackgroundPreset == CanvasBackgroundPreset::gloss0; }, Key::style, "Background" },
        { "blur", none, [](auto& e) { e.look().setCanvasBackgroundBlurRadius(7); },
            [](const Project& p) { return p.look.canvasBackgroundBlurRadius == 7; }, Key::style, "Background" },
        { "padding", none, [](auto& e) { e.look().setCanvasScale(0.8); }, [](const Project& p) { return p.look.canvasScale == 0.8; }, Key::style,
            "Padding" },
        { "shadow on", [](Project& p) { p.look.contentShadowOpacity = 0.4; }, [](auto& e) { e.look().setContentShadowEnabled(true); },
            [](const Project& p) { return p.look.contentShadowEnabled; }, Key::style, "Frame" },
        { "shadow opacity", none, [](auto& e) { e.look().setContentShadowOpacity(0.3); },
            [](const Project& p) { return p.look.contentShadowOpacity == 0.3; }, Key::style, "Frame" },
        { "shadow radius", none, [](auto& e) { e.look().setContentShadowRadius(100); },
            [](const Project& p) { return p.look.contentShadowRadius == 60; }, Key::style, "Frame" },
        { "shadow offset", none, [](auto& e) { e.look().setContentShadowOffsetY(-100); },
            [](const Project& p) { return p.look.contentShadowOffsetY == -40; }, Key::style, "Frame" },
        { "corner", none, [](auto& e) { e.look().setContentCornerRadius(250); }, [](const Project& p) { return p.look.contentCornerRadius == 200; },
            Key::style, "Frame" },
        { "border on", none, [](auto& e) { e.look().setContentBorderEnabled(true); }, [](const Project& p) { return p.look.contentBorderEnabled; },
            Key::style, "Frame" },
        { "border style", none, [](auto& e) { e.look().setContentBorderStyle(ContentBorderStyle::glass); },
            [](const Project& p) { return p.look.contentBorderStyle == ContentBorderStyle::glass; }, Key::style, "Frame" },
        { "border width", none, [](auto& e) { e.look().setContentBorderWidth(0); }, [](const Project& p) { return p.look.contentBorderWidth == 1; },
            Key::style, "Frame" },
        { "border colour", none, [](auto& e) { e.look().setContentBorderColor(orange); },
            [](const Project& p) { return p.look.contentBorderColor == orange; }, Key::style, "Frame" },
        { "border blend", none, [](auto& e) { e.look().setContentBorderBlend(0.5); },
            [](const Project& p) { return p.look.contentBorderColor == RGBAColor { 1, 1, 1, 0.5 }; }, Key::style, "Frame" },
        { "border preset", none, [](auto& e) { e.look().applyBorderPreset(BorderPreset::bold); },
            [](const Project& p) { return p.look.contentBorderEnabled && p.look.contentBorderWidth == 4; }, Key::style, "Frame" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EditorSurroundings surroundings;
        Project project = makeProject(*surroundings.preferences.defaults);
        testCase.prepare(project);
        const auto editor = surroundings.open(project);
        ASSERT_FALSE(testCase.applied(*editor->project));
        const LookState before(*editor);
        surroundings.clock.advance(30);

        testCase.operation(*editor);

        EXPECT_TRUE(testCase.applied(*editor->project));
        EXPECT_EQ(editor->project->updatedAt, surroundings.clock.wallNow());
        EXPECT_EQ(editor->coalescedUndo().pendingInFlushOrder(), std::vector { testCase.key });
        const LookState after(*editor);
        settle(surroundings);
        EXPECT_EQ(editor->undoManager().undoActionName(), testCase.actionName);
        ASSERT_TRUE(editor->performUndo());
        EXPECT_EQ(LookState(*editor), before);
        EXPECT_FALSE(editor->undoManager().canUndo());
        ASSERT_TRUE(editor->performRedo());
        EXPECT_EQ(LookState(*editor), after);
    }
}

// A number or colour that is not finite would make every later save fail, or reach the speakers: the
// operation does nothing at all, not even announce a change.
TEST(EditorViewModelLookSetters, NonFiniteValuesChangeNothing)
{
    struct Case {
        const char* name;
        std::function<void(EditorViewModel&, double)> operation;
    };
    const auto colour = [](double bad) { return RGBAColor { 0.5, bad, 0.5, 1 }; };
    const auto alpha = [](double bad) { return RGBAColor { 0.5, 0.5, 0.5, bad }; };
    const Case cases[] = {
        { "cursor scale", [](auto& e, double v) { e.look().setCursorScale(v); } },
        { "volume", [](auto& e, double v) { e.look().setVolume(v); } },
        { "blur", [](auto& e, double v) { e.look().setCanvasBackgroundBlurRadius(v); } },
        { "padding", [](auto& e, double v) { e.look().setCanvasScale(v); } },
        { "shadow opacity", [](auto& e, double v) { e.look().setContentShadowOpacity(v); } },
        { "shadow radius", [](auto& e, double v) { e.look().setContentShadowRadius(v); } },
        { "shadow offset", [](auto& e, double v) { e.look().setContentShadowOffsetY(v); } },
        { "corner", [](auto& e, double v) { e.look().setContentCornerRadius(v); } },
        { "gradient angle", [](auto& e, double v) { e.look().setCanvasGradientAngle(v); } },
        { "background colour", [&](auto& e, double v) { e.look().setCanvasBackground(colour(v)); } },
        { "background alpha", [&](auto& e, double v) { e.look().setCanvasBackground(alpha(v)); } },
        { "gradient colours", [&](auto& e, double v) { e.look().setCanvasGradientColors({ orange, colour(v) }); } },
        { "border colour", [&](auto& e, double v) { e.look().setContentBorderColor(alpha(v)); } },
        { "linear gradient", [&](auto& e, double v) { e.look().applyLinearGradientBackground({ colour(v), blue }); } },
    };
    for (const auto& testCase : cases) {
        for (const double bad : { std::nan(""), HUGE_VAL, -HUGE_VAL }) {
            SCOPED_TRACE(testing::Message() << testCase.name << " " << bad);
            EditorSurroundings surroundings;
            const auto editor = surroundings.open();
            surroundings.player->setVolume(0.75);
            const LookState before(*editor);
            const auto stamped = editor->project->updatedAt;
            int announcements = 0;
            const auto connection = editor->objectWillChange().connect([&] { ++announcements; });

            testCase.operation(*editor, bad);

            EXPECT_EQ(announcements, 0);
            EXPECT_EQ(LookState(*editor), before);
            EXPECT_EQ(editor->project->updatedAt, stamped);
            EXPECT_EQ(surroundings.player->volume(), 0.75f);
            EXPECT_FALSE(editor->hasPendingEditorSnapshotUndo());
            EXPECT_EQ(editor->coalescedUndo().scheduleCount(), 0u);
        }
    }
}

// Rows that record nothing: the same keystroke scale again, and removing keystrokes that are not there.
TEST(EditorViewModelLookSetters, KeystrokeOperationsWithNothingToChangeRecordNothing)
{
    EditorSurroundings surroundings;
    Project project = makeProject(*surroundings.preferences.defaults);
    project.keystrokeOverlayScale = 2.0;
    project.keystrokeOverlayEnabled = true;
    const auto editor = surroundings.open(project);

    editor->look().setKeystrokeOverlayScale(2.0);
    editor->look().setKeystrokeOverlayScale(7);
    editor->look().removeKeystrokeRecording();

    EXPECT_EQ(editor->project->keystrokeOverlayScale, 2.0);
    EXPECT_TRUE(editor->project->keystrokeOverlayEnabled);
    EXPECT_FALSE(editor->hasPendingEditorSnapshotUndo());
    EXPECT_EQ(editor->coalescedUndo().scheduleCount(), 0u);
}

// A burst across groups: the frame changes become one "Frame" step that restores the radius and the
// colour together, and the cursor change its own "Cursor" step, filed below it when the frame's timer
// runs first.
TEST(EditorViewModelLookSetters, EachGroupOfABurstIsItsOwnStep)
{
    EditorSurroundings surroundings;
    Project project = makeProject(*surroundings.preferences.defaults);
    project.look.canvasScale = 0.8;
    const auto editor = surroundings.open(project);
    const ProjectLook before = editor->project->look;
    for (double radius : { 10.0, 20.0, 30.0, 40.0 }) {
        editor->look().setContentShadowRadius(radius);
        settle(surroundings, 0.05);
    }
    editor->look().setContentBorderColor(orange);
    editor->look().setCursorScale(3);
    settle(surroundings, 0.3);
    EXPECT_FALSE(editor->undoManager().canUndo());
    settle(surroundings, 0.1);

    EXPECT_FALSE(editor->hasPendingEditorSnapshotUndo());
    EXPECT_EQ(editor->undoManager().undoActionName(), "Frame");
    ASSERT_TRUE(editor->performUndo());
    EXPECT_EQ(editor->project->look, before);
    EXPECT_EQ(editor->project->cursorScale, 3);
    EXPECT_EQ(editor->undoManager().undoActionName(), "Cursor");
    ASSERT_TRUE(editor->performUndo());
    EXPECT_EQ(editor->project->cursorScale, 1);
    EXPECT_FALSE(editor->undoManager().canUndo());
}

// Choosing the current picture while a custom picture is shown still switches to the picture.
TEST(EditorViewModelLookSetters, ThePresetPictureReplacesACustomPicture)
{
    for (const bool customSelected : { true, false }) {
        SCOPED_TRACE(customSelected ? "custom picture selected" : "preset shown");
        EditorSurroundings surroundings;
        Project project = makeProject(*surroundings.preferences.defaults);
        const Url custom = Url::fileUrl("/nonexistent/backgrounds/sky.png");
        project.look.canvasCustomBackgroundURLs = { custom };
        if (customSelected)
            project.look.canvasCustomBackgroundURL = custom;
        const auto editor = surroundings.open(project);

        editor->look().setCanvasBackgroundPreset(project.look.canvasBackgroundPreset);

        EXPECT_FALSE(editor->project->look.canvasCustomBackgroundURL);
        EXPECT_FALSE(editor->look().cachedCustomBackgroundImage());
        EXPECT_EQ(editor->project->look.canvasCustomBackgroundURLs, std::vector { custom });
        settle(surroundings);
        EXPECT_EQ(editor->undoManager().canUndo(), customSelected);
        if (customSelected)
            EXPECT_EQ(editor->undoManager().undoActionName(), "Background");
        else
            EXPECT_EQ(editor->coalescedUndo().scheduleCount(), 0u);
    }
}

}
