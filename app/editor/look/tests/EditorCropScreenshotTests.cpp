#include "app/editor/screenshot/EditorScreenshot.h"
#include "app/editor/annotations/EditorAnnotations.h"
#include "app/editor/look/EditorCrop.h"
#include "app/editor/tests/EditorTestSupport.h"
#include "platform/image/ImageFormat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

namespace editorCropScreenshotTests {

using namespace kestrovane;
using namespace kestrovane::test;

namespace {

// Each pixel's red and green channels hold its column and row, divided by four to fit a byte.
QImage coordinateImage(int width, int height)
{
    QImage image(width, height, imagePixelFormat);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x / 4, y / 4, 0));
    return image;
}

Annotation text(const Point& position, double fontSize = 0.05)
{
    return { .id = Uuid::random(), .kind = Annotation::Text { "label", position, fontSize }, .color = { 1, 0, 0, 1 }, .lineWidth = 0.01 };
}

Annotation withKind(Annotation::Kind kind, double lineWidth = 0.01)
{
    return { .id = Uuid::random(), .kind = std::move(kind), .color = { 0, 0, 1, 1 }, .lineWidth = lineWidth };
}

struct ScreenshotEditor {
    EditorSurroundings surroundings;
    std::shared_ptr<EditorViewModel> editor;

    explicit ScreenshotEditor(std::vector<Annotation> annotations = {}, int width = 1000, int height = 800,
        const std::function<void(Project&, EditorViewModel::Services&)>& prepare = {})
    {
        Project project = annotatedProject(*surroundings.preferences.defaults, MediaKind::screenshot, std::move(annotations));
        auto services = surroundings.services();
        if (prepare)
            prepare(project, services);
        editor = EditorViewModel::make(std::move(project), surroundings.saveQueueID, std::nullopt, false, false, true, std::move(services));
        editor->sourceImage.set(std::make_shared<const QImage>(coordinateImage(width, height)));
        editor->sourceAspectRatio.set(static_cast<double>(width) / height);
        editor->sourcePixelSize.set(Size { static_cast<double>(width), static_cast<double>(height) });
        editor->activeDrawTool.set(DrawTool::crop);
    }
};

void expectNear(const Point& actual, const Point& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-12);
    EXPECT_NEAR(actual.y, expected.y, 1e-12);
}

void expectNear(const WindowCaptureSurface& actual, const WindowCaptureSurface& expected)
{
    EXPECT_EQ(actual.isResolved, expected.isResolved);
    ASSERT_EQ(actual.rect.has_value(), expected.rect.has_value());
    if (expected.rect) {
        expectNearRect(Rect { actual.rect->x, actual.rect->y, actual.rect->width, actual.rect->height },
            { expected.rect->x, expected.rect->y, expected.rect->width, expected.rect->height });
    }
    EXPECT_EQ(actual.cornerRadiusRatio, expected.cornerRadiusRatio);
}

}

