#include "app/editor/screenshot/EditorScreenshot.h"
#include "app/editor/annotations/EditorAnnotations.h"
#include "app/editor/look/EditorCrop.h"
#include "app/editor/tests/EditorTestSupport.h"
#include "platform/image/ImageFormat.h"

#include <gtest/gtest.h>

using namespace kestrovane;
using namespace kestrovane::test;

namespace kestrovane::screenshotImageTransformTests {

constexpr QRgb background = qRgba(0, 0, 0, 255);
constexpr QRgb marker = qRgba(255, 255, 255, 255);

Annotation annotationOf(Annotation::Kind kind, double lineWidth = 0.01)
{
    return { .id = Uuid::random(), .kind = std::move(kind), .color = { 1, 0, 0, 1 }, .lineWidth = lineWidth };
}

// A black screenshot with one white pixel in its bottom-left corner.
QImage markedImage(int width, int height)
{
    QImage image(width, height, imagePixelFormat);
    image.fill(background);
    image.setPixel(0, height - 1, marker);
    return image;
}

struct ScreenshotEditor {
    EditorSurroundings surroundings;
    std::shared_ptr<EditorViewModel> editor;

    explicit ScreenshotEditor(std::vector<Annotation> annotations = {}, int width = 16, int height = 9,
        const std::function<void(Project&)>& prepare = {})
    {
        Project project = annotatedProject(*surroundings.preferences.defaults, MediaKind::screenshot, std::move(annotations));
        if (prepare)
            prepare(project);
        editor = EditorViewModel::make(std::move(project), surroundings.saveQueueID, std::nullopt, false, false, true, surroundings.services());
        editor->sourceImage.set(std::make_shared<const QImage>(markedImage(width, height)));
        editor->sourceAspectRatio.set(static_cast<double>(width) / height);
        editor->sourcePixelSize.set(Size { static_cast<double>(width), static_cast<double>(height) });
        surroundings.executor.runUntilIdle();
    }

    // The preview animation runs out and the render is asked for.
    void finishAnimation()
    {
        surroundings.clock.advance(0.3);
        surroundings.executor.runUntilIdle();
    }

    void finishRender()
    {
        surroundings.runBackgroundWork();
        surroundings.executor.runUntilIdle();
    }

    void transform(void (ScreenshotImageTransform::*operation)())
    {
        (editor->screenshot().imageTransform().*operation)();
        finishAnimation();
        finishRender();
    }

    void expectTransformStateReset() const
    {
        EXPECT_FALSE(*editor->screenshot().imageTransform().isTransforming());
        EXPECT_EQ(*editor->screenshot().imageTransform().transformAngle(), 0);
        EXPECT_EQ(*editor->screenshot().imageTransform().transformScaleX(), 1);
        EXPECT_EQ(*editor->screenshot().imageTransform().transformScaleY(), 1);
    }
};

void expectNear(const Point& actual, const Point& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-12);
    EXPECT_NEAR(actual.y, expected.y, 1e-12);
}

template<typename Kind>
const Kind& kindAt(const EditorViewModel& editor, std::size_t index)
{
    return std::get<Kind>(editor.project->annotations.at(index).kind);
}

}

using namespace kestrovane::screenshotImageTransformTests;

