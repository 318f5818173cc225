#include "app/ui/editor/annotation-canvas/AnnotationCanvasMosaic.h"

#include "app/editor/EditorViewModel.h"
#include "app/editor/annotations/EditorAnnotations.h"
#include "app/ui/editor/annotation-canvas/tests/ScreenshotCanvasTest.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace kestrovane::annotationCanvasMosaicTests {

using namespace kestrovane::test;

// The content is 300 × 200 points: A spans (30, 20) to (120, 80), B (90, 60) to (180, 120).
struct MosaicTest : ScreenshotCanvasTest {
    const Rect a { 0.1, 0.1, 0.3, 0.3 };
    const Rect b { 0.3, 0.3, 0.3, 0.3 };

    void start(std::vector<Rect> regions, std::optional<std::size_t> selected, std::optional<AnnotationCanvasCreationRegion> creation = {})
    {
        editor->activeDrawTool.set(DrawTool::mosaic);
        editor->annotations().mosaicRegions().set(std::move(regions));
        canvas->state().selectedMosaicIndex = selected;
        AnnotationCanvasInputs inputs = canvas->inputs();
        inputs.creationRegion = creation;
        canvas->setInputs(inputs);
    }
    void drag(Point from, const std::vector<Point>& through) const
    {
        for (const Point& at : through)
            canvas->handleMosaicDragChanged(CanvasDragValue::from(from, at));
        canvas->handleMosaicDragEnded(CanvasDragValue::from(from, through.empty() ? from : through.back()));
    }
    const std::vector<Rect>& regions() const { return *editor->annotations().mosaicRegions(); }
};

TEST_F(MosaicTest, dragsTakeTheSelectedCornerFirstThenMoveOrCreate)
{
    struct Case {
        const char* name;
        std::vector<Rect> regions;
        std::optional<std::size_t> selected;
        Point from;
        std::vector<Point> through;
        std::vector<Rect> expected;
        std::optional<std::size_t> selectedAfter;
    };
    const std::vector<Case> cases {
        { "the selected corner beneath another region", { a, b }, 0, { 120, 80 }, { { 135, 90 }, { 150, 100 } }, { { 0.1, 0.1, 0.4, 0.4 }, b }, 0 },
        { "a corner past the opposite one", { a }, 0, { 30, 20 }, { { 200, 150 } }, { { 0.39, 0.39, 0.01, 0.01 } }, 0 },
        { "moved past the right and bottom", { a }, std::nullopt, { 60, 40 }, { { 400, 300 } }, { { 0.7, 0.7, 0.3, 0.3 } }, 0 },
        { "moved past the left and top", { a, b }, std::nullopt, { 60, 40 }, { { -100, -100 } }, { { 0, 0, 0.3, 0.3 }, b }, 0 },
        { "the topmost region moves", { a, b }, std::nullopt, { 100, 70 }, { { 130, 90 } }, { a, { 0.4, 0.4, 0.3, 0.3 } }, 1 },
        { "a tap on a region selects it", { a, b }, std::nullopt, { 60, 40 }, { { 61, 41 } }, { a, b }, 0 },
        { "a tap on empty canvas clears", { a }, 0, { 250, 180 }, {}, { a }, std::nullopt },
        { "a creation too small", { a }, 0, { 250, 150 }, { { 250.5, 155 } }, { a }, std::nullopt },
        { "a creation", { a }, 0, { 210, 120 }, { { 270, 180 } }, { a, { 0.7, 0.6, 0.2, 0.3 } }, 1 },
        { "a creation partly outside the content", {}, std::nullopt, { 240, 160 }, { { 330, 240 } }, { { 0.8, 0.8, 0.3, 0.4 } }, 0 },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        start(test.regions, test.selected);
        drag(test.from, test.through);
        ASSERT_EQ(regions().size(), test.expected.size());
        for (std::size_t index = 0; index < test.expected.size(); ++index)
            expectRect(regions()[index], test.expected[index]);
        EXPECT_EQ(canvas->state().selectedMosaicIndex, test.selectedAfter);
        EXPECT_EQ(canvas->state().mosaicDragMode, MosaicInteraction::none);
        EXPECT_FALSE(canvas->state().mosaicOriginalRect);
    }
}

TEST_F(MosaicTest, aCreationOutsideTheCreationRegionMakesNothing)
{
    const AnnotationCanvasCreationRegion screen { Rect { 0, 0, 150, 200 } };
    start({}, std::nullopt, screen);
    drag({ 200, 100 }, { { 260, 160 } });
    EXPECT_TRUE(regions().empty());
    drag({ 20, 100 }, { { 80, 160 } });
    EXPECT_EQ(regions().size(), 1u) << "inside it a region is drawn";
}

// Moves under one content pixel are not written live; the end writes the last place and files one step.
TEST_F(MosaicTest, smallMovesWaitForTheEndAndTheDragIsOneUndoStep)
{
    start({ a }, 0);
    const bool couldUndo = editor->canUndo();
    const Point from { 60, 40 };
    canvas->handleMosaicDragChanged(CanvasDragValue::from(from, { 64, 40 }));
    EXPECT_EQ(canvas->state().mosaicDragMode, MosaicInteraction::moving);
    expectRect(regions()[0], a);
    canvas->handleMosaicDragChanged(CanvasDragValue::from(from, { 66, 40 }));
    expectRect(regions()[0], { 0.1 + 6.0 / 300, 0.1, 0.3, 0.3 });
    canvas->handleMosaicDragChanged(CanvasDragValue::from(from, { 66.5, 40 }));
    expectRect(regions()[0], { 0.1 + 6.0 / 300, 0.1, 0.3, 0.3 });
    EXPECT_EQ(editor->canUndo(), couldUndo) << "live writes file nothing";
    canvas->handleMosaicDragEnded(CanvasDragValue::from(from, { 66.5, 40 }));
    expectRect(regions()[0], { 0.1 + 6.5 / 300, 0.1, 0.3, 0.3 });
    ASSERT_TRUE(editor->canUndo());
    EXPECT_EQ(editor->undoActionName(), "Move Mosaic");
    editor->performUndo();
    expectRect(regions()[0], a);
}

TEST(AnnotationCanvasMosaicRules, theChangeThresholdIsOneContentPixel)
{
    EXPECT_DOUBLE_EQ(AnnotationCanvasMosaic::changeThreshold({ 300, 200 }), 1.0 / 300);
    EXPECT_DOUBLE_EQ(AnnotationCanvasMosaic::changeThreshold({ 4000, 100 }), 0.001);
    EXPECT_DOUBLE_EQ(AnnotationCanvasMosaic::changeThreshold({ 0.5, 0 }), 1);
    EXPECT_FALSE(AnnotationCanvasMosaic::mosaicRectChangedEnough({ 0.1, 0.1, 0.2, 0.2 }, Rect { 0.1, 0.1, 0.2, 0.2 }, { 0, 0 }));
}

}