// The image is cut, everything in its coordinates follows, and one "Crop" step brings all of it back.
TEST(EditorCropScreenshot, CutsTheImageAsOneStep)
{
    ScreenshotEditor fixture({ text({ 0.5, 0.5 }), text({ 0.95, 0.05 }) });
    auto& editor = *fixture.editor;
    editor.annotations().mosaicRegions().set({ Rect { 0.3, 0.3, 0.2, 0.2 }, Rect { 0.8, 0.8, 0.1, 0.1 } });
    editor.screenshot().textRecognition().recognizedTextScanCompleted().set(true);
    const auto oldImage = *editor.sourceImage;
    const auto oldAnnotations = editor.project->annotations;
    const auto oldRegions = *editor.annotations().mosaicRegions();
    editor.crop().cropRect().set(Rect { 0.25, 0.25, 0.5, 0.5 });

    editor.crop().applyCrop();

    const auto& cut = **editor.sourceImage;
    ASSERT_EQ(cut.size(), QSize(500, 400));
    EXPECT_EQ(qRed(cut.pixel(0, 0)), 250 / 4);
    EXPECT_EQ(qGreen(cut.pixel(0, 0)), 200 / 4);
    EXPECT_EQ(*editor.sourceAspectRatio, 1.25);
    EXPECT_EQ(*editor.sourcePixelSize, (Size { 500, 400 }));
    EXPECT_FALSE(*editor.crop().cropRect());
    EXPECT_TRUE(editor.screenshot().screenshotImageModified());
    EXPECT_FALSE(*editor.screenshot().textRecognition().recognizedTextScanCompleted());
    ASSERT_EQ(editor.project->annotations.size(), 2u);
    EXPECT_EQ(editor.project->annotations[0].id, oldAnnotations[0].id);
    expectNear(std::get<Annotation::Text>(editor.project->annotations[0].kind).position, { 0.5, 0.5 });
    expectNear(std::get<Annotation::Text>(editor.project->annotations[1].kind).position, { 1.4, -0.4 });
    ASSERT_EQ(editor.annotations().mosaicRegions()->size(), 1u);
    expectNearRect((*editor.annotations().mosaicRegions())[0], { 0.1, 0.1, 0.4, 0.4 });
    ASSERT_TRUE(editor.editDraftEditedStill());
    EXPECT_EQ(editor.editDraftEditedStill()->cacheKey(), cut.cacheKey());
    EXPECT_EQ(editor.undoManager().undoActionName(), "Crop");

    ASSERT_TRUE(editor.performUndo());
    EXPECT_EQ(*editor.sourceImage, oldImage);
    EXPECT_EQ(editor.project->annotations, oldAnnotations);
    EXPECT_EQ(*editor.annotations().mosaicRegions(), oldRegions);
    EXPECT_EQ(*editor.sourceAspectRatio, 1.25);
    EXPECT_EQ(*editor.sourcePixelSize, (Size { 1000, 800 }));
    EXPECT_EQ(*editor.crop().cropRect(), (Rect { 0.25, 0.25, 0.5, 0.5 }));
    EXPECT_FALSE(editor.screenshot().screenshotImageModified());
    EXPECT_FALSE(editor.undoManager().canUndo());

    ASSERT_TRUE(editor.performRedo());
    EXPECT_EQ((*editor.sourceImage)->size(), QSize(500, 400));
    EXPECT_EQ(editor.project->annotations.size(), 2u);
    EXPECT_FALSE(*editor.crop().cropRect());
    EXPECT_TRUE(editor.screenshot().screenshotImageModified());
}

// A crop that cannot be carried out changes nothing, records nothing, and leaves the editing state.
TEST(EditorCropScreenshot, ARefusedCropChangesNothing)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        std::optional<Rect> crop;
        bool hasImage;
        int width;
    };
    const Case cases[] = {
        { "half a pixel wide", Rect { 0.5, 0.1, 0.0005, 0.5 }, true, 1000 },
        { "under a pixel tall", Rect { 0.1, 0.5, 0.5, 0.001 }, true, 1000 },
        { "not a number", Rect { nan, 0.1, 0.5, 0.5 }, true, 1000 },
        { "infinite", Rect { 0.1, 0.1, infinity, 0.5 }, true, 1000 },
        { "outside the image", Rect { 1.2, 0.1, 0.5, 0.5 }, true, 1000 },
        { "no rectangle", std::nullopt, true, 1000 },
        { "no image", Rect { 0.25, 0.25, 0.5, 0.5 }, false, 1000 },
        { "zero-size image", Rect { 0.25, 0.25, 0.5, 0.5 }, true, 0 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ScreenshotEditor fixture({ text({ 0.5, 0.5 }) }, testCase.width);
        auto& editor = *fixture.editor;
        if (!testCase.hasImage)
            editor.sourceImage.set(nullptr);
        editor.annotations().mosaicRegions().set({ Rect { 0.3, 0.3, 0.2, 0.2 } });
        const auto image = *editor.sourceImage;
        const auto before = editor.project->updatedAt;
        editor.crop().cropRect().set(testCase.crop);

        editor.crop().applyCrop();

        const bool sameCrop = testCase.crop ? (*editor.crop().cropRect() && std::memcmp(&**editor.crop().cropRect(), &*testCase.crop, sizeof(Rect)) == 0)
                                            : !*editor.crop().cropRect();
        EXPECT_TRUE(sameCrop);
        EXPECT_EQ(*editor.sourceImage, image);
        EXPECT_EQ(editor.project->annotations.size(), 1u);
        EXPECT_EQ(editor.annotations().mosaicRegions()->size(), 1u);
        EXPECT_EQ(editor.project->updatedAt, before);
        EXPECT_FALSE(editor.screenshot().screenshotImageModified());
        EXPECT_EQ(*editor.activeDrawTool, DrawTool::crop);
        EXPECT_FALSE(editor.undoManager().canUndo());
    }
}