// The image and everything placed on it turn the same way, clockwise: what sat over the bottom-left
// pixel sits over the top-left one. Sizes keep their pixels; highlights and loupes keep theirs.
TEST(EditorViewModelImageTransform, AQuarterTurnCarriesEverythingClockwise)
{
    ScreenshotEditor fixture({
        annotationOf(Annotation::Text { "over the marker", { 0.5 / 16, 8.5 / 9 }, 0.05 }),
        annotationOf(Annotation::Rectangle { { 0.1, 0.2 }, { 0.5, 0.4 } }),
        annotationOf(Annotation::Arrow { { 0.1, 0.1 }, { 0.2, 0.2 } }, 0.016),
        annotationOf(Annotation::Highlight { { 0.1, 0.1 }, { 0.2, 0.2 } }, 0.016),
        annotationOf(Annotation::Number { 3, { 0.25, 0.75 }, 0.04 }),
        annotationOf(Annotation::Loupe { { 0.3, 0.3 }, { 0.4, 0.5 }, 2.5 }, 0.016),
        annotationOf(Annotation::Freehand { { { 0.0, 0.0 }, { 1.0, 0.5 } } }, 0.016),
    });
    auto& editor = *fixture.editor;
    editor.annotations().mosaicRegions().set({ Rect { 0.1, 0.2, 0.4, 0.2 } });
    editor.crop().cropRect().set(Rect { 0.2, 0.2, 0.5, 0.5 });
    const Uuid selected = editor.project->annotations[1].id;
    editor.annotations().selectAnnotation(selected, std::nullopt);
    const auto original = *editor.sourceImage;
    const auto before = editor.project->annotations;

    editor.screenshot().imageTransform().rotateClockwise();
    EXPECT_TRUE(*editor.screenshot().imageTransform().isTransforming());
    EXPECT_EQ(*editor.screenshot().imageTransform().transformAngle(), 90);
    EXPECT_EQ(*editor.sourceImage, original);
    fixture.finishAnimation();
    EXPECT_EQ(*editor.sourceImage, original);
    EXPECT_TRUE(*editor.screenshot().imageTransform().isTransforming());
    fixture.finishRender();

    const QImage& turned = **editor.sourceImage;
    ASSERT_EQ(turned.size(), QSize(9, 16));
    EXPECT_EQ(turned.pixel(0, 0), marker);
    EXPECT_EQ(turned.pixel(0, 15), background);
    EXPECT_EQ(*editor.sourceAspectRatio, 9.0 / 16);
    EXPECT_EQ(*editor.sourcePixelSize, (Size { 9, 16 }));
    const Point text = kindAt<Annotation::Text>(editor, 0).position;
    EXPECT_EQ(turned.pixel(static_cast<int>(text.x * 9), static_cast<int>(text.y * 16)), marker);
    constexpr double k = 9.0 / 16;
    EXPECT_NEAR(kindAt<Annotation::Text>(editor, 0).fontSize, 0.05 * k, 1e-15);
    expectNear(kindAt<Annotation::Rectangle>(editor, 1).start, { 0.8, 0.1 });
    expectNear(kindAt<Annotation::Rectangle>(editor, 1).end, { 0.6, 0.5 });
    EXPECT_NEAR(editor.project->annotations[2].lineWidth, 0.016 * k, 1e-15);
    EXPECT_EQ(editor.project->annotations[3].lineWidth, 0.016);
    EXPECT_NEAR(kindAt<Annotation::Number>(editor, 4).size, 0.04 * k, 1e-15);
    expectNear(kindAt<Annotation::Number>(editor, 4).position, { 0.25, 0.25 });
    EXPECT_EQ(kindAt<Annotation::Loupe>(editor, 5).magnification, 2.5);
    EXPECT_EQ(editor.project->annotations[5].lineWidth, 0.016);
    expectNear(kindAt<Annotation::Freehand>(editor, 6).points[1], { 0.5, 1.0 });
    EXPECT_NEAR(editor.project->annotations[6].lineWidth, 0.016 * k, 1e-15);
    ASSERT_EQ(editor.annotations().mosaicRegions()->size(), 1u);
    expectNearRect((*editor.annotations().mosaicRegions())[0], { 0.6, 0.1, 0.2, 0.4 });
    EXPECT_TRUE(editor.screenshot().screenshotImageModified());
    EXPECT_EQ(*editor.crop().cropRect(), (Rect { 0.2, 0.2, 0.5, 0.5 }));
    EXPECT_EQ(*editor.annotations().selectedAnnotationId(), selected);
    fixture.expectTransformStateReset();
    EXPECT_EQ(editor.undoManager().undoActionName(), "Rotate Right");

    ASSERT_TRUE(editor.performUndo());
    EXPECT_EQ(*editor.sourceImage, original);
    EXPECT_EQ(editor.project->annotations, before);
    expectNearRect((*editor.annotations().mosaicRegions())[0], { 0.1, 0.2, 0.4, 0.2 });
    EXPECT_EQ(*editor.sourceAspectRatio, 16.0 / 9);
    EXPECT_EQ(*editor.sourcePixelSize, (Size { 16, 9 }));
    EXPECT_FALSE(editor.screenshot().screenshotImageModified());
    EXPECT_EQ(*editor.crop().cropRect(), (Rect { 0.2, 0.2, 0.5, 0.5 }));
    EXPECT_FALSE(editor.undoManager().canUndo());

    ASSERT_TRUE(editor.performRedo());
    EXPECT_EQ((*editor.sourceImage)->size(), QSize(9, 16));
    expectNear(kindAt<Annotation::Rectangle>(editor, 1).start, { 0.8, 0.1 });
    EXPECT_TRUE(editor.screenshot().screenshotImageModified());
}

