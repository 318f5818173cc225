#include "app/ui/editor/annotation-canvas/AnnotationCanvasCrop.h"
#include "app/ui/editor/annotation-canvas/AnnotationCanvasView.h"

#include "app/editor/EditorViewModel.h"
#include "app/editor/look/EditorCrop.h"
#include "app/editor/tests/VideoAnnotationTestSupport.h"
#include "app/ui/editor/annotation-canvas/tests/ScreenshotCanvasTest.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace kestrovane::annotationCanvasCropTests {

using namespace kestrovane::test;
using namespace kestrovane::AnnotationCanvasCrop;

// The crop (0.25, 0.25, 0.5, 0.5) of a 400 × 400 content lies from 100 to 300 on each axis.
TEST(AnnotationCanvasCropRules, aPressPicksCornersFirstThenEdgesThenMovingElseCreating)
{
    struct Case {
        const char* name;
        Point press;
        CropInteraction expected;
    };
    const QRectF crop(100, 100, 200, 200);
    const std::vector<Case> cases {
        { "10 left of the top-left corner", { 90, 100 }, CropInteraction::resizingTL },
        { "near the bottom-right corner", { 310, 305 }, CropInteraction::resizingBR },
        { "a corner and an edge both in range", { 110, 95 }, CropInteraction::resizingTL },
        { "10 left of the left edge's middle", { 90, 200 }, CropInteraction::resizingLeft },
        { "just inside the top edge", { 200, 113.9 }, CropInteraction::resizingTop },
        { "14 from the right edge", { 314, 200 }, CropInteraction::creating },
        { "inside", { 200, 200 }, CropInteraction::moving },
        { "20 left of the left edge's middle", { 80, 200 }, CropInteraction::creating },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(interactionAt(test.press, crop), test.expected);
    }
    EXPECT_EQ(interactionAt({ 200, 200 }, std::nullopt), CropInteraction::creating) << "without a crop any drag creates";
}

TEST(AnnotationCanvasCropRules, rectanglesStayInsideTheContentAtTheirMinimumAndRatio)
{
    const Size square { 400, 400 };
    const Rect o { 0.3, 0.3, 0.4, 0.4 };
    struct Case {
        const char* name;
        Rect actual;
        Rect expected;
    };
    const std::vector<Case> cases {
        { "created backwards", constrainCropRect({ 0.2, 0.7, 0.5, 0.2 }, CropInteraction::creating, std::nullopt, std::nullopt, square), { 0.2, 0.7, 0.5, 0.2 } },
        { "right edge past the left", resizedCropRect(o, CropInteraction::resizingRight, { 0.1, 0.5 }), { 0.3, 0.3, 0.02, 0.4 } },
        { "right edge past the content", resizedCropRect(o, CropInteraction::resizingRight, { 1.4, 0.5 }), { 0.3, 0.3, 0.7, 0.4 } },
        { "top-left corner past both", resizedCropRect(o, CropInteraction::resizingTL, { -1, -1 }), { 0, 0, 0.7, 0.7 } },
        { "moved far right", movedCropRect({ 0.1, 0.1, 0.5, 0.5 }, { 0.9, 0.2 }), { 0.5, 0.2, 0.5, 0.5 } },
        { "moved past the top left", movedCropRect({ 0.1, 0.1, 0.5, 0.5 }, { -0.3, -0.2 }), { 0, 0, 0.5, 0.5 } },
        { "top edge up under ratio 1", constrainCropRect(resizedCropRect(o, CropInteraction::resizingTop, { 0.5, 0.2 }), CropInteraction::resizingTop, o, 1.0, square),
            { 0.25, 0.2, 0.5, 0.5 } },
        { "right edge alone under a ratio keeps the rectangle",
            constrainCropRect(resizedCropRect(o, CropInteraction::resizingRight, { 0.9, 0.5 }), CropInteraction::resizingRight, o, 1.0, square), o },
        { "bottom-right corner under ratio 2", constrainCropRect({ 0.3, 0.3, 0.4, 0.2 }, CropInteraction::resizingBR, o, 2.0, square), { 0.3, 0.3, 0.4, 0.2 } },
        { "top-left corner under ratio 2", constrainCropRect({ 0.3, 0.5, 0.4, 0.2 }, CropInteraction::resizingTL, o, 2.0, square), { 0.3, 0.5, 0.4, 0.2 } },
        { "a zero content side is free", constrainCropRect({ 0.1, 0.1, 0.3, 0.2 }, CropInteraction::creating, std::nullopt, 1.0, { 400, 0 }), { 0.1, 0.1, 0.3, 0.2 } },
        { "a ratio that is not finite is free", constrainCropRect({ 0.1, 0.1, 0.3, 0.2 }, CropInteraction::creating, std::nullopt, NAN, square), { 0.1, 0.1, 0.3, 0.2 } },
        { "tiny and outside", cropRectClampedToImage({ 1.5, -2, 0, 0 }), { 0.98, 0, 0.02, 0.02 } },
        { "not finite", cropRectClampedToImage({ NAN, 0.2, INFINITY, 0.3 }), { 0, 0.2, 1, 0.3 } },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        expectRect(test.actual, test.expected);
    }
}

