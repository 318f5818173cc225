#include "app/editor/look/EditorLook.h"
#include "app/editor/tests/EditorTestSupport.h"
#include "app/model/project/CanvasPaddingPolicy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace editorLookFrameSettersTests {

using namespace kestrovane;
using namespace kestrovane::test;

namespace {

void settle(EditorSurroundings& surroundings)
{
    surroundings.clock.advance(0.36);
    surroundings.executor.runUntilIdle();
}

Project projectAt(EditorSurroundings& surroundings, double canvasScale, const std::function<void(ProjectLook&)>& change = {})
{
    Project project = makeProject(*surroundings.preferences.defaults);
    project.look.canvasScale = canvasScale;
    if (change)
        change(project.look);
    return project;
}

}

// A scale chosen by hand stays within 0.5 and what a frame leaves room for, and ends the automatic reveal.
TEST(EditorViewModelFrameSetters, PaddingIsClampedAndEndsTheReveal)
{
    struct Case {
        const char* name;
        bool deviceFrame;
        double value;
        double stored;
    };
    const Case cases[] = {
        { "full scale with a device frame", true, 1.0, 0.99 },
        { "too small with a device frame", true, 0.3, 0.5 },
        { "full scale without a frame", false, 1.0, 1.0 },
        { "above full scale", false, 3, 1.0 },
        { "in range", false, 0.7, 0.7 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EditorSurroundings surroundings;
        const auto editor = surroundings.open(projectAt(surroundings, 0.8, [&](ProjectLook& look) {
            if (testCase.deviceFrame)
                look.deviceFrameStyle = DeviceFrameStyle::macBook;
        }));

        editor->look().setCanvasScale(testCase.value);

        EXPECT_EQ(editor->project->look.canvasScale, testCase.stored);
        EXPECT_TRUE(editor->look().hasHandledBackgroundReveal());
        EXPECT_FALSE(editor->look().revealBackgroundPaddingIfNeeded());
        EXPECT_EQ(editor->project->look.canvasScale, testCase.stored);
    }
}

// The first background of an unpadded project pads it once; undo takes the padding back, and the reveal
// never comes again in this editor.
TEST(EditorViewModelFrameSetters, TheBackgroundRevealPadsOncePerEditor)
{
    EditorSurroundings surroundings;
    const auto editor = surroundings.open(projectAt(surroundings, 1.0));

    EXPECT_TRUE(editor->look().revealBackgroundPaddingIfNeeded());
    EXPECT_EQ(editor->project->look.canvasScale, 0.92);
    settle(surroundings);
    EXPECT_EQ(editor->undoManager().undoActionName(), "Padding");
    ASSERT_TRUE(editor->performUndo());
    EXPECT_EQ(editor->project->look.canvasScale, 1.0);
    EXPECT_TRUE(editor->look().hasHandledBackgroundReveal());

    EXPECT_FALSE(editor->look().revealBackgroundPaddingIfNeeded());
    EXPECT_EQ(editor->project->look.canvasScale, 1.0);
    EXPECT_FALSE(editor->hasPendingEditorSnapshotUndo());
}

// An already padded project is left alone, and the chance is spent: later full scale is not revealed.
TEST(EditorViewModelFrameSetters, AnAlreadyPaddedProjectSpendsTheReveal)
{
    EditorSurroundings surroundings;
    const auto editor = surroundings.open(projectAt(surroundings, 0.95));
    const auto stamped = editor->project->updatedAt;
    surroundings.clock.advance(5);

    EXPECT_FALSE(editor->look().revealBackgroundPaddingIfNeeded());
    EXPECT_EQ(editor->project->look.canvasScale, 0.95);
    EXPECT_EQ(editor->project->updatedAt, stamped);
    EXPECT_FALSE(editor->hasPendingEditorSnapshotUndo());

    Project unpadded = *editor->project;
    unpadded.look.canvasScale = 1.0;
    editor->project.set(unpadded);
    EXPECT_FALSE(editor->look().revealBackgroundPaddingIfNeeded());
    EXPECT_EQ(editor->project->look.canvasScale, 1.0);
}

// The opacity switches the shadow; an invisible radius gets the default, and so does a zero offset
// along with it.
TEST(EditorViewModelFrameSetters, ShadowOpacityFillsInInvisibleDefaults)
{
    struct Case {
        const char* name;
        double radius;
        double offset;
        double opacity;
        bool enabled;
        double storedRadius;
        double storedOffset;
    };
    const Case cases[] = {
        { "no radius and no offset", 0, 0, 0.5, true, 18, 10 },
        { "no radius with an offset", 0, 5, 0.5, true, 18, 5 },
        { "a radius and no offset", 5, 0, 0.5, true, 5, 0 },
        { "opacity above one", 5, 0, 1.5, true, 5, 0 },
        { "opacity zero", 7, 3, 0, false, 7, 3 },
        { "opacity zero without a radius", 0, 0, -1, false, 0, 0 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EditorSurroundings surroundings;
        const auto editor = surroundings.open(projectAt(surroundings, 0.8, [&](ProjectLook& look) {
            look.contentShadowEnabled = true;
            look.contentShadowOpacity = 0.2;
            look.contentShadowRadius = testCase.radius;
            look.contentShadowOffsetY = testCase.offset;
        }));

        editor->look().setContentShadowOpacity(testCase.opacity);

        const ProjectLook& look = editor->project->look;
        EXPECT_EQ(look.contentShadowOpacity, std::clamp(testCase.opacity, 0.0, 1.0));
        EXPECT_EQ(look.contentShadowEnabled, testCase.enabled);
        EXPECT_EQ(look.contentShadowRadius, testCase.storedRadius);
        EXPECT_EQ(look.contentShadowOffsetY, testCase.storedOffset);
        EXPECT_EQ(look.canvasScale, 0.8);
    }
}

// A decoration that becomes visible on a full-scale canvas pads it to the decoration-safe scale (at most
// 0.92) and spends the background reveal; one that stays invisible, and the corner, leave it alone.
TEST(EditorViewModelFrameSetters, AVisibleDecorationPadsAFullScaleCanvas)
{
    struct Case {
        const char* name;
        std::function<void(ProjectLook&)> prepare;
        std::function<void(EditorViewModel&)> operation;
        bool pads;
    };
    const auto shadowReady = [](ProjectLook& look) {
        look.contentShadowOpacity = 0.5;
        look.contentShadowRadius = 60;
        look.contentShadowOffsetY = 40;
    };
    const Case cases[] = {
        { "shadow on", shadowReady, [](auto& e) { e.look().setContentShadowEnabled(true); }, true },
        { "shadow on without opacity", [](ProjectLook&) { }, [](auto& e) { e.look().setContentShadowEnabled(true); }, false },
        { "shadow opacity", [](ProjectLook&) { }, [](auto& e) { e.look().setContentShadowOpacity(0.5); }, true },
        { "opacity zero", [](ProjectLook& look) { look.contentShadowRadius = 20; }, [](auto& e) { e.look().setContentShadowOpacity(0); }, false },
        { "shadow radius of a visible shadow", [&](ProjectLook& look) {
             shadowReady(look);
             look.contentShadowEnabled = true;
             look.contentShadowRadius = 0;
         },
            [](auto& e) { e.look().setContentShadowRadius(60); }, true },
        { "shadow offset of an invisible shadow", [](ProjectLook&) { }, [](auto& e) { e.look().setContentShadowOffsetY(30); }, false },
        { "border on", [](ProjectLook&) { }, [](auto& e) { e.look().setContentBorderEnabled(true); }, true },
        { "inset border on", [](ProjectLook& look) { look.contentBorderStyle = ContentBorderStyle::inset; },
            [](auto& e) { e.look().setContentBorderEnabled(true); }, false },
        { "border turns outward", [](ProjectLook& look) {
             look.contentBorderEnabled = true;
             look.contentBorderStyle = ContentBorderStyle::inset;
         },
            [](auto& e) { e.look().setContentBorderStyle(ContentBorderStyle::outline); }, true },
        { "border preset", [](ProjectLook&) { }, [](auto& e) { e.look().applyBorderPreset(BorderPreset::matte); }, true },
        { "corner", [](ProjectLook&) { }, [](auto& e) { e.look().setContentCornerRadius(250); }, false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EditorSurroundings surroundings;
        const auto editor = surroundings.open(projectAt(surroundings, 1.0, testCase.prepare));

        testCase.operation(*editor);

        const double scale = editor->project->look.canvasScale;
        if (testCase.pads)
            EXPECT_EQ(scale, std::min(CanvasPaddingPolicy::decorationSafeCanvasScale(*editor->project), 0.92));
        else
            EXPECT_EQ(scale, 1.0);
        EXPECT_EQ(editor->look().hasHandledBackgroundReveal(), testCase.pads);
    }
}

TEST(EditorViewModelFrameSetters, TheCornerRadiusIsClamped)
{
    EditorSurroundings surroundings;
    const auto editor = surroundings.open(projectAt(surroundings, 1.0));
    editor->look().setContentCornerRadius(250);
    EXPECT_EQ(editor->project->look.contentCornerRadius, 200);
    editor->look().setContentCornerRadius(-4);
    EXPECT_EQ(editor->project->look.contentCornerRadius, 0);
}

// Width and blend keep their current value (within range) for a value that is not a number.
TEST(EditorViewModelFrameSetters, BorderWidthAndBlendKeepTheirValueForNonFiniteInput)
{
    struct Case {
        const char* name;
        std::function<void(EditorViewModel&)> operation;
        double width;
        RGBAColor color;
    };
    const Case cases[] = {
        { "width not a number", [](auto& e) { e.look().setContentBorderWidth(std::nan("")); }, 3, { 0.2, 0.4, 0.6, 0.8 } },
        { "width infinite", [](auto& e) { e.look().setContentBorderWidth(HUGE_VAL); }, 3, { 0.2, 0.4, 0.6, 0.8 } },
        { "width zero", [](auto& e) { e.look().setContentBorderWidth(0); }, 1, { 0.2, 0.4, 0.6, 0.8 } },
        { "width above", [](auto& e) { e.look().setContentBorderWidth(25); }, 20, { 0.2, 0.4, 0.6, 0.8 } },
        { "blend", [](auto& e) { e.look().setContentBorderBlend(0.5); }, 3, { 0.2, 0.4, 0.6, 0.5 } },
        { "blend not a number", [](auto& e) { e.look().setContentBorderBlend(std::nan("")); }, 3, { 0.2, 0.4, 0.6, 0.8 } },
        { "blend below", [](auto& e) { e.look().setContentBorderBlend(-2); }, 3, { 0.2, 0.4, 0.6, 0 } },
        { "blend infinite", [](auto& e) { e.look().setContentBorderBlend(-HUGE_VAL); }, 3, { 0.2, 0.4, 0.6, 0.8 } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EditorSurroundings surroundings;
        const auto editor = surroundings.open(projectAt(surroundings, 0.8, [](ProjectLook& look) {
            look.contentBorderWidth = 3;
            look.contentBorderColor = { 0.2, 0.4, 0.6, 0.8 };
        }));

        testCase.operation(*editor);

        EXPECT_EQ(editor->project->look.contentBorderWidth, testCase.width);
        EXPECT_EQ(editor->project->look.contentBorderColor, testCase.color);
        EXPECT_EQ(editor->look().contentBorderBlend(), testCase.color.a);
    }
}

// Each preset writes its outline border; `none` only switches it off, and reading the border back
// then gives `none`.
TEST(EditorViewModelFrameSetters, BorderPresetsWriteTheirBorder)
{
    struct Case {
        BorderPreset preset;
        bool enabled;
        ContentBorderStyle style;
        double width;
        RGBAColor color;
    };
    const RGBAColor own { 0.3, 0.3, 0.9, 0.6 };
    const Case cases[] = {
        { BorderPreset::none, false, ContentBorderStyle::glass, 7, own },
        { BorderPreset::hairline, true, ContentBorderStyle::outline, 1.0, { 1, 1, 1, 0.7 } },
        { BorderPreset::fine, true, ContentBorderStyle::outline, 1.5, { 1, 1, 1, 0.35 } },
        { BorderPreset::matte, true, ContentBorderStyle::outline, 4.0, { 0, 0, 0, 0.12 } },
        { BorderPreset::bold, true, ContentBorderStyle::outline, 4.0, { 1, 1, 1, 0.55 } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(std::string(rawValue(testCase.preset)));
        EditorSurroundings surroundings;
        const auto editor = surroundings.open(projectAt(surroundings, 0.8, [&](ProjectLook& look) {
            look.contentBorderEnabled = true;
            look.contentBorderStyle = ContentBorderStyle::glass;
            look.contentBorderWidth = 7;
            look.contentBorderColor = own;
        }));

        editor->look().applyBorderPreset(testCase.preset);

        const ProjectLook& look = editor->project->look;
        EXPECT_EQ(*editor->look().borderPreset(), testCase.preset);
        EXPECT_EQ(look.contentBorderEnabled, testCase.enabled);
        EXPECT_EQ(look.contentBorderStyle, testCase.style);
        EXPECT_EQ(look.contentBorderWidth, testCase.width);
        EXPECT_EQ(look.contentBorderColor, testCase.color);
        editor->look().borderPreset().set(BorderPreset::fine);
        editor->look().synchronizeBorderPresetFromProject();
        EXPECT_EQ(*editor->look().borderPreset(), testCase.preset);
    }
}

// Undoing a preset brings back the preset the inspector showed before, not one read from the border.
TEST(EditorViewModelFrameSetters, UndoRestoresTheShownBorderPreset)
{
    EditorSurroundings surroundings;
    const auto editor = surroundings.open(projectAt(surroundings, 0.8));
    editor->look().borderPreset().set(BorderPreset::hairline);

    editor->look().applyBorderPreset(BorderPreset::bold);
    settle(surroundings);
    EXPECT_EQ(editor->undoManager().undoActionName(), "Frame");
    ASSERT_TRUE(editor->performUndo());

    EXPECT_EQ(*editor->look().borderPreset(), BorderPreset::hairline);
    EXPECT_FALSE(editor->project->look.contentBorderEnabled);
}

}
