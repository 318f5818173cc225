#include "app/ui/editor/annotation-canvas/AnnotationCanvasView.h"

#include "app/editor/EditorViewModel.h"
#include "app/editor/annotations/EditorAnnotations.h"
#include "app/editor/tests/VideoAnnotationTestSupport.h"
#include "app/ui/editor/annotation-canvas/AnnotationCanvasCrop.h"
#include "app/ui/editor/annotation-canvas/LoupeMagnificationTooltip.h"
#include "app/ui/editor/annotation-canvas/tests/ScreenshotCanvasTest.h"
#include "tests/support/ScreenshotFolder.h"

#include <filesystem>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace kestrovane::annotationCanvasEffectsTests {

using namespace kestrovane::test;

struct EffectsTest : ScreenshotCanvasTest {

    // The screenshot is red left of x = 145 and blue from there on.
    void setSource()
    {
        auto source = std::make_shared<QImage>(300, 200, QImage::Format_ARGB32_Premultiplied);
        source->fill(Qt::blue);
        QPainter(source.get()).fillRect(0, 0, 145, 200, Qt::red);
        editor->sourceImage.set(source);
    }
    // The lens from (100, 60) to (180, 140), centred on (140, 100).
    QImage loupe(double magnification, Point start = { 100.0 / 300, 0.3 }, Point end = { 0.6, 0.7 }) const
    {
        QImage image(300, 200, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        canvas->drawLoupe(painter, start, end, magnification, canvas->annotationGeometry());
        return image;
    }
};

TEST_F(EffectsTest, highlightsDimOnlyTheRestOfTheContentInOneLayer)
{
    AnnotationCanvasInputs padded = canvas->inputs();
    padded.canvasSize = { 400, 300 };
    padded.contentOrigin = Point { 50, 50 };
    canvas->setInputs(padded);
    const AnnotationCanvasGeometry geometry = canvas->annotationGeometry();
    const auto draw = [&](const std::vector<Annotation>& annotations) {
        QImage image(400, 300, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        canvas->drawHighlightEffects(painter, annotations, geometry);
        return image;
    };
    const auto at = [&](const QImage& image, Point normalised) {
        const Point point = geometry.viewPoint(normalised);
        return qRed(image.pixel(static_cast<int>(point.x), static_cast<int>(point.y)));
    };
    const QImage untouched = draw({ annotationOfKind(Annotation::Rectangle { { 0.1, 0.1 }, { 0.4, 0.5 } }) });
    EXPECT_EQ(untouched, draw({})) << "no highlight, no scrim";
    EXPECT_EQ(qRed(untouched.pixel(200, 150)), 255);

    const QImage lit = draw({ annotationOfKind(Annotation::Highlight { { 0.1, 0.1 }, { 0.4, 0.5 } }),
        annotationOfKind(Annotation::Highlight { { 0.3, 0.3 }, { 0.6, 0.7 } }) });
    const int outside = at(lit, { 0.8, 0.8 });
    EXPECT_LT(outside, 150) << "the rest of the content is dimmed";
    EXPECT_GT(at(lit, { 0.35, 0.4 }), 200) << "inside both";
    EXPECT_GT(at(lit, { 0.15, 0.15 }), 200) << "inside the first only";
    EXPECT_GT(at(lit, { 0.55, 0.65 }), 200) << "inside the second only";
    EXPECT_LT(at(lit, { 0.15, 0.65 }), 150) << "beside both, inside their bounding box";
    const Rect content = geometry.contentRect;
    ASSERT_GT(content.x, 2);
    EXPECT_EQ(qRed(lit.pixel(static_cast<int>(content.x) - 2, 150)), 255) << "outside the content nothing is dimmed";
}

TEST_F(EffectsTest, theLensEnlargesBetweenItsLimitsAndKeepsMosaicsHidden)
{
    EXPECT_TRUE(loupe(2).isNull() || qAlpha(loupe(2).pixel(140, 100)) == 0) << "no screenshot, no lens";
    setSource();
    // The pixel from x = 145 shows source x 144 to 144.8 at 1.25 (red), 145 to 146 at 1 (blue); the
    // pixel at x = 170 shows source x 147.5 at 4 (blue) and 143 at 10 (red).
    EXPECT_EQ(loupe(1).pixel(145, 100), QColor(Qt::red).rgba()) << "1 is drawn at 1.25";
    EXPECT_EQ(loupe(1).pixel(147, 100), QColor(Qt::blue).rgba());
    EXPECT_EQ(loupe(10).pixel(170, 100), QColor(Qt::blue).rgba()) << "10 is drawn at 4";
    EXPECT_EQ(qAlpha(loupe(2).pixel(102, 62)), 0) << "clipped to the ellipse";
    EXPECT_EQ(qAlpha(loupe(2, { 100.0 / 300, 0.3 }, { 101.0 / 300, 0.7 }).pixel(100, 100)), 0) << "a lens 1 point wide is not drawn";

    // A region over source (130…140, 90…110) falls on (120…140, 80…120) in a lens of 2.
    editor->annotations().mosaicRegions().set({ Rect { 130.0 / 300, 0.45, 10.0 / 300, 0.1 } });
    const QImage covered = loupe(2);
    EXPECT_EQ(qRed(covered.pixel(130, 100)), 0) << "no pixelated copy yet: covered, not shown";
    EXPECT_EQ(qBlue(covered.pixel(130, 100)), 0);
    EXPECT_EQ(qAlpha(covered.pixel(130, 100)), 255);
    EXPECT_EQ(covered.pixel(110, 100), QColor(Qt::red).rgba()) << "outside the region the screenshot";
    auto pixelated = std::make_shared<QImage>(300, 200, QImage::Format_ARGB32_Premultiplied);
    pixelated->fill(Qt::green);
    editor->annotations().pixelatedImage().set(pixelated);
    const QImage mosaicked = loupe(2);
    EXPECT_EQ(mosaicked.pixel(130, 100), QColor(Qt::green).rgba()) << "the region stays mosaicked where it falls";
    EXPECT_EQ(mosaicked.pixel(110, 100), QColor(Qt::red).rgba());
    EXPECT_EQ(mosaicked.pixel(130, 75), QColor(Qt::red).rgba()) << "just above the enlarged region";

    editor->project.set([&] {
        Project video = *editor->project;
        video.mediaKind = MediaKind::video;
        return video;
    }());
    EXPECT_EQ(qAlpha(loupe(2).pixel(140, 100)), 0) << "a video draws no lens";
}

TEST_F(EffectsTest, theTooltipStaysNearItsHandleAndInsideTheCanvas)
{
    struct Case {
        const char* name;
        QRectF loupe;
        double magnification;
        Size canvas;
        Point expected;
    };
    const std::vector<Case> cases {
        { "near the top: below the handle", { 100, 20, 80, 80 }, 2, { 400, 300 }, { 140, 50 } },
        { "above the handle", { 100, 100, 80, 80 }, 4, { 400, 300 }, { 140, 110 } },
        { "near the left side", { 0, 100, 20, 20 }, 2, { 400, 300 }, { 52, 70 } },
        { "narrow canvas", { 0, 100, 20, 20 }, 2, { 80, 300 }, { 40, 70 } },
        { "past the bottom", { 100, 320, 20, 20 }, 2, { 400, 300 }, { 110, 284 } },
        { "no canvas size: the content's", { 100, 100, 20, 20 }, 2, { 0, 0 }, { 110, 70 } },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const Point position = AnnotationCanvasView::loupeTooltipPosition(test.loupe, test.magnification, test.canvas, { 300, 200 });
        EXPECT_NEAR(position.x, test.expected.x, 1e-9);
        EXPECT_NEAR(position.y, test.expected.y, 1e-9);
    }
}

TEST_F(EffectsTest, onlyTheSelectedLoupesHandleGivesFeedback)
{
    Annotation lens = annotationOfKind(Annotation::Loupe { { 100.0 / 300, 0.3 }, { 0.6, 0.7 }, 10 });
    std::vector<Annotation> annotations { lens };
    Project withLoupe = *editor->project;
    withLoupe.annotations = annotations;
    editor->project.set(withLoupe);
    canvas->state().resizeHandle = AnnotationResizeHandle::loupeMagnification;
    EXPECT_FALSE(canvas->loupeMagnificationFeedback()) << "not selected";
    editor->annotations().selectAnnotation(lens.id, AnnotationSelectionOrigin::canvas);
    const std::optional<LoupeMagnificationFeedback> feedback = canvas->loupeMagnificationFeedback();
    ASSERT_TRUE(feedback);
    EXPECT_EQ(feedback->annotationID, lens.id);
    EXPECT_EQ(feedback->magnification, 4);
    canvas->state().resizeHandle.reset();
    EXPECT_FALSE(canvas->loupeMagnificationFeedback()) << "neither dragged nor hovered";
}

TEST_F(EffectsTest, theTooltipReadsTheMagnificationAsDrawn)
{
    struct Case {
        double magnification;
        const char* label;
    };
    // The limits first, then one fraction digit with ties to even.
    const std::vector<Case> cases { { 1, "Zoom 1.2×" }, { 10, "Zoom 4.0×" }, { 2.5, "Zoom 2.5×" }, { 2.25, "Zoom 2.2×" }, { 3.04, "Zoom 3.0×" } };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.label);
        const double drawn = std::min(4.0, std::max(1.25, test.magnification));
        EXPECT_EQ(LoupeMagnificationTooltip { drawn }.label().toStdString(), test.label);
    }
}