// A 1600 × 900 screenshot turned a quarter: the sizes shrink by 900 ÷ 1600.
TEST(EditorViewModelImageTransform, AQuarterTurnOfAWideScreenshotRescalesSizes)
{
    ScreenshotEditor fixture({ annotationOf(Annotation::Arrow { { 0.1, 0.1 }, { 0.2, 0.2 } }, 0.02) }, 1600, 900);
    auto& editor = *fixture.editor;
    fixture.transform(&ScreenshotImageTransform::rotateClockwise);
    EXPECT_EQ(*editor.sourceAspectRatio, 0.5625);
    EXPECT_EQ(*editor.sourcePixelSize, (Size { 900, 1600 }));
    EXPECT_NEAR(editor.project->annotations[0].lineWidth, 0.02 * 0.5625, 1e-15);
}

TEST(EditorViewModelImageTransform, MirrorsTheImageAndWhatIsOnIt)
{
    struct Case {
        const char* name;
        void (ScreenshotImageTransform::*operation)();
        double scaleX;
        double scaleY;
        Point start;
        Point end;
        QPoint markerAt;
        const char* actionName;
    };
    const std::vector<Case> cases {
        { "left to right", &ScreenshotImageTransform::flipHorizontally, -1, 1, { 0.9, 0.2 }, { 0.5, 0.4 }, { 15, 8 }, "Flip Horizontal" },
        { "top to bottom", &ScreenshotImageTransform::flipVertically, 1, -1, { 0.1, 0.8 }, { 0.5, 0.6 }, { 0, 0 }, "Flip Vertical" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ScreenshotEditor fixture({ annotationOf(Annotation::Rectangle { { 0.1, 0.2 }, { 0.5, 0.4 } }, 0.02) });
        auto& editor = *fixture.editor;
        (editor.screenshot().imageTransform().*testCase.operation)();
        EXPECT_EQ(*editor.screenshot().imageTransform().transformAngle(), 0);
        EXPECT_EQ(*editor.screenshot().imageTransform().transformScaleX(), testCase.scaleX);
        EXPECT_EQ(*editor.screenshot().imageTransform().transformScaleY(), testCase.scaleY);
        fixture.finishAnimation();
        fixture.finishRender();

        ASSERT_EQ((*editor.sourceImage)->size(), QSize(16, 9));
        EXPECT_EQ((*editor.sourceImage)->pixel(testCase.markerAt), marker);
        expectNear(kindAt<Annotation::Rectangle>(editor, 0).start, testCase.start);
        expectNear(kindAt<Annotation::Rectangle>(editor, 0).end, testCase.end);
        EXPECT_EQ(editor.project->annotations[0].lineWidth, 0.02);
        EXPECT_EQ(editor.undoManager().undoActionName(), testCase.actionName);
        fixture.expectTransformStateReset();
    }
}

TEST(EditorViewModelImageTransform, TwoHorizontalFlipsGiveTheStartBackAsTwoSteps)
{
    ScreenshotEditor fixture({ annotationOf(Annotation::Rectangle { { 0.1, 0.2 }, { 0.5, 0.4 } }) });
    auto& editor = *fixture.editor;
    editor.annotations().mosaicRegions().set({ Rect { 0.1, 0.2, 0.4, 0.2 } });
    fixture.transform(&ScreenshotImageTransform::flipHorizontally);
    fixture.transform(&ScreenshotImageTransform::flipHorizontally);

    expectNear(kindAt<Annotation::Rectangle>(editor, 0).start, { 0.1, 0.2 });
    expectNear(kindAt<Annotation::Rectangle>(editor, 0).end, { 0.5, 0.4 });
    expectNearRect((*editor.annotations().mosaicRegions())[0], { 0.1, 0.2, 0.4, 0.2 });
    EXPECT_EQ((*editor.sourceImage)->pixel(0, 8), marker);
    EXPECT_EQ(editor.undoManager().undoActionName(), "Flip Horizontal");
    ASSERT_TRUE(editor.performUndo());
    EXPECT_EQ(editor.undoManager().undoActionName(), "Flip Horizontal");
    ASSERT_TRUE(editor.performUndo());
    EXPECT_FALSE(editor.undoManager().canUndo());
}

TEST(EditorViewModelImageTransform, FourQuarterTurnsComeBackToTheStart)
{
    ScreenshotEditor fixture({ annotationOf(Annotation::Freehand { { { 0.1, 0.2 }, { 0.7, 0.3 }, { 0.4, 0.9 } } }, 0.02) });
    auto& editor = *fixture.editor;
    const QImage start = **editor.sourceImage;
    const auto before = kindAt<Annotation::Freehand>(editor, 0).points;
    for (int turn = 0; turn < 4; ++turn)
        fixture.transform(&ScreenshotImageTransform::rotateClockwise);

    EXPECT_EQ(**editor.sourceImage, start);
    EXPECT_EQ(*editor.sourcePixelSize, (Size { 16, 9 }));
    const auto& after = kindAt<Annotation::Freehand>(editor, 0).points;
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t index = 0; index < before.size(); ++index)
        expectNear(after[index], before[index]);
    EXPECT_NEAR(editor.project->annotations[0].lineWidth, 0.02, 1e-15);
}

