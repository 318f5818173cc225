#include "app/editor/EditorPreviewCoordinator.h"
#include "app/editor/look/EditorCrop.h"
#include "app/editor/tests/EditorTestSupport.h"

#include <gtest/gtest.h>

namespace editorCropVideoTests {

using namespace kestrovane;
using namespace kestrovane::test;

namespace {

ZoomSpan manualSpan(Point center)
{
    ZoomSpan span;
    span.id = Uuid::random();
    span.startTime = 0;
    span.endTime = 2;
    span.zoomLevel = 2;
    span.mode = ZoomMode::manual;
    span.manualCenter = center;
    return span;
}

struct VideoEditor {
    EditorSurroundings surroundings;
    std::shared_ptr<EditorViewModel> editor;

    explicit VideoEditor(std::optional<CodableRect> crop, MediaKind mediaKind = MediaKind::video)
    {
        Project project = projectWithVideoCrop(surroundings, mediaKind, crop);
        project.zoomSpans = { manualSpan({ 0.4, 0.5 }) };
        editor = surroundings.open(std::move(project));
        editor->sourceAspectRatio.set(1920.0 / 1080);
        editor->sourcePixelSize.set(Size { 1920, 1080 });
        surroundings.clock.advance(60);
    }
};

std::optional<Point> manualCenter(const EditorViewModel& editor)
{
    return editor.project->zoomSpans.at(0).manualCenter;
}

}

// The crop is stored, the zoom plan carried into it, crop mode left, and the preview redrawn; undo and
// redo bring back the crop with the plan as it was, not remapped again.
TEST(EditorCropVideo, ApplyingACropIsOneStep)
{
    VideoEditor fixture(std::nullopt);
    auto& editor = *fixture.editor;
    const auto spansBefore = editor.project->zoomSpans;
    editor.crop().beginVideoCropMode();
    editor.crop().cropRect().set(Rect { 0.25, 0, 0.5, 1 });
    const auto revision = editor.previewCoordinator().previewRenderRevision();

    editor.crop().applyCrop();

    EXPECT_EQ(editor.project->videoCropRect, (CodableRect { 0.25, 0, 0.5, 1 }));
    ASSERT_TRUE(manualCenter(editor));
    EXPECT_NEAR(manualCenter(editor)->x, 0.3, 1e-12);
    EXPECT_NEAR(manualCenter(editor)->y, 0.5, 1e-12);
    EXPECT_FALSE(*editor.crop().cropRect());
    EXPECT_FALSE(*editor.activeDrawTool);
    EXPECT_EQ(editor.previewCoordinator().previewRenderRevision(), revision + 1);
    EXPECT_EQ(editor.project->updatedAt, fixture.surroundings.clock.wallNow());
    EXPECT_EQ(editor.undoManager().undoActionName(), "Crop");
    const auto spansAfter = editor.project->zoomSpans;

    ASSERT_TRUE(editor.performUndo());
    EXPECT_FALSE(editor.project->videoCropRect);
    EXPECT_EQ(editor.project->zoomSpans, spansBefore);
    EXPECT_EQ(editor.previewCoordinator().previewRenderRevision(), revision + 2);
    EXPECT_FALSE(editor.undoManager().canUndo());
    ASSERT_TRUE(editor.performRedo());
    EXPECT_EQ(editor.project->videoCropRect, (CodableRect { 0.25, 0, 0.5, 1 }));
    EXPECT_EQ(editor.project->zoomSpans, spansAfter);
}

// Applying the crop already in effect, or no crop where there is none, only leaves crop mode.
TEST(EditorCropVideo, AnUnchangedCropRecordsNothing)
{
    struct Case {
        const char* name;
        std::optional<CodableRect> stored;
        Rect edited;
    };
    const Case cases[] = {
        { "the stored crop again", CodableRect { 0.1, 0.2, 0.5, 0.6 }, Rect { 0.1, 0.2, 0.5, 0.6 } },
        { "the whole frame without a crop", std::nullopt, Rect::unit() },
        { "a crop too thin to be one", std::nullopt, Rect { 0.1, 0.1, 0.005, 0.5 } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        VideoEditor fixture(testCase.stored);
        auto& editor = *fixture.editor;
        editor.crop().beginVideoCropMode();
        editor.crop().cropRect().set(testCase.edited);
        const auto updatedAt = editor.project->updatedAt;
        const auto revision = editor.previewCoordinator().previewRenderRevision();

        editor.crop().applyCrop();

        EXPECT_FALSE(*editor.crop().cropRect());
        EXPECT_FALSE(*editor.activeDrawTool);
        EXPECT_EQ(editor.project->videoCropRect, testCase.stored);
        EXPECT_EQ(editor.project->updatedAt, updatedAt);
        EXPECT_EQ(editor.previewCoordinator().previewRenderRevision(), revision);
        EXPECT_FALSE(editor.undoManager().canUndo());
    }
}

// The automation entry crops a video without the crop tool and always ends free of a ratio.
TEST(EditorCropVideo, HeadlessCrop)
{
    struct Case {
        const char* name;
        std::optional<CodableRect> stored;
        std::optional<Rect> rect;
        std::optional<HeadlessCropRatio> ratio;
        std::optional<CodableRect> expected;
        int steps;
    };
    const CodableRect stored { 0.25, 0, 0.5, 1 };
    const Case cases[] = {
        { "neither removes the crop", stored, std::nullopt, std::nullopt, std::nullopt, 1 },
        { "neither without a crop", std::nullopt, std::nullopt, std::nullopt, std::nullopt, 0 },
        { "a rectangle", std::nullopt, Rect { 0.1, 0.1, 0.5, 0.5 }, std::nullopt, CodableRect { 0.1, 0.1, 0.5, 0.5 }, 1 },
        { "free without a rectangle keeps the crop", stored, std::nullopt, HeadlessCropRatio::free(), stored, 0 },
        { "free with a rectangle crops to it", stored, Rect { 0.1, 0.1, 0.5, 0.5 }, HeadlessCropRatio::free(),
            CodableRect { 0.1, 0.1, 0.5, 0.5 }, 1 },
        { "square from the whole frame", std::nullopt, std::nullopt, HeadlessCropRatio::fixed(1),
            CodableRect { 0.21875, 0, 0.5625, 1 }, 1 },
        { "square from the crop in effect", CodableRect { 0, 0, 0.5, 0.5 }, std::nullopt, HeadlessCropRatio::fixed(1),
            CodableRect { 0.0625, 0, 0.375, 2.0 / 3 }, 1 },
        { "the source ratio keeps the rectangle", std::nullopt, Rect { 0, 0, 0.5, 0.5 }, HeadlessCropRatio::fixed(16.0 / 9),
            CodableRect { 0, 0, 0.5, 0.5 }, 1 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        VideoEditor fixture(testCase.stored);
        auto& editor = *fixture.editor;
        editor.crop().cropAspectRatio().set(3);

        EXPECT_TRUE(editor.crop().applyHeadlessVideoCrop(testCase.rect, testCase.ratio));

        const auto& crop = editor.project->videoCropRect;
        ASSERT_EQ(crop.has_value(), testCase.expected.has_value());
        if (crop) {
            expectNearRect({ crop->x, crop->y, crop->width, crop->height },
                { testCase.expected->x, testCase.expected->y, testCase.expected->width, testCase.expected->height });
        }
        EXPECT_FALSE(*editor.crop().cropAspectRatio());
        EXPECT_FALSE(*editor.crop().cropRect());
        EXPECT_EQ(undoAllSteps(editor), testCase.steps);
        EXPECT_EQ(editor.project->videoCropRect, testCase.stored);
    }
}

// A screenshot has no video crop: the automation entry reports it and changes nothing.
TEST(EditorCropVideo, HeadlessCropOfAScreenshotIsRefused)
{
    VideoEditor fixture(std::nullopt, MediaKind::screenshot);
    auto& editor = *fixture.editor;
    editor.crop().cropRect().set(Rect { 0.2, 0.2, 0.4, 0.4 });
    editor.crop().cropAspectRatio().set(2);
    const auto updatedAt = editor.project->updatedAt;

    EXPECT_FALSE(editor.crop().applyHeadlessVideoCrop(Rect { 0.1, 0.1, 0.5, 0.5 }, HeadlessCropRatio::fixed(1)));
    EXPECT_FALSE(editor.crop().applyHeadlessVideoCrop(std::nullopt, std::nullopt));

    EXPECT_EQ(*editor.crop().cropRect(), (Rect { 0.2, 0.2, 0.4, 0.4 }));
    EXPECT_EQ(*editor.crop().cropAspectRatio(), 2);
    EXPECT_FALSE(editor.project->videoCropRect);
    EXPECT_EQ(editor.project->updatedAt, updatedAt);
    EXPECT_FALSE(editor.undoManager().canUndo());
}

}
