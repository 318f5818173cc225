#include "app/ui/editor/annotation-canvas/VideoAnnotationCanvasGeometry.h"

#include "app/editor/tests/VideoAnnotationTestSupport.h"
#include "app/model/look/DeviceFrameSourceGeometry.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace kestrovane::videoAnnotationCanvasGeometryTests {

using namespace kestrovane::test;
namespace Geometry = VideoAnnotationCanvasGeometry;

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

VideoAnnotationCanvasGeometryInputs plain()
{
    VideoAnnotationCanvasGeometryInputs inputs;
    inputs.contentSize = { 800, 450 };
    inputs.canvasSize = { 1000, 600 };
    inputs.canvasScale = 0.9;
    inputs.sourcePixelSize = Size { 1920, 1080 };
    return inputs;
}

VideoAnnotationCanvasGeometryInputs framed(DeviceFrameContentFit fit, double offsetX = 0, double offsetY = 0)
{
    VideoAnnotationCanvasGeometryInputs inputs = plain();
    inputs.deviceFrameStyle = DeviceFrameStyle::macBook;
    inputs.deviceFrameOrientation = DeviceFrameOrientation::landscape;
    inputs.deviceFrameContentFit = fit;
    inputs.deviceFrameContentOffsetX = offsetX;
    inputs.deviceFrameContentOffsetY = offsetY;
    return inputs;
}

void expectNear(const Rect& actual, const Rect& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-9);
    EXPECT_NEAR(actual.y, expected.y, 1e-9);
    EXPECT_NEAR(actual.width, expected.width, 1e-9);
    EXPECT_NEAR(actual.height, expected.height, 1e-9);
}

TEST(VideoAnnotationCanvasGeometry, theCropIsUndoneUnlessItIsNotFiniteAndPositive)
{
    struct Case {
        const char* name;
        std::optional<Rect> crop;
        Rect frame;
    };
    const Rect placement { 100, 100, 400, 200 };
    for (const Case& c : {
             Case { "no crop", std::nullopt, placement },
             Case { "the middle quarter", Rect { 0.25, 0.25, 0.5, 0.5 }, { -100, 0, 800, 400 } },
             Case { "the left half", Rect { 0, 0, 0.5, 1 }, { 100, 100, 800, 200 } },
             Case { "zero width", Rect { 0.2, 0.2, 0, 0.5 }, placement },
             Case { "negative height", Rect { 0.2, 0.2, 0.5, -0.5 }, placement },
             Case { "not a number", Rect { 0.2, notANumber, 0.5, 0.5 }, placement },
             Case { "infinite width", Rect { 0, 0, infinity, 0.5 }, placement },
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Geometry::uncroppedFrame(placement, c.crop), c.frame);
    }
}

TEST(VideoAnnotationCanvasGeometry, theZoomEnlargesAboutTheReferenceMiddleOnlyAboveTheThreshold)
{
    struct Case {
        const char* name;
        ZoomTransform zoom;
        Rect of;
        Rect mapped;
    };
    const Rect reference { 0, 0, 400, 200 };
    for (const Case& c : {
             Case { "twice, centred: a point", { 2, 0, 0 }, { 100, 50, 0, 0 }, { 0, 0, 0, 0 } },
             Case { "twice, centred: the frame", { 2, 0, 0 }, reference, { -200, -100, 800, 400 } },
             Case { "twice, towards the right", { 2, 0.5, 0 }, reference, { -400, -100, 800, 400 } },
             Case { "twice, towards the top", { 2, 0, -0.5 }, reference, { -200, 0, 800, 400 } },
             Case { "just above the threshold", { 1.0011, 0, 0 }, reference, { -0.22, -0.11, 400.44, 200.22 } },
             Case { "at the threshold", { 1.001, 0.5, 0.5 }, reference, reference },
             Case { "below it", { 1.0005, 0, 0 }, reference, reference },
             Case { "a scale that is not a number", { notANumber, 0, 0 }, reference, reference },
             Case { "an infinite scale", { infinity, 0, 0 }, reference, reference },
             Case { "an offset that is not a number", { 2, notANumber, 0 }, reference, reference },
         }) {
        SCOPED_TRACE(c.name);
        expectNear(Geometry::zoomed(c.of, reference, c.zoom), c.mapped);
    }
}

