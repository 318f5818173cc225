#include "app/ui/editor/annotation-canvas/AnnotationCanvasDrawing.h"

#include "app/render/annotations/AnnotationTextLayout.h"
#include "app/ui/editor/annotation-canvas/AnnotationCanvasHitTesting.h"
#include "tests/support/ScreenshotFolder.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace kestrovane::annotationCanvasDrawingTests {

using namespace AnnotationCanvasDrawing;

struct DrawingTest : ::testing::Test {
    int argc = 1;
    char name[32] = "kv_ui_annotation_canvas_tests";
    char* argv[2] = { name, nullptr };
    QGuiApplication application { argc, argv };
    // The content fills a 400 × 300 canvas: a normalised x is 400 points across.
    AnnotationCanvasGeometry geometry { { 0, 0, 400, 300 }, 1 };

    static QImage canvas(qreal ratio = 1)
    {
        QImage image(QSize(400, 300) * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        return image;
    }

    QImage drawn(const std::function<void(QPainter&)>& draw, qreal ratio = 1) const
    {
        QImage image = canvas(ratio);
        QPainter painter(&image);
        draw(painter);
        return image;
    }
};

Annotation annotation(Annotation::Kind kind, double lineWidth = 0)
{
    return { .id = Uuid::random(), .kind = std::move(kind), .color = { 1, 0, 0, 1 }, .lineWidth = lineWidth };
}

bool inked(const QImage& image, int x, int y) { return qAlpha(image.pixel(x, y)) > 40; }

// The lengths of the inked and clear runs along a row, from its first ink.
std::vector<int> runsAlongRow(const QImage& image, int y, int fromX, int toX)
{
    std::vector<int> runs;
    bool ink = true;
    int length = 0;
    int x = fromX;
    while (x < toX && !inked(image, x, y))
        ++x;
    for (; x < toX; ++x) {
        if (inked(image, x, y) == ink) {
            ++length;
            continue;
        }
        runs.push_back(length);
        ink = !ink;
        length = 1;
    }
    return runs;
}

// The device pixels a column crosses with ink, between two rows.
int inkedInColumn(const QImage& image, int x, int fromY, int toY)
{
    int count = 0;
    for (int y = fromY; y < toY; ++y)
        count += inked(image, x, y);
    return count;
}

TEST_F(DrawingTest, aZeroWidthStrokeIsOnePointWideAtEveryPixelRatio)
{
    // The left edge on x = 100.5 points: a crisp line of one point.
    const Annotation rectangle = annotation(Annotation::Rectangle { { 100.5 / 400, 0.2 }, { 300.5 / 400, 0.8 } });
    for (const qreal ratio : { 1.0, 2.0 }) {
        SCOPED_TRACE(ratio);
        const QImage image = drawn([&](QPainter& painter) { drawAnnotation(painter, rectangle, geometry); }, ratio);
        int across = 0;
        for (int x = 90 * ratio; x < 110 * ratio; ++x)
            across += inked(image, x, static_cast<int>(150 * ratio));
        EXPECT_EQ(across, static_cast<int>(ratio));
    }
}

TEST_F(DrawingTest, aMosaicsDashesAreInCanvasPointsNotInWidths)
{
    const Annotation mosaic = annotation(Annotation::Mosaic { { 0.25, 100.0 / 300 }, { 0.75, 0.8 } });
    for (const qreal ratio : { 1.0, 2.0 }) {
        SCOPED_TRACE(ratio);
        const QImage image = drawn([&](QPainter& painter) { drawAnnotation(painter, mosaic, geometry); }, ratio);
        // The top edge, 1.5 wide about y = 100: the row just above the edge holds only the outline.
        const std::vector<int> runs = runsAlongRow(image, static_cast<int>(99 * ratio), static_cast<int>(95 * ratio), static_cast<int>(140 * ratio));
        ASSERT_GE(runs.size(), 4u);
        for (std::size_t index = 0; index + 1 < runs.size(); ++index)
            EXPECT_NEAR(runs[index], (index % 2 == 0 ? 4 : 3) * ratio, 1) << index;
    }
}

TEST_F(DrawingTest, boxChromeLiesOutsideTheStrokeWhileItsHandlesSitOnTheCorners)
{
    // Line width 0 draws 1 wide: the outline lies 7 outside the box.
    const Annotation rectangle = annotation(Annotation::Rectangle { { 0.25, 0.25 }, { 0.75, 0.75 } });
    const QImage chrome = drawn([&](QPainter& painter) { drawSelectionBox(painter, rectangle, geometry); });
    const QRectF box(100, 75, 200, 150);
    // Away from the handles, the left side of the outline and nothing between it and the box.
    EXPECT_GT(inkedInColumn(chrome, 100 - 7, 100, 200), 30);
    EXPECT_EQ(inkedInColumn(chrome, 100 - 4, 100, 200), 0);
    EXPECT_EQ(inkedInColumn(chrome, 100, 100, 200), 0);
    // The handles are 12-point white discs centred on the box's own corners.
    for (const QPointF corner : { box.topLeft(), box.topRight(), box.bottomLeft(), box.bottomRight() }) {
        SCOPED_TRACE(corner.x() + corner.y());
        EXPECT_EQ(QColor(chrome.pixel(corner.toPoint())), QColor(Qt::white));
        EXPECT_TRUE(inked(chrome, corner.x() + 4, corner.y()));
        EXPECT_FALSE(inked(chrome, corner.x() + 8, corner.y()));
    }

    // A wide stroke moves the outline out with it: W + 6.
    const Annotation wide = annotation(Annotation::Rectangle { { 0.25, 0.25 }, { 0.75, 0.75 } }, 10.0 / 300);
    const QImage wideChrome = drawn([&](QPainter& painter) { drawSelectionBox(painter, wide, geometry); });
    EXPECT_GT(inkedInColumn(wideChrome, 100 - 16, 100, 200), 30);
    EXPECT_EQ(inkedInColumn(wideChrome, 100 - 7, 100, 200), 0);
}

TEST_F(DrawingTest, aRectangleDrawnBackwardsIsTheSame)
{
    for (const auto& [forwards, backwards] : {
             std::pair { annotation(Annotation::Rectangle { { 0.2, 0.3 }, { 0.7, 0.9 } }, 0.01), annotation(Annotation::Rectangle { { 0.7, 0.9 }, { 0.2, 0.3 } }, 0.01) },
             std::pair { annotation(Annotation::Ellipse { { 0.2, 0.3 }, { 0.7, 0.9 } }, 0.01), annotation(Annotation::Ellipse { { 0.7, 0.9 }, { 0.2, 0.3 } }, 0.01) },
             std::pair { annotation(Annotation::Mosaic { { 0.2, 0.3 }, { 0.7, 0.9 } }), annotation(Annotation::Mosaic { { 0.7, 0.9 }, { 0.2, 0.3 } }) },
         }) {
        SCOPED_TRACE(forwards.kind.index());
        const auto both = [&](const Annotation& one) {
            return drawn([&](QPainter& painter) {
                drawAnnotation(painter, one, geometry);
                drawSelectionBox(painter, one, geometry);
            });
        };
        EXPECT_EQ(both(forwards), both(backwards));
    }
}

// The badge is never under 20 across, and tiny texts and badges are laid out at 8 and 9 points.
TEST_F(DrawingTest, theFloorsOfBadgesAndFontsHold)
{
    const Annotation number = annotation(Annotation::Number { 1, { 0.5, 0.5 }, 0.0001 });
    const QImage badge = drawn([&](QPainter& painter) { drawAnnotation(painter, number, geometry); });
    int across = 0;
    for (int x = 170; x < 230; ++x)
        across += QColor(badge.pixel(x, 150)).red() > 200 && qAlpha(badge.pixel(x, 150)) > 200;
    EXPECT_NEAR(across, 20, 2);

    const auto layout = AnnotationCanvasHitTesting::textLayout(Annotation::Text { "Tiny", { 0.5, 0.5 }, 0.0001 }, AnnotationCanvasHitTesting::textFontSize(0.0001, 300));
    // The layouts size their fonts so that one point is one pixel.
    EXPECT_DOUBLE_EQ(layout->font().pointSizeF(), 8);
    EXPECT_DOUBLE_EQ(AnnotationCanvasHitTesting::numberFontSize(0.0001, 300), 9);

    // An absurd size is drawn at the cap, promptly, and leaves the stored value alone.
    const Annotation huge = annotation(Annotation::Text { "Big", { 0.1, 0.1 }, 1e12 });
    drawn([&](QPainter& painter) { drawAnnotation(painter, huge, geometry); });
    EXPECT_EQ(std::get<Annotation::Text>(huge.kind).fontSize, 1e12);
}

// The text's and the badge's one handle lies a point inside the lower right of their grown outline.
TEST_F(DrawingTest, textAndBadgeChromeCarriesOneHandleAtTheLowerRight)
{
    const Annotation number = annotation(Annotation::Number { 4, { 0.5, 0.5 }, 0.0001 });
    const QImage chrome = drawn([&](QPainter& painter) { drawSelectionBox(painter, number, geometry); });
    // The 20-point badge grown by 6: (184, 134) to (216, 166); its handle centred on (215, 165).
    EXPECT_EQ(QColor(chrome.pixel(215, 165)), QColor(Qt::white));
    EXPECT_FALSE(inked(chrome, 200, 150));
    int handles = 0;
    for (const QPoint corner : { QPoint(185, 135), QPoint(215, 135), QPoint(185, 165) })
        handles += QColor(chrome.pixel(corner)) == QColor(Qt::white);
    EXPECT_EQ(handles, 0);
}

TEST_F(DrawingTest, nothingIsDrawnForPointsThatAreNotFiniteOrStrokesOfOnePoint)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const QImage empty = canvas();
    for (const Annotation& nothing : {
             annotation(Annotation::Rectangle { { nan, 0.2 }, { 0.5, 0.5 } }, 0.01),
             annotation(Annotation::Mosaic { { 0.2, 0.2 }, { 0.5, nan } }),
             annotation(Annotation::Freehand { { { 0.2, 0.2 } } }, 0.01),
             annotation(Annotation::Text { "x", { nan, 0.5 }, 0.1 }),
             annotation(Annotation::Highlight { { 0.2, 0.2 }, { 0.5, 0.5 } }),
         }) {
        SCOPED_TRACE(nothing.kind.index());
        EXPECT_EQ(drawn([&](QPainter& painter) {
            drawAnnotation(painter, nothing, geometry);
            if (!std::holds_alternative<Annotation::Highlight>(nothing.kind))
                drawSelectionBox(painter, nothing, geometry);
        }), empty);
    }
}