// For looking at: a loupe over a mosaicked region with its tooltip, and the crop overlay.
TEST_F(EffectsTest, screenshotsOfTheLensAndTheCropOverlay)
{
    setSource();
    auto pixelated = std::make_shared<QImage>(300, 200, QImage::Format_ARGB32_Premultiplied);
    pixelated->fill(Qt::green);
    editor->annotations().pixelatedImage().set(pixelated);
    editor->annotations().mosaicRegions().set({ Rect { 130.0 / 300, 0.45, 10.0 / 300, 0.1 } });
    QImage lens(300, 200, QImage::Format_ARGB32_Premultiplied);
    lens.fill(QColor(40, 44, 52));
    {
        QPainter painter(&lens);
        painter.drawImage(QPointF(0, 0), **editor->sourceImage);
        canvas->drawLoupe(painter, { 100.0 / 300, 0.3 }, { 0.6, 0.7 }, 2, canvas->annotationGeometry());
        LoupeMagnificationTooltip { 2 }.paint(painter, AnnotationCanvasView::loupeTooltipPosition({ 100, 60, 80, 80 }, 2, { 300, 200 }, { 300, 200 }));
    }
    QImage crop(300, 200, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter painter(&crop);
        painter.drawImage(QPointF(0, 0), **editor->sourceImage);
        AnnotationCanvasCrop::drawCropOverlay(painter, { 60, 40, 180, 120 }, { 300, 200 });
    }
    const std::filesystem::path folder = test::screenshotFolder();
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(lens.save(QString::fromStdString((folder / "annotation-canvas-loupe-over-mosaic.png").string())));
    EXPECT_TRUE(crop.save(QString::fromStdString((folder / "annotation-canvas-crop-overlay.png").string())));
}

}