TEST(VideoAnnotationCanvasGeometry, theContentRectangleFollowsPaddingDeviceFrameCropAndZoom)
{
    struct Case {
        const char* name;
        std::function<void(VideoAnnotationCanvasGeometryInputs&)> arrange;
        bool device;
        // What the zoom enlarges about, and the content rectangle the canvas gets.
        std::function<Rect(const Geometry::Mapping&)> reference;
        std::function<Rect(const Geometry::Mapping&)> content;
    };
    const auto placement = [](const Geometry::Mapping& mapped) { return mapped.sourcePlacement; };
    const auto screen = [](const Geometry::Mapping& mapped) { return mapped.device->layout.screenRect; };
    const auto deviceContent = [](const Geometry::Mapping& mapped) { return mapped.device->contentRect; };
    const ZoomTransform twice { 2, 0.2, -0.1 };
    const auto zoomedAbout = [twice](auto reference) {
        return [=](const Geometry::Mapping& mapped) { return Geometry::zoomed(mapped.sourcePlacement, reference(mapped), twice); };
    };
    const std::vector<Case> cases = {
        { "padding only, on whole points", [](auto&) {}, false, placement, [](auto&) { return Rect { 140, 97, 720, 406 }; } },
        { "cropped", [](auto& inputs) { inputs.videoCropRect = Rect { 0.25, 0.25, 0.5, 0.5 }; }, false, placement,
            [](auto& mapped) { return Geometry::uncroppedFrame(mapped.sourcePlacement, Rect { 0.25, 0.25, 0.5, 0.5 }); } },
        { "zoomed without a frame", [twice](auto& inputs) { inputs.zoom = twice; }, false, placement, zoomedAbout(placement) },
        { "filling the frame centred: about the screen",
            [twice](auto& inputs) {
                inputs = framed(DeviceFrameContentFit::fill);
                inputs.zoom = twice;
            },
            true, screen, zoomedAbout(screen) },
        { "filling the frame moved: about the content",
            [twice](auto& inputs) {
                inputs = framed(DeviceFrameContentFit::fill, 0.1, 0);
                inputs.zoom = twice;
            },
            true, deviceContent, zoomedAbout(deviceContent) },
        { "fitted in the frame: about the content",
            [twice](auto& inputs) {
                inputs = framed(DeviceFrameContentFit::fit);
                inputs.zoom = twice;
            },
            true, deviceContent, zoomedAbout(deviceContent) },
        { "a frame without a source size", [](auto& inputs) {
             inputs = framed(DeviceFrameContentFit::fill);
             inputs.sourcePixelSize.reset();
         },
            false, placement, placement },
        { "a frame on an empty canvas", [](auto& inputs) {
             inputs = framed(DeviceFrameContentFit::fill);
             inputs.canvasSize = { 0, 600 };
         },
            false, placement, placement },
        { "a frame at a scale that is not a number, at the smallest", [](auto& inputs) {
             inputs = framed(DeviceFrameContentFit::fill);
             inputs.canvasScale = notANumber;
         },
            true, screen, deviceContent },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VideoAnnotationCanvasGeometryInputs inputs = plain();
        c.arrange(inputs);
        const Geometry::Mapping mapped = Geometry::map(inputs);
        ASSERT_EQ(mapped.device.has_value(), c.device);
        if (mapped.device) {
            EXPECT_EQ(mapped.sourcePlacement, mapped.device->contentRect);
            // New marks start on the screen, with square corners whatever the screen's.
            EXPECT_GT(mapped.device->layout.screenCornerRadius, 0);
            EXPECT_EQ(mapped.creationRegion.screenRect, mapped.device->layout.screenRect);
        } else {
            EXPECT_EQ(mapped.creationRegion.screenRect, mapped.sourcePlacement);
        }
        EXPECT_EQ(mapped.creationRegion.cornerRadius, 0);
        EXPECT_EQ(mapped.creationRegion.corners, DeviceFrameScreenCorners::all);
        expectNear(mapped.zoomReference, c.reference(mapped));
        expectNear(mapped.contentRect, c.content(mapped));
    }
}

TEST(VideoAnnotationCanvasGeometry, theDeviceContentIsFittedOrFillsTheScreenWithTheOffsets)
{
    const auto fitted = Geometry::deviceGeometry(framed(DeviceFrameContentFit::fit));
    ASSERT_TRUE(fitted);
    EXPECT_EQ(fitted->contentRect, DeviceFrameLayout::contentFitRect({ 1920, 1080 }, fitted->layout.screenRect));
    const auto filled = Geometry::deviceGeometry(framed(DeviceFrameContentFit::fill, 0.5, -1));
    ASSERT_TRUE(filled);
    EXPECT_EQ(filled->layout, fitted->layout);
    EXPECT_EQ(filled->contentRect, DeviceFrameSourceGeometry({ 1920, 1080 }, std::nullopt).fillPlacement(filled->layout.screenRect, 0.5, -1).contentRect);
    // The frame at the canvas scale, centred.
    EXPECT_NEAR(filled->layout.frameRect.midX(), 500, 1e-9);
    EXPECT_NEAR(filled->layout.frameRect.midY(), 300, 1e-9);
    // A crop that is not finite counts as none for the picture's proportions too.
    VideoAnnotationCanvasGeometryInputs badCrop = framed(DeviceFrameContentFit::fit);
    badCrop.videoCropRect = Rect { 0, 0, notANumber, 0.5 };
    EXPECT_EQ(Geometry::deviceGeometry(badCrop), fitted);
}

struct BoxTest : ::testing::Test {
    int argc = 1;
    char name[40] = "kv_ui_annotation_canvas_tests";
    char* argv[2] = { name, nullptr };
    QGuiApplication application { argc, argv };
    const Rect content { 50, 20, 600, 400 };
};