// One annotation of every kind, the rectangle selected, for a person to look at.
// The largest difference of any channel of any pixel between two pictures of one size.
int largestDifference(const QImage& one, const QImage& other)
{
    int largest = 0;
    for (int y = 0; y < one.height(); ++y)
        for (int x = 0; x < one.width(); ++x) {
            const QRgb a = one.pixel(x, y), b = other.pixel(x, y);
            largest = std::max({ largest, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b)),
                                     std::abs(qAlpha(a) - qAlpha(b)) });
        }
    return largest;
}

std::vector<Annotation> everyDrawnKind()
{
    Annotation plainText = annotation(Annotation::Text { "Plain", { 0.1, 0.6 }, 0.06 });
    plainText.textBackground = false;
    // Texts and sizes of their own: the shared layouts keep the fonts of the test application that made them.
    return {
        annotation(Annotation::Text { "Lifted", { 0.05, 0.05 }, 0.07 }, 0.005),
        plainText,
        annotation(Annotation::Number { 12, { 0.5, 0.1 }, 0.045 }),
        annotation(Annotation::Arrow { { 0.65, 0.2 }, { 0.9, 0.05 } }, 0.01),
        annotation(Annotation::Rectangle { { 0.05, 0.3 }, { 0.3, 0.5 } }, 0.01),
        annotation(Annotation::RoundedRectangle { { 0.35, 0.3 }, { 0.6, 0.5 } }, 0.01),
        annotation(Annotation::Ellipse { { 0.65, 0.3 }, { 0.9, 0.5 } }, 0.01),
        annotation(Annotation::Line { { 0.05, 0.6 }, { 0.3, 0.7 } }, 0.01),
        annotation(Annotation::Freehand { { { 0.05, 0.8 }, { 0.1, 0.9 }, { 0.2, 0.82 }, { 0.3, 0.95 } } }, 0.01),
        annotation(Annotation::Mosaic { { 0.35, 0.78 }, { 0.6, 0.95 } }),
        // Partly off the canvas: only what shows is kept.
        annotation(Annotation::Ellipse { { 0.8, 0.8 }, { 1.3, 1.2 } }, 0.02),
    };
}

