// The canvas's own movement, stepped by hand. These tests run in a program of their own: an animation
// started in one test's application and never taken up would keep every later test's animations from
// starting.
#include "app/ui/editor/annotation-canvas/AnnotationCanvasView.h"

#include "app/editor/EditorViewModel.h"
#include "app/editor/annotations/EditorAnnotations.h"
#include "app/editor/tests/VideoAnnotationTestSupport.h"
#include "app/ui/editor/annotation-canvas/AnnotationTextInputBridge.h"
#include "app/ui/editor/annotation-canvas/LoupeMagnificationTooltip.h"
#include "app/ui/editor/annotation-canvas/tests/ContentAtOrigin.h"
#include "app/ui/kit/tests/KitTestApplication.h"

#include <QImage>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace kestrovane::annotationCanvasMotionTests {

using namespace kestrovane::test;

// A 300 × 200 screenshot at the canvas's origin, with motion reduced or not as the test says.
struct CanvasMotionTest : SteppedKitTest {
    Annotation loupe = annotationOfKind(Annotation::Loupe { { 0.3, 0.3 }, { 0.6, 0.7 }, 2 });
    VideoEditor editor { { loupe }, { clipOver(0, 60) }, MediaKind::screenshot };
    bool reducedMotion = false;
    QWidget window;
    AnnotationCanvasView* canvas = nullptr;

    void SetUp() override
    {
        SteppedKitTest::SetUp();
        AnnotationCanvasInputs inputs = contentAtOrigin(300, 200);
        inputs.reduceMotion = [this] { return reducedMotion; };
        canvas = new AnnotationCanvasView(editor.editor, inputs, &window, {});
        canvas->setGeometry(0, 0, 300, 200);
        window.resize(300, 200);
        window.show();
    }
    void TearDown() override
    {
        window.hide();
        SteppedKitTest::TearDown();
    }

    // The strongest alpha the canvas paints inside the rectangle; painted as the widget paints, so the
    // state written directly is taken up first.
    int strongestAlpha(const QRect& area) const
    {
        const QImage image = canvas->grab().toImage();
        int strongest = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                strongest = std::max(strongest, qAlpha(image.pixel(x, y)));
        return strongest;
    }
    // The first row painted at all in the middle third of the rectangle's columns; its bottom when none.
    int topPaintedRow(const QRect& area) const
    {
        const QImage image = canvas->grab().toImage();
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left() + area.width() / 3; x < area.right() - area.width() / 3; ++x)
                if (qAlpha(image.pixel(x, y)) > 0)
                    return y;
        return area.bottom();
    }
    void type(const char* text) const { QTest::keyClicks(&canvas->textInputHost()->textView(), text); }
};

// The typed text at (60, 40) and its pill.
const QRect typedText { 50, 20, 110, 50 };

TEST_F(CanvasMotionTest, theTypedTextFadesInAndOutAlongTheSelectionMotion)
{
    editor->activeDrawTool.set(DrawTool::text);
    canvas->handleTextToolTap({ 60, 40 });
    type("Fade");
    EXPECT_EQ(strongestAlpha(typedText), 0);
    driver.run(64);
    const int midway = strongestAlpha(typedText);
    EXPECT_GT(midway, 0);
    EXPECT_LT(midway, 250);
    driver.run(200);
    EXPECT_GT(strongestAlpha(typedText), 250);

    // Ended without a commit (the session's reset that every ending goes through), the text leaves from
    // its last look instead of vanishing.
    canvas->resetTextInputSession(std::nullopt, {}, std::nullopt);
    ASSERT_FALSE(canvas->state().textPos);
    EXPECT_GT(strongestAlpha(typedText), 250);
    driver.run(64);
    EXPECT_GT(strongestAlpha(typedText), 0);
    EXPECT_LT(strongestAlpha(typedText), 250);
    driver.run(200);
    EXPECT_EQ(strongestAlpha(typedText), 0);
}

TEST_F(CanvasMotionTest, withReducedMotionTheTypedTextComesAndGoesAtOnce)
{
    reducedMotion = true;
    editor->activeDrawTool.set(DrawTool::text);
    canvas->handleTextToolTap({ 60, 40 });
    type("Now");
    EXPECT_GT(strongestAlpha(typedText), 250);
    canvas->resetTextInputSession(std::nullopt, {}, std::nullopt);
    EXPECT_EQ(strongestAlpha(typedText), 0);
}

// The tooltip over the loupe's magnification handle while that handle is dragged.
struct TooltipMotionTest : CanvasMotionTest {
    QRect tooltip() const
    {
        const std::optional<LoupeMagnificationFeedback> feedback = canvas->loupeMagnificationFeedback();
        EXPECT_TRUE(feedback);
        return LoupeMagnificationTooltip { 2 }.frame(feedback ? feedback->tooltipPosition : Point {}).toAlignedRect();
    }
    void dragTheHandle()
    {
        editor->annotations().selectAnnotation(loupe.id, AnnotationSelectionOrigin::canvas);
        canvas->state().resizeHandle = AnnotationResizeHandle::loupeMagnification;
    }
};

TEST_F(TooltipMotionTest, theTooltipGrowsFromItsBottomCentreAsItFadesInAndShrinksAsItLeaves)
{
    dragTheHandle();
    const QRect frame = tooltip();
    // Looked at with room around it: the grown tooltip's shadow may reach past its frame.
    const QRect around = frame.adjusted(-6, -6, 6, 6);
    canvas->state().isLoupeMagnificationTooltipVisible = true;
    EXPECT_EQ(strongestAlpha(around), 0);
    driver.run(32);
    const int growingTop = topPaintedRow(around);
    EXPECT_GT(strongestAlpha(frame), 0);
    driver.run(300);
    const int shown = strongestAlpha(frame);
    // Grown about its bottom centre: its top was lower while it grew, and reaches the frame's now.
    EXPECT_LE(topPaintedRow(around), frame.top());
    EXPECT_GT(growingTop, topPaintedRow(around));

    // Leaving, it stays where it was while it fades, even though the feedback has ended.
    canvas->state().isLoupeMagnificationTooltipVisible = false;
    canvas->state().resizeHandle.reset();
    EXPECT_EQ(strongestAlpha(frame), shown);
    driver.run(48);
    const int leaving = strongestAlpha(frame);
    EXPECT_GT(leaving, 0);
    EXPECT_LT(leaving, shown);
    driver.run(300);
    EXPECT_EQ(strongestAlpha(around), 0);
}

TEST_F(TooltipMotionTest, withReducedMotionTheTooltipShowsFullSizeAtOnce)
{
    reducedMotion = true;
    dragTheHandle();
    const QRect frame = tooltip();
    canvas->state().isLoupeMagnificationTooltipVisible = true;
    const QRect around = frame.adjusted(-6, -6, 6, 6);
    EXPECT_LE(topPaintedRow(around), frame.top());
    EXPECT_GT(strongestAlpha(frame), 200);
    canvas->state().resizeHandle.reset();
    canvas->state().isLoupeMagnificationTooltipVisible = false;
    EXPECT_EQ(strongestAlpha(around), 0);
}

}