// A rectangle reaching past the image is cropped, and maps what it carries, as its part inside.
TEST(EditorCropScreenshot, ARectangleReachingOutsideCropsAsItsClippedPart)
{
    ScreenshotEditor fixture({ text({ 0.75, 0.5 }) });
    auto& editor = *fixture.editor;
    editor.annotations().mosaicRegions().set({ Rect { 0.5, 0, 0.25, 0.5 } });
    editor.crop().cropRect().set(Rect { 0.5, 0, 0.75, 1 });

    editor.crop().applyCrop();

    ASSERT_EQ((*editor.sourceImage)->size(), QSize(500, 800));
    EXPECT_EQ(qRed((*editor.sourceImage)->pixel(0, 0)), 500 / 4);
    EXPECT_EQ(*editor.sourceAspectRatio, 500.0 / 800);
    ASSERT_EQ(editor.project->annotations.size(), 1u);
    expectNear(std::get<Annotation::Text>(editor.project->annotations[0].kind).position, { 0.5, 0.5 });
    ASSERT_EQ(editor.annotations().mosaicRegions()->size(), 1u);
    expectNearRect((*editor.annotations().mosaicRegions())[0], { 0, 0, 0.5, 0.5 });
}

// Points move into the cut image without clamping; an annotation stays while enough of it lies within
// half the image's size of it; sizes grow with the shrinking height.
TEST(EditorCropScreenshot, AnnotationsFollowTheCrop)
{
    const Rect topLeftQuarter { 0, 0, 0.5, 0.5 };
    struct Case {
        const char* name;
        Annotation annotation;
        Rect crop;
        std::optional<Annotation::Kind> kind;
        double lineWidth;
    };
    const Case cases[] = {
        { "text mapped past 1.5 is removed", text({ 0.9, 0.9 }), topLeftQuarter, std::nullopt, 0 },
        { "text at 1.4 stays with its size doubled", text({ 0.7, 0.7 }, 0.05), topLeftQuarter,
            Annotation::Kind { Annotation::Text { "label", { 1.4, 1.4 }, 0.1 } }, 0.01 },
        { "text exactly at 1.5 stays", text({ 0.75, 0.75 }, 0.05), topLeftQuarter,
            Annotation::Kind { Annotation::Text { "label", { 1.5, 1.5 }, 0.1 } }, 0.01 },
        { "number", withKind(Annotation::Number { 3, { 0.25, 0.5 }, 0.04 }), topLeftQuarter,
            Annotation::Kind { Annotation::Number { 3, { 0.5, 1 }, 0.08 } }, 0.01 },
        { "arrow crossing the crop with both ends outside is removed", withKind(Annotation::Arrow { { 0.1, 0.1 }, { 0.9, 0.9 } }),
            Rect { 0.4, 0.4, 0.2, 0.2 }, std::nullopt, 0 },
        { "rectangle with one end inside stays, its stroke doubled", withKind(Annotation::Rectangle { { 0.1, 0.1 }, { 0.9, 0.9 } }),
            topLeftQuarter, Annotation::Kind { Annotation::Rectangle { { 0.2, 0.2 }, { 1.8, 1.8 } } }, 0.02 },
        { "highlight keeps its stroke", withKind(Annotation::Highlight { { 0.1, 0.1 }, { 0.2, 0.2 } }), topLeftQuarter,
            Annotation::Kind { Annotation::Highlight { { 0.2, 0.2 }, { 0.4, 0.4 } } }, 0.01 },
        { "loupe keeps its magnification", withKind(Annotation::Loupe { { 0.1, 0.1 }, { 0.2, 0.2 }, 2.5 }), topLeftQuarter,
            Annotation::Kind { Annotation::Loupe { { 0.2, 0.2 }, { 0.4, 0.4 }, 2.5 } }, 0.01 },
        { "freehand with one point inside stays", withKind(Annotation::Freehand { { { 0.9, 0.9 }, { 0.1, 0.2 } } }), topLeftQuarter,
            Annotation::Kind { Annotation::Freehand { { { 1.8, 1.8 }, { 0.2, 0.4 } } } }, 0.02 },
        { "freehand without points is removed", withKind(Annotation::Freehand {}), Rect::unit(), std::nullopt, 0 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const auto remapped = EditorCrop::remapAnnotation(testCase.annotation, testCase.crop);
        ASSERT_EQ(remapped.has_value(), testCase.kind.has_value());
        if (!remapped)
            continue;
        EXPECT_EQ(remapped->kind, *testCase.kind);
        EXPECT_EQ(remapped->lineWidth, testCase.lineWidth);
        EXPECT_EQ(remapped->id, testCase.annotation.id);
        EXPECT_EQ(remapped->color, testCase.annotation.color);
    }
}

// Regions are cut to the new image and kept only above 0.005 on each side.
TEST(EditorCropScreenshot, MosaicRegionsFollowTheCrop)
{
    ScreenshotEditor fixture;
    auto& editor = *fixture.editor;
    editor.annotations().mosaicRegions().set({
        Rect { 0.6, 0.6, 0.2, 0.2 },     // outside
        Rect { 0.498, 0.1, 0.1, 0.1 },   // 0.004 of the new width inside
        Rect { 0.497, 0.2, 0.1, 0.1 },   // 0.006 of the new width inside
        Rect { 0.2, 0.3, -0.1, -0.1 },   // negative size, inside
    });
    editor.crop().cropRect().set(Rect { 0, 0, 0.5, 0.5 });

    editor.crop().applyCrop();

    ASSERT_EQ(editor.annotations().mosaicRegions()->size(), 2u);
    expectNearRect((*editor.annotations().mosaicRegions())[0], { 0.994, 0.4, 0.006, 0.2 });
    expectNearRect((*editor.annotations().mosaicRegions())[1], { 0.2, 0.4, 0.2, 0.2 });
    // The filtered copy is made again from the cut image.
    fixture.surroundings.runBackgroundWork();
    fixture.surroundings.executor.runUntilIdle();
    ASSERT_TRUE(*editor.annotations().pixelatedImage());
    EXPECT_EQ((*editor.annotations().pixelatedImage())->size(), QSize(500, 400));
}

// A window capture's surface is resolved in the old image and carried into the cut one; undo brings the
// resolved surface back.
TEST(EditorCropScreenshot, TheWindowSurfaceFollowsTheCrop)
{
    struct Case {
        const char* name;
        WindowCaptureSurface stored;
        std::optional<WindowCaptureSurface> detected;
        WindowCaptureSurface before;
        WindowCaptureSurface after;
    };
    const WindowCaptureSurface window { .isResolved = true, .rect = CodableRect { 0.3, 0.3, 0.4, 0.4 }, .cornerRadiusRatio = 0.1 };
    const WindowCaptureSurface unresolved { .isResolved = false };
    const WindowCaptureSurface empty { .isResolved = true };
    const WindowCaptureSurface moved { .isResolved = true, .rect = CodableRect { 0.1, 0.1, 0.8, 0.8 }, .cornerRadiusRatio = 0.1 };
    const Case cases[] = {
        { "stored surface", window, std::nullopt, window, moved },
        { "detected surface", unresolved, window, window, moved },
        { "nothing detected", unresolved, std::nullopt, empty, empty },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        int detections = 0;
        ScreenshotEditor fixture({}, 1000, 800, [&](Project& project, EditorViewModel::Services& services) {
            project.isWindowCapture = true;
            project.windowCaptureSurface = testCase.stored;
            services.detectWindowSurface = [&](const QImage& image) {
                ++detections;
                EXPECT_EQ(image.size(), QSize(1000, 800));
                return testCase.detected;
            };
        });
        auto& editor = *fixture.editor;
        editor.crop().cropRect().set(Rect { 0.25, 0.25, 0.5, 0.5 });

        editor.crop().applyCrop();

        EXPECT_EQ(detections, testCase.stored.isResolved ? 0 : 1);
        expectNear(editor.project->windowCaptureSurface, testCase.after);
        ASSERT_TRUE(editor.performUndo());
        expectNear(editor.project->windowCaptureSurface, testCase.before);
    }
}

// Without a window capture the stored surface is carried along unchanged and nothing is detected.
TEST(EditorCropScreenshot, AnOrdinaryScreenshotKeepsItsSurface)
{
    int detections = 0;
    const WindowCaptureSurface stored { .isResolved = false, .rect = CodableRect { 0.3, 0.3, 0.4, 0.4 } };
    ScreenshotEditor fixture({}, 1000, 800, [&](Project& project, EditorViewModel::Services& services) {
        project.windowCaptureSurface = stored;
        services.detectWindowSurface = [&](const QImage&) {
            ++detections;
            return std::optional<WindowCaptureSurface>();
        };
    });
    fixture.editor->crop().cropRect().set(Rect { 0.25, 0.25, 0.5, 0.5 });
    fixture.editor->crop().applyCrop();
    EXPECT_EQ(fixture.editor->project->windowCaptureSurface, stored);
    EXPECT_EQ(detections, 0);
    EXPECT_EQ(undoAllSteps(*fixture.editor), 1);
}

}