// A repaint of an unchanged annotation draws it as the first paint did, over what lies beneath, at
// every pixel ratio, at a painter moved by part of a pixel and at a faded one (a ghost's).
TEST_F(DrawingTest, anUnchangedAnnotationRepaintsAsItFirstPainted)
{
    struct Case {
        qreal ratio;
        QPointF moved;
        double opacity = 1;
    };
    for (const Case& placed : std::vector<Case> { { 1, {} }, { 2, {} }, { 2, { 0.3, 0.7 } }, { 1, { -10.25, 5.5 } }, { 2, {}, 0.5 } }) {
        for (const Annotation& each : everyDrawnKind()) {
            SCOPED_TRACE(testing::Message() << "ratio " << placed.ratio << " moved " << placed.moved.x() << ", " << placed.moved.y() << " opacity " << placed.opacity << " kind " << each.kind.index());
            const auto paint = [&] {
                QImage image = canvas(placed.ratio);
                image.fill(QColor(40, 90, 160, 200));
                QPainter painter(&image);
                painter.setRenderHint(QPainter::Antialiasing);
                painter.translate(placed.moved);
                painter.setOpacity(placed.opacity);
                drawAnnotation(painter, each, geometry);
                return image;
            };
            const QImage first = paint();
            const QImage second = paint();
            const QImage third = paint();
            EXPECT_LE(largestDifference(first, second), 2);
            EXPECT_LE(largestDifference(first, third), 2);
        }
    }
}

