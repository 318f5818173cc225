#include "app/editor/look/EditorCrop.h"
#include "app/editor/tests/EditorTestSupport.h"
#include "app/editor/timeline/EditorTimelineModel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

namespace editorCropTests {

using namespace kestrovane;
using namespace kestrovane::test;

namespace {

// An editor of a video whose crop rectangle has been given the ratio.
std::shared_ptr<EditorViewModel> refitted(EditorSurroundings& surroundings, const Rect& crop, std::optional<double> sourceRatio, double ratio)
{
    const auto editor = surroundings.open(projectWithVideoCrop(surroundings, MediaKind::video));
    editor->sourceAspectRatio.set(sourceRatio);
    editor->crop().cropRect().set(crop);
    editor->crop().setCropAspectRatioConstraint(ratio);
    return editor;
}

}

// Crop mode starts from the crop in effect (the whole frame without one), free of any ratio, with
// split mode off; a screenshot has no video crop mode.
TEST(EditorCrop, BeginningVideoCropMode)
{
    struct Case {
        const char* name;
        MediaKind mediaKind;
        std::optional<CodableRect> stored;
        std::optional<Rect> expectedCrop;
        std::optional<DrawTool> expectedTool;
    };
    const Case cases[] = {
        { "uncropped video", MediaKind::video, std::nullopt, Rect::unit(), DrawTool::crop },
        { "cropped video", MediaKind::video, CodableRect { 0.1, 0.2, 0.5, 0.6 }, Rect { 0.1, 0.2, 0.5, 0.6 }, DrawTool::crop },
        { "crop too thin to be in effect", MediaKind::video, CodableRect { 0.1, 0.2, 0.005, 0.6 }, Rect::unit(), DrawTool::crop },
        { "screenshot", MediaKind::screenshot, std::nullopt, std::nullopt, DrawTool::arrow },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EditorSurroundings surroundings;
        const auto editor = surroundings.open(projectWithVideoCrop(surroundings, testCase.mediaKind, testCase.stored));
        editor->activeDrawTool.set(DrawTool::arrow);
        editor->crop().cropAspectRatio().set(1.5);
        editor->timeline().isSplitModeEnabled().set(true);

        editor->crop().beginVideoCropMode();

        ASSERT_EQ(editor->crop().cropRect()->has_value(), testCase.expectedCrop.has_value());
        if (testCase.expectedCrop)
            expectNearRect(**editor->crop().cropRect(), *testCase.expectedCrop);
        EXPECT_EQ(*editor->activeDrawTool, testCase.expectedTool);
        const bool began = testCase.mediaKind == MediaKind::video;
        EXPECT_EQ(*editor->crop().cropAspectRatio(), began ? std::nullopt : std::optional(1.5));
        EXPECT_EQ(*editor->timeline().isSplitModeEnabled(), !began);
        EXPECT_FALSE(editor->undoManager().canUndo());
    }
}

// Toggling enters and leaves crop mode on a video, leaving the ratio alone on the way out; on a
// screenshot it does nothing, even in its crop tool.
TEST(EditorCrop, TogglingAndCancellingCropMode)
{
    EditorSurroundings surroundings;
    const auto video = surroundings.open(projectWithVideoCrop(surroundings, MediaKind::video, CodableRect { 0.1, 0.1, 0.5, 0.5 }));
    video->crop().toggleVideoCropMode();
    EXPECT_EQ(*video->activeDrawTool, DrawTool::crop);
    ASSERT_TRUE(*video->crop().cropRect());
    expectNearRect(**video->crop().cropRect(), { 0.1, 0.1, 0.5, 0.5 });
    video->crop().cropAspectRatio().set(2);
    video->crop().toggleVideoCropMode();
    EXPECT_FALSE(*video->activeDrawTool);
    EXPECT_FALSE(*video->crop().cropRect());
    EXPECT_EQ(*video->crop().cropAspectRatio(), 2);
    EXPECT_EQ(video->project->videoCropRect, (CodableRect { 0.1, 0.1, 0.5, 0.5 }));
    EXPECT_FALSE(video->undoManager().canUndo());

    const auto screenshot = surroundings.open(projectWithVideoCrop(surroundings, MediaKind::screenshot));
    screenshot->activeDrawTool.set(DrawTool::crop);
    screenshot->crop().cropRect().set(Rect { 0.2, 0.2, 0.3, 0.3 });
    screenshot->crop().toggleVideoCropMode();
    EXPECT_EQ(*screenshot->activeDrawTool, DrawTool::crop);
    EXPECT_EQ(*screenshot->crop().cropRect(), (Rect { 0.2, 0.2, 0.3, 0.3 }));
    screenshot->crop().cancelCropEditing();
    EXPECT_FALSE(*screenshot->activeDrawTool);
    EXPECT_FALSE(*screenshot->crop().cropRect());
    EXPECT_FALSE(screenshot->undoManager().canUndo());
}

// The rectangle is refitted around its centre to the ratio in source pixels, keeping its area, then
// shrunk and pushed back into the frame.
TEST(EditorCrop, RatioRefitsAroundTheCentre)
{
    struct Case {
        const char* name;
        Rect crop;
        std::optional<double> sourceRatio;
        double ratio;
        Rect expected;
    };
    const Case cases[] = {
        { "16:9 on a 16:9 source keeps the whole frame", Rect::unit(), 1920.0 / 1080, 16.0 / 9, Rect::unit() },
        { "16:9 on a portrait source is a centred band", Rect::unit(), 1080.0 / 1920, 16.0 / 9, Rect { 0, 0.341796875, 1, 0.31640625 } },
        { "square on an unknown source keeps the area", Rect { 0.1, 0.2, 0.4, 0.1 }, std::nullopt, 1, Rect { 0.2, 0.15, 0.2, 0.2 } },
        { "pushed back inside at the top", Rect { 0, 0, 0.4, 0.1 }, std::nullopt, 1, Rect { 0.1, 0, 0.2, 0.2 } },
        { "shrunk to fit the frame", Rect { 0.5, 0.25, 0.5, 0.5 }, 2, 16, Rect { 0, 0.4375, 1, 0.125 } },
        { "negative size is standardised", Rect { 0.5, 0.3, -0.4, -0.1 }, std::nullopt, 1, Rect { 0.2, 0.15, 0.2, 0.2 } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EditorSurroundings surroundings;
        const auto editor = refitted(surroundings, testCase.crop, testCase.sourceRatio, testCase.ratio);
        EXPECT_EQ(*editor->crop().cropAspectRatio(), testCase.ratio);
        ASSERT_TRUE(*editor->crop().cropRect());
        expectNearRect(**editor->crop().cropRect(), testCase.expected);
    }
}

// A refit the numbers cannot carry leaves the rectangle as it is; the ratio is stored all the same.
TEST(EditorCrop, ARefitWithUnusableNumbersLeavesTheRectangle)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        Rect crop;
        std::optional<double> sourceRatio;
        double ratio;
    };
    const Case cases[] = {
        { "no area", Rect { 0.1, 0.1, 0, 0.5 }, 1.5, 1 },
        { "area not a number", Rect { 0.1, 0.1, nan, 0.5 }, 1.5, 1 },
        { "source ratio zero", Rect { 0.1, 0.1, 0.5, 0.5 }, 0, 1 },
        { "source ratio negative", Rect { 0.1, 0.1, 0.5, 0.5 }, -2, 1 },
        { "source ratio not a number", Rect { 0.1, 0.1, 0.5, 0.5 }, nan, 1 },
        { "ratio zero", Rect { 0.1, 0.1, 0.5, 0.5 }, 1.5, 0 },
        { "ratio infinite", Rect { 0.1, 0.1, 0.5, 0.5 }, 1.5, infinity },
        { "target ratio overflows", Rect { 0.1, 0.1, 0.5, 0.5 }, 1e-300, 1e300 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EditorSurroundings surroundings;
        const auto editor = refitted(surroundings, testCase.crop, testCase.sourceRatio, testCase.ratio);
        ASSERT_TRUE(*editor->crop().cropRect());
        EXPECT_EQ(std::memcmp(&**editor->crop().cropRect(), &testCase.crop, sizeof(Rect)), 0);
        EXPECT_EQ(*editor->crop().cropAspectRatio(), testCase.ratio);
    }
}

// Without a rectangle only the ratio is stored; freeing the ratio leaves a rectangle as it is.
TEST(EditorCrop, RatioWithoutARectangleOrWithoutARatio)
{
    EditorSurroundings surroundings;
    const auto editor = surroundings.open(projectWithVideoCrop(surroundings, MediaKind::screenshot));
    editor->sourceAspectRatio.set(1.5);
    editor->crop().setCropAspectRatioConstraint(16.0 / 9);
    EXPECT_EQ(*editor->crop().cropAspectRatio(), 16.0 / 9);
    EXPECT_FALSE(*editor->crop().cropRect());

    editor->crop().cropRect().set(Rect { 0.1, 0.2, 0.3, 0.4 });
    editor->crop().setCropAspectRatioConstraint(std::nullopt);
    EXPECT_FALSE(*editor->crop().cropAspectRatio());
    EXPECT_EQ(*editor->crop().cropRect(), (Rect { 0.1, 0.2, 0.3, 0.4 }));
}

}