// One transform at a time: a request while one is under way neither animates nor renders.
TEST(EditorViewModelImageTransform, ARequestWhileTransformingDoesNothing)
{
    ScreenshotEditor fixture;
    auto& editor = *fixture.editor;
    editor.screenshot().imageTransform().rotateClockwise();
    editor.screenshot().imageTransform().flipHorizontally();
    EXPECT_EQ(*editor.screenshot().imageTransform().transformScaleX(), 1);
    fixture.finishAnimation();
    EXPECT_EQ(fixture.surroundings.backgroundWork.size(), 1u);
    editor.screenshot().imageTransform().rotateClockwise();
    EXPECT_EQ(*editor.screenshot().imageTransform().transformAngle(), 90);
    fixture.finishRender();
    fixture.finishAnimation();

    EXPECT_EQ((*editor.sourceImage)->size(), QSize(9, 16));
    EXPECT_TRUE(fixture.surroundings.backgroundWork.empty());
    ASSERT_TRUE(editor.performUndo());
    EXPECT_FALSE(editor.undoManager().canUndo());
}

// Whatever keeps the transform from being applied resets the animation and changes nothing else.
TEST(EditorViewModelImageTransform, ATransformThatCannotApplyChangesNothing)
{
    struct Case {
        const char* name;
        std::function<void(EditorViewModel&)> beforeAnimationEnds;
        std::function<void(EditorViewModel&)> duringRender;
    };
    const std::vector<Case> cases {
        { "no source image", [](EditorViewModel& editor) { editor.sourceImage.set(nullptr); }, {} },
        { "an image that gives no bitmap", [](EditorViewModel& editor) { editor.sourceImage.set(std::make_shared<const QImage>()); }, {} },
        { "an image replaced during the render", {},
            [](EditorViewModel& editor) { editor.sourceImage.set(std::make_shared<const QImage>(markedImage(16, 9))); } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ScreenshotEditor fixture({ annotationOf(Annotation::Rectangle { { 0.1, 0.2 }, { 0.5, 0.4 } }) });
        auto& editor = *fixture.editor;
        editor.annotations().mosaicRegions().set({ Rect { 0.1, 0.2, 0.4, 0.2 } });
        editor.screenshot().imageTransform().rotateClockwise();
        if (testCase.beforeAnimationEnds)
            testCase.beforeAnimationEnds(editor);
        const auto image = *editor.sourceImage;
        const auto annotations = editor.project->annotations;
        fixture.finishAnimation();
        if (testCase.duringRender)
            testCase.duringRender(editor);
        const auto imageDuringRender = *editor.sourceImage;
        fixture.finishRender();

        EXPECT_EQ(*editor.sourceImage, imageDuringRender);
        EXPECT_EQ(editor.project->annotations, annotations);
        expectNearRect((*editor.annotations().mosaicRegions())[0], { 0.1, 0.2, 0.4, 0.2 });
        EXPECT_EQ(*editor.sourcePixelSize, (Size { 16, 9 }));
        EXPECT_FALSE(editor.screenshot().screenshotImageModified());
        EXPECT_FALSE(editor.undoManager().canUndo());
        fixture.expectTransformStateReset();
    }
}

// The window's surface turns with the image; one that the turn leaves covering the whole image, or
// that was none to begin with, has no rect; an unresolved surface stays so.
TEST(EditorViewModelImageTransform, CarriesTheWindowSurface)
{
    struct Case {
        const char* name;
        bool isWindowCapture;
        WindowCaptureSurface stored;
        WindowCaptureSurface expected;
    };
    const std::vector<Case> cases {
        { "a window inside the picture", true, { true, CodableRect { 0.1, 0.2, 0.3, 0.4 }, 0.1 },
            { true, CodableRect { 0.4, 0.1, 0.4, 0.3 }, 0.1 } },
        { "a window filling the picture", true, { true, CodableRect { 0, 0, 1, 1 }, 0.2 }, { true, std::nullopt, 0.2 } },
        { "a window too thin to be one", true, { true, CodableRect { 0.1, 0.2, 0.01, 0.4 }, 0.1 }, { true, std::nullopt, 0.1 } },
        { "no window", false, { false, CodableRect { 0.1, 0.2, 0.3, 0.4 }, 0.1 }, {} },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ScreenshotEditor fixture({}, 16, 9, [&](Project& project) {
            project.isWindowCapture = testCase.isWindowCapture;
            project.windowCaptureSurface = testCase.stored;
        });
        auto& editor = *fixture.editor;
        fixture.transform(&ScreenshotImageTransform::rotateClockwise);
        const auto& surface = editor.project->windowCaptureSurface;
        EXPECT_EQ(surface.isResolved, testCase.expected.isResolved);
        ASSERT_EQ(surface.rect.has_value(), testCase.expected.rect.has_value());
        if (testCase.expected.rect)
            expectNearRect(Rect { surface.rect->x, surface.rect->y, surface.rect->width, surface.rect->height },
                { testCase.expected.rect->x, testCase.expected.rect->y, testCase.expected.rect->width, testCase.expected.rect->height });
        EXPECT_EQ(surface.cornerRadiusRatio, testCase.expected.cornerRadiusRatio);

        ASSERT_TRUE(editor.performUndo());
        if (testCase.isWindowCapture)
            EXPECT_TRUE(editor.project->windowCaptureSurface.isResolved);
        else
            EXPECT_EQ(editor.project->windowCaptureSurface, testCase.stored);
    }
}