TEST(AnnotationCanvasCropRules, theHandlesShortenOnSmallCropsAndTheOverlayDimsOnlyOutside)
{
    // 20 × 20: handles on 16 × 16, arms 8, ticks 14; 100 × 100: arms 16, ticks 14.
    const QPainterPath small = cropSelectionHandlePath({ 0, 0, 20, 20 });
    EXPECT_EQ(small.elementAt(0).x, 2);
    EXPECT_EQ(small.elementAt(0).y, 2 + 8);
    EXPECT_EQ(small.elementAt(2).x, 2 + 8);
    const QPainterPath large = cropSelectionHandlePath({ 0, 0, 100, 100 });
    EXPECT_EQ(large.elementAt(0).y, 2 + 16);
    const int tick = 4 * 3;
    EXPECT_EQ(large.elementAt(tick).x, 50 - 7);
    EXPECT_EQ(large.elementAt(tick + 1).x, 50 + 7);

    QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        drawCropOverlay(painter, { 50, 50, 100, 100 }, { 200, 200 });
    }
    EXPECT_LT(qRed(image.pixel(20, 20)), 220) << "outside is dimmed";
    EXPECT_EQ(qRed(image.pixel(80, 120)), 255) << "inside is not";
}

struct CropDragTest : ScreenshotCanvasTest {
    CropDragTest()
        : ScreenshotCanvasTest(400, 400)
    {
    }
    EditorCrop& crop() const { return editor->crop(); }
};

// The mode comes from the press once the drag reaches 4 points; nearer than that nothing changes.
TEST_F(CropDragTest, aDragPicksItsModeOnceFromThePressAndWritesFromTheOriginal)
{
    editor->activeDrawTool.set(DrawTool::crop);
    crop().cropRect().set(Rect { 0.25, 0.25, 0.5, 0.5 });
    const Point press { 90, 200 };
    canvas->handleCropDragChanged(CanvasDragValue::from(press, { 93, 200 }));
    EXPECT_EQ(canvas->state().cropDragMode, CropInteraction::none);
    canvas->handleCropDragChanged(CanvasDragValue::from(press, { 140, 200 }));
    EXPECT_EQ(canvas->state().cropDragMode, CropInteraction::resizingLeft) << "from the press, not from the pointer inside";
    expectRect(**crop().cropRect(), { 0.35, 0.25, 0.4, 0.5 });
    canvas->handleCropDragChanged(CanvasDragValue::from(press, { 92, 200 }));
    {
        SCOPED_TRACE("back within 4 points changes nothing");
        expectRect(**crop().cropRect(), { 0.35, 0.25, 0.4, 0.5 });
    }
    canvas->handleCropDragChanged(CanvasDragValue::from(press, { 60, 200 }));
    expectRect(**crop().cropRect(), { 0.15, 0.25, 0.6, 0.5 });
    canvas->handleCropDragChanged(CanvasDragValue::from(press, { NAN, 200 }));
    {
        SCOPED_TRACE("a pointer that is not finite changes nothing");
        expectRect(**crop().cropRect(), { 0.15, 0.25, 0.6, 0.5 });
    }
    canvas->dragEnded(CanvasDragValue::from(press, { 60, 200 }));
    EXPECT_EQ(canvas->state().cropDragMode, CropInteraction::none);
    EXPECT_FALSE(canvas->state().cropOriginalRect);

    // Moving keeps the press's offset inside the rectangle.
    canvas->handleCropDragChanged(CanvasDragValue::from({ 200, 200 }, { 400, 210 }));
    EXPECT_EQ(canvas->state().cropDragMode, CropInteraction::moving);
    expectRect(**crop().cropRect(), { 0.4, 0.275, 0.6, 0.5 });
}

}