TEST_F(BoxTest, boxesAreTheKindsOwnAndAFreehandStrokeWithoutPointsHasNone)
{
    Annotation number = annotationOfKind(Annotation::Number { .value = 3, .position = { 0.5, 0.5 }, .size = 0.01 });
    const auto badge = Geometry::box(number, content);
    ASSERT_TRUE(badge);
    // Size 9 at least, so 9 × 1.55 across, never under 20.
    EXPECT_NEAR(badge->width(), 20, 1e-9);
    EXPECT_NEAR(badge->center().x(), 350, 1e-9);
    EXPECT_NEAR(badge->center().y(), 220, 1e-9);

    const auto shape = Geometry::box(annotationOfKind(Annotation::Rectangle { { 0.5, 0.75 }, { 0.25, 0.25 } }), content);
    ASSERT_TRUE(shape);
    EXPECT_EQ(*shape, QRectF(200, 120, 150, 200));
    const auto stroke = Geometry::box(annotationOfKind(Annotation::Freehand { { { 0.5, 0.1 }, { 0.1, 0.5 }, { 0.3, 0.9 } } }), content);
    ASSERT_TRUE(stroke);
    EXPECT_EQ(*stroke, QRectF(110, 60, 240, 320));
    EXPECT_FALSE(Geometry::box(annotationOfKind(Annotation::Freehand {}), content));
    EXPECT_FALSE(Geometry::box(annotationOfKind(Annotation::Arrow { { notANumber, 0 }, { 1, 1 } }), content));

    // An absurd stored size is held to the drawing's cap, so the box stays finite and bounded.
    Annotation huge = textAnnotation();
    std::get<Annotation::Text>(huge.kind).fontSize = 1e300;
    const auto text = Geometry::box(huge, content);
    ASSERT_TRUE(text);
    EXPECT_LT(text->height(), 4096 * 2);
    Annotation tiny = textAnnotation();
    std::get<Annotation::Text>(tiny.kind).fontSize = 0.0001;
    const auto small = Geometry::box(tiny, content);
    ASSERT_TRUE(small);
    EXPECT_GT(small->height(), 8);
}

TEST_F(BoxTest, chipOutlinesGrowByTheKindsMarginForVisibleMembersOnly)
{
    struct Case {
        const char* name;
        Annotation annotation;
        double margin;
    };
    const auto withWidth = [](Annotation annotation) {
        annotation.lineWidth = 0.005;
        return annotation;
    };
    const std::vector<Case> cases = {
        { "arrow", withWidth(arrowAnnotation()), 12 },
        { "rectangle", withWidth(rectangleAnnotation()), 5 },
        { "freehand", withWidth(annotationOfKind(Annotation::Freehand { { { 0.2, 0.2 }, { 0.4, 0.3 } } })), 5 },
        { "text", withWidth(textAnnotation()), 4 },
        { "mosaic", withWidth(mosaicAnnotation()), 4 },
        { "number", withWidth(annotationOfKind(Annotation::Number { .value = 1, .position = { 0.5, 0.5 }, .size = 0.05 })), 4 },
        { "an arrow of a width that is not a number", [] {
             Annotation arrow = arrowAnnotation();
             arrow.lineWidth = notANumber;
             return arrow;
         }(),
            4 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Annotation other = rectangleAnnotation();
        const auto outlines = Geometry::chipOutlineBoxes({ other, c.annotation }, { c.annotation.id, Uuid::random() }, content);
        ASSERT_EQ(outlines.size(), 1u);
        const QRectF box = *Geometry::box(c.annotation, content);
        EXPECT_EQ(outlines[0].id, c.annotation.id);
        expectNear(outlines[0].rect, { box.x() - c.margin, box.y() - c.margin, box.width() + 2 * c.margin, box.height() + 2 * c.margin });
    }
    // Members not visible now, and a stroke without points, get none; no chip, none at all.
    const Annotation visible = rectangleAnnotation();
    const Annotation empty = annotationOfKind(Annotation::Freehand {});
    EXPECT_TRUE(Geometry::chipOutlineBoxes({ visible, empty }, { Uuid::random(), empty.id }, content).empty());
    EXPECT_TRUE(Geometry::chipOutlineBoxes({ visible }, {}, content).empty());
}

TEST_F(BoxTest, theHitAreaIsTheWholeCanvasWhileEditingElseTheGrownBoxes)
{
    const Annotation rectangle = annotationOfKind(Annotation::Rectangle { { 0.5, 0.75 }, { 0.25, 0.25 } });
    const Annotation empty = annotationOfKind(Annotation::Freehand {});
    const QPainterPath idle = Geometry::interactionShape(false, { rectangle, empty }, content, { 700, 500 });
    EXPECT_EQ(idle.boundingRect(), QRectF(200 - 12, 120 - 12, 150 + 24, 200 + 24));
    EXPECT_TRUE(idle.contains(QPointF(200 - 11.5, 200)));
    EXPECT_FALSE(idle.contains(QPointF(200 - 12.5, 200)));
    EXPECT_TRUE(Geometry::interactionShape(false, { empty }, content, { 700, 500 }).isEmpty());
    EXPECT_EQ(Geometry::interactionShape(true, {}, content, { 700, 500 }).boundingRect(), QRectF(0, 0, 700, 500));
}

}