// An annotation changed under the same id, or shown in a changed geometry, is drawn as it now is.
TEST_F(DrawingTest, aChangedAnnotationIsDrawnAsItNowIs)
{
    const Annotation before = annotation(Annotation::Rectangle { { 0.2, 0.2 }, { 0.5, 0.5 } }, 0.01);
    Annotation moved = before;
    moved.kind = Annotation::Rectangle { { 0.4, 0.3 }, { 0.7, 0.6 } };
    Annotation recoloured = before;
    recoloured.color = { 0, 0, 1, 1 };
    Annotation widened = before;
    widened.lineWidth = 0.03;
    const AnnotationCanvasGeometry shifted { { 20, 10, 360, 270 }, 1 };
    struct Case {
        const char* name;
        Annotation after;
        AnnotationCanvasGeometry geometry;
    };
    for (const Case& change : std::vector<Case> {
             { "moved", moved, geometry }, { "recoloured", recoloured, geometry }, { "widened", widened, geometry }, { "geometry", before, shifted } }) {
        SCOPED_TRACE(change.name);
        const auto paint = [&](const Annotation& one, const AnnotationCanvasGeometry& in) {
            return drawn([&](QPainter& painter) { drawAnnotation(painter, one, in); }, 2);
        };
        paint(before, geometry);
        paint(before, geometry);
        Annotation fresh = change.after;
        fresh.id = Uuid::random();
        EXPECT_LE(largestDifference(paint(change.after, change.geometry), paint(fresh, change.geometry)), 2);
        EXPECT_LE(largestDifference(paint(change.after, change.geometry), paint(fresh, change.geometry)), 2);
    }
}

TEST_F(DrawingTest, everyKindOnOneCanvas)
{
    const std::vector<Annotation> annotations {
        annotation(Annotation::Text { "Text", { 0.05, 0.05 }, 0.06 }, 0.005),
        annotation(Annotation::Number { 7, { 0.5, 0.1 }, 0.05 }),
        annotation(Annotation::Arrow { { 0.65, 0.2 }, { 0.9, 0.05 } }, 0.01),
        annotation(Annotation::Rectangle { { 0.05, 0.3 }, { 0.3, 0.5 } }, 0.01),
        annotation(Annotation::RoundedRectangle { { 0.35, 0.3 }, { 0.6, 0.5 } }, 0.01),
        annotation(Annotation::Ellipse { { 0.65, 0.3 }, { 0.9, 0.5 } }, 0.01),
        annotation(Annotation::Line { { 0.05, 0.6 }, { 0.3, 0.7 } }, 0.01),
        annotation(Annotation::Highlight { { 0.35, 0.6 }, { 0.6, 0.7 } }),
        annotation(Annotation::Loupe { { 0.65, 0.55 }, { 0.85, 0.8 }, 3 }),
        annotation(Annotation::Freehand { { { 0.05, 0.8 }, { 0.1, 0.9 }, { 0.2, 0.82 }, { 0.3, 0.95 } } }, 0.01),
        annotation(Annotation::Mosaic { { 0.35, 0.78 }, { 0.6, 0.95 } }),
    };
    QImage image = canvas(2);
    image.fill(QColor(40, 44, 52));
    {
        QPainter painter(&image);
        for (const Annotation& each : annotations)
            drawAnnotation(painter, each, geometry);
        drawSelectionBox(painter, annotations[3], geometry);
        drawSelectionBox(painter, annotations[8], geometry);
    }
    const std::filesystem::path folder = test::screenshotFolder();
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(image.save(QString::fromStdString((folder / "annotation-canvas-every-kind.png").string())));
}

}
