#include "app/render/annotations/AnnotationRenderer.h"
#include "app/render/annotations/AnnotationTextLayout.h"
#include "app/render/annotations/tests/RenderTestSupport.h"

#include <QPainter>
#include <atomic>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <thread>

namespace annotationRendererTests {

using namespace kestrovane;

namespace {

const QRectF content(0, 0, 200, 200);
const QSizeF renderSize(200, 200);

Annotation annotation(Annotation::Kind kind, double lineWidth = 0.02)
{
    Annotation result;
    result.id = Uuid::random();
    result.kind = std::move(kind);
    result.color = { 1, 0, 0, 1 };
    result.lineWidth = lineWidth;
    return result;
}

QImage rendered(const Annotation& drawn, VideoAnnotationMotionFrame frame = {})
{
    return AnnotationRenderer::renderCI({ drawn }, content, renderSize, { { drawn.id, frame } }).toImage();
}

int alphaAt(const QImage& image, double x, double y)
{
    return qAlpha(image.pixel(static_cast<int>(x), static_cast<int>(y)));
}

// Pixels along a row that are the badge's own colour, not its shadow.
int opaqueRunAlongRow(const QImage& image, int y)
{
    int count = 0;
    for (int x = 0; x < image.width(); ++x) {
        QRgb pixel = image.pixel(x, y);
        if (qAlpha(pixel) > 240)
            ++count;
    }
    return count;
}

}

TEST(AnnotationRenderer, EmptySizesAndListsGiveTransparentLayers)
{
    Annotation arrow = annotation(Annotation::Arrow { { 0.1, 0.1 }, { 0.9, 0.9 } });
    struct Case {
        const char* name;
        QSizeF size;
        QSize expected;
    };
    const Case cases[] = {
        { "no width", QSizeF(0, 100), QSize(0, 100) },
        { "truncates to nothing", QSizeF(0.7, 100), QSize(0, 100) },
        { "negative", QSizeF(-5, 100), QSize(0, 100) },
        { "not finite", QSizeF(std::numeric_limits<double>::infinity(), 100), QSize() },
        { "absurd", QSizeF(1e12, 1e12), QSize() },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        AnnotationLayer layer = AnnotationRenderer::renderCI({ arrow }, content, testCase.size);
        EXPECT_TRUE(layer.isTransparent());
        EXPECT_EQ(layer.size, testCase.expected);
        EXPECT_FALSE(AnnotationRenderer::bitmapCI(testCase.size, content, [](QPainter&) {}));
    }
    AnnotationLayer nothing = AnnotationRenderer::renderCI({}, content, renderSize);
    EXPECT_TRUE(nothing.isTransparent());
    EXPECT_EQ(nothing.size, QSize(200, 200));
    EXPECT_TRUE(AnnotationRenderer::renderCI({ arrow }, QRectF(0, 0, std::numeric_limits<double>::quiet_NaN(), 10), renderSize).isTransparent());
}

TEST(AnnotationRenderer, LayersKeepOnlyTheirDrawnPart)
{
    Annotation line = annotation(Annotation::Line { { 0.1, 0.5 }, { 0.3, 0.5 } });
    AnnotationLayer layer = AnnotationRenderer::renderCI({ line }, content, renderSize);
    ASSERT_FALSE(layer.isTransparent());
    EXPECT_EQ(layer.size, QSize(200, 200));
    EXPECT_LT(layer.pixels.width(), 60);
    EXPECT_LT(layer.pixels.height(), 20);
    QImage whole = layer.toImage();
    EXPECT_GT(alphaAt(whole, 40, 100), 200);
    EXPECT_EQ(alphaAt(whole, 100, 100), 0);
}

TEST(AnnotationRenderer, TextIsDrawnAtLeastEightPixelsHighAndEmptyTextNotAtAll)
{
    Annotation empty = annotation(Annotation::Text { "", { 0.2, 0.2 }, 0.1 });
    EXPECT_TRUE(AnnotationRenderer::renderCI({ empty }, content, renderSize).isTransparent());
    empty.textBackground = false;
    EXPECT_TRUE(AnnotationRenderer::renderCI({ empty }, content, renderSize).isTransparent());

    Annotation tiny = annotation(Annotation::Text { "Hi", { 0.2, 0.2 }, 0 });
    tiny.textBackground = false;
    auto eightPixels = AnnotationTextLayout::cached("Hi", 8, Qt::red, true);
    QRectF bounds = AnnotationRenderer::drawnBounds(tiny, content, {});
    EXPECT_NEAR(bounds.height(), eightPixels->drawnRect(QPointF(40, 40)).height() + 2, 1e-9);
    EXPECT_TRUE(anyInk(rendered(tiny)));
}

TEST(AnnotationRenderer, TextRisesIntoPlaceWithItsPill)
{
    Annotation text = annotation(Annotation::Text { "Note", { 0.1, 0.4 }, 0.08 });
    QRectF resting = AnnotationRenderer::drawnBounds(text, content, {});
    QRectF risen = AnnotationRenderer::drawnBounds(text, content, { .rise = 0.05 });
    EXPECT_NEAR(risen.top() - resting.top(), 0.05 * 200, 1e-9);
    QImage image = rendered(text);
    // White text on a red pill: the pill's colour shows left of the text.
    QRgb pill = image.pixel(static_cast<int>(0.1 * 200) - 2, static_cast<int>(0.4 * 200) + 6);
    EXPECT_GT(qRed(pill), 200);
    EXPECT_LT(qGreen(pill), 40);
    // The shadow falls below the pill.
    EXPECT_GT(resting.bottom(), 0.4 * 200 + AnnotationTextLayout::cached("Note", 16, Qt::white, true)->lineHeight() + 0.2 * 16 + 2);
}

TEST(AnnotationRenderer, AOneDigitBadgeIsTwentyPixelsAcross)
{
    // f = 0.05 × 200 = 10.
    Annotation badge = annotation(Annotation::Number { 7, { 0.5, 0.5 }, 0.05 });
    QImage image = rendered(badge);
    EXPECT_NEAR(opaqueRunAlongRow(image, 100), 20, 2);
    QImage popped = rendered(badge, { .scale = 1.5 });
    EXPECT_NEAR(opaqueRunAlongRow(popped, 100), 30, 2);
}

TEST(AnnotationRenderer, StrokesBelowTheCutOffDrawNothing)
{
    const VideoAnnotationMotionFrame barely { .strokeProgress = 0.0005 };
    struct Case {
        const char* name;
        Annotation annotation;
        bool drawn;
    };
    Annotation text = annotation(Annotation::Text { "A", { 0.2, 0.2 }, 0.1 });
    const Case cases[] = {
        { "arrow", annotation(Annotation::Arrow { { 0.1, 0.1 }, { 0.9, 0.9 } }), false },
        { "line", annotation(Annotation::Line { { 0.1, 0.1 }, { 0.9, 0.9 } }), false },
        { "ellipse", annotation(Annotation::Ellipse { { 0.1, 0.1 }, { 0.9, 0.9 } }), false },
        { "rectangle", annotation(Annotation::Rectangle { { 0.1, 0.1 }, { 0.9, 0.9 } }), false },
        { "freehand", annotation(Annotation::Freehand { { { 0.1, 0.1 }, { 0.5, 0.6 }, { 0.9, 0.2 } } }), false },
        { "text", text, true },
        { "badge", annotation(Annotation::Number { 3, { 0.5, 0.5 }, 0.1 }), true },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(anyInk(rendered(testCase.annotation, barely)), testCase.drawn);
        EXPECT_TRUE(anyInk(rendered(testCase.annotation)));
    }
}

TEST(AnnotationRenderer, ShapesThatAreNotFiniteDrawNothing)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    // Finite in the file, beyond every double once laid onto the content.
    const double huge = 1e308;
    struct Case {
        const char* name;
        Annotation annotation;
    };
    const Case cases[] = {
        { "rounded rectangle, one coordinate not a number", annotation(Annotation::RoundedRectangle { { 0.1, nan }, { 0.9, 0.5 } }) },
        { "rounded rectangle, width not a number", annotation(Annotation::RoundedRectangle { { nan, 0.1 }, { 0.9, 0.5 } }) },
        { "rounded rectangle, infinite", annotation(Annotation::RoundedRectangle { { -infinity, 0.1 }, { 0.9, 0.5 } }) },
        { "rounded rectangle, overflowing", annotation(Annotation::RoundedRectangle { { -huge, 0.1 }, { huge, 0.5 } }) },
        { "ellipse, not a number", annotation(Annotation::Ellipse { { 0.1, 0.1 }, { nan, 0.9 } }) },
        { "ellipse, infinite", annotation(Annotation::Ellipse { { 0.1, infinity }, { 0.9, 0.9 } }) },
        { "ellipse, overflowing", annotation(Annotation::Ellipse { { -huge, -huge }, { huge, huge } }) },
        { "rectangle, not a number", annotation(Annotation::Rectangle { { 0.1, 0.1 }, { 0.9, nan } }) },
        { "rectangle, overflowing", annotation(Annotation::Rectangle { { 0.1, -huge }, { 0.9, huge } }) },
        { "arrow, not a number", annotation(Annotation::Arrow { { nan, 0.1 }, { 0.9, 0.9 } }) },
        { "arrow, infinite", annotation(Annotation::Arrow { { 0.1, 0.1 }, { infinity, 0.9 } }) },
        { "arrow, overflowing", annotation(Annotation::Arrow { { -huge, 0.1 }, { huge, 0.9 } }) },
        { "line, not a number", annotation(Annotation::Line { { nan, 0.1 }, { 0.9, 0.9 } }) },
        { "line, infinite", annotation(Annotation::Line { { 0.1, -infinity }, { 0.9, 0.9 } }) },
        { "freehand, a point not a number", annotation(Annotation::Freehand { { { 0.1, 0.1 }, { nan, 0.6 }, { 0.9, 0.2 } } }) },
        { "freehand, a point infinite", annotation(Annotation::Freehand { { { 0.1, 0.1 }, { 0.5, 0.6 }, { 0.9, infinity } } }) },
        { "freehand, overflowing", annotation(Annotation::Freehand { { { -huge, 0.1 }, { huge, 0.6 }, { -huge, 0.2 } } }) },
        { "text, not a number", annotation(Annotation::Text { "A", { nan, 0.2 }, 0.1 }) },
        { "text, infinite size", annotation(Annotation::Text { "A", { 0.2, 0.2 }, infinity }) },
        { "badge, infinite", annotation(Annotation::Number { 3, { 0.5, infinity }, 0.1 }) },
        { "badge, size not a number", annotation(Annotation::Number { 3, { 0.5, 0.5 }, nan }) },
        { "line width infinite", annotation(Annotation::Ellipse { { 0.1, 0.1 }, { 0.9, 0.9 } }, infinity) },
    };
    const VideoAnnotationMotionFrame frames[] = {
        {},
        { .strokeProgress = 0.5 },
        { .strokeProgress = nan, .scale = infinity, .rise = nan },
        { .strokeProgress = 0.5, .scale = huge, .rise = huge },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        for (const auto& frame : frames) {
            SCOPED_TRACE(testing::Message() << "progress " << frame.strokeProgress << ", scale " << frame.scale << ", rise " << frame.rise);
            EXPECT_TRUE(AnnotationRenderer::renderCI({ testCase.annotation }, content, renderSize, { { testCase.annotation.id, frame } }).isTransparent());
            EXPECT_TRUE(AnnotationRenderer::drawnBounds(testCase.annotation, content, frame).isEmpty());
        }
        // Beside a shape that is drawn, it takes nothing away and adds nothing.
        Annotation line = annotation(Annotation::Line { { 0.1, 0.5 }, { 0.3, 0.5 } });
        AnnotationLayer alone = AnnotationRenderer::renderCI({ line }, content, renderSize);
        AnnotationLayer together = AnnotationRenderer::renderCI({ testCase.annotation, line }, content, renderSize);
        ASSERT_FALSE(together.isTransparent());
        EXPECT_EQ(together.drawnRect(), alone.drawnRect());
        EXPECT_TRUE(together.pixels == alone.pixels);
    }
}

TEST(AnnotationRenderer, AGrowingEllipseStartsAtTheTopAndRunsClockwise)
{
    Annotation ellipse = annotation(Annotation::Ellipse { { 0.1, 0.1 }, { 0.9, 0.9 } });
    QImage image = rendered(ellipse, { .strokeProgress = 0.25 });
    // A circle of radius 80 about (100, 100).
    auto inkAtDegrees = [&](double degrees) {
        double radians = degrees * std::numbers::pi / 180;
        return alphaAt(image, 100 + 80 * std::sin(radians), 100 - 80 * std::cos(radians));
    };
    EXPECT_GT(inkAtDegrees(10), 200);
    EXPECT_GT(inkAtDegrees(45), 200);
    EXPECT_GT(inkAtDegrees(80), 200);
    EXPECT_EQ(inkAtDegrees(120), 0);
    EXPECT_EQ(inkAtDegrees(200), 0);
    EXPECT_EQ(inkAtDegrees(-20), 0);
}

TEST(AnnotationRenderer, AHalfGrownSquareShowsItsTopAndRightSides)
{
    Annotation square = annotation(Annotation::Rectangle { { 0.2, 0.2 }, { 0.8, 0.8 } });
    QImage image = rendered(square, { .strokeProgress = 0.5 });
    EXPECT_GT(alphaAt(image, 100, 40), 200);
    EXPECT_GT(alphaAt(image, 160, 100), 200);
    EXPECT_EQ(alphaAt(image, 100, 160), 0);
    EXPECT_EQ(alphaAt(image, 40, 100), 0);
    // Square corners: the butt cap leaves nothing past the end of the dash.
    EXPECT_EQ(alphaAt(image, 160, 166), 0);
}

TEST(AnnotationRenderer, EffectsNeedAHighlightOrALoupe)
{
    EXPECT_FALSE(AnnotationRenderer::renderEffectsCI({ annotation(Annotation::Arrow {}), annotation(Annotation::Text {}) }, std::nullopt, content, renderSize));
}

TEST(AnnotationRenderer, HighlightsCutTheVeilAsFarAsTheyAreOpen)
{
    Annotation closed = annotation(Annotation::Highlight { { 0.1, 0.1 }, { 0.3, 0.3 } });
    Annotation half = annotation(Annotation::Highlight { { 0.5, 0.5 }, { 0.7, 0.7 } });
    Annotation open = annotation(Annotation::Highlight { { 0.8, 0.1 }, { 0.9, 0.3 } });
    auto effects = AnnotationRenderer::renderEffectsCI({ closed, half, open }, std::nullopt, content, renderSize, { { closed.id, 0 }, { half.id, 0.5 } });
    ASSERT_TRUE(effects);
    QImage image = effects->toImage();
    const int veil = qRound(0.52 * 255);
    EXPECT_NEAR(alphaAt(image, 5, 5), veil, 1);
    EXPECT_NEAR(alphaAt(image, 40, 40), veil, 1);
    EXPECT_NEAR(alphaAt(image, 120, 120), veil / 2, 2);
    EXPECT_EQ(alphaAt(image, 170, 40), 0);
    EXPECT_EQ(qRed(image.pixel(5, 5)), 0);
}

TEST(AnnotationRenderer, LoupesMagnifyBetweenOneAndAQuarterAndFourTimes)
{
    QImage source = columnImage(256, 200);
    PlacedImage placed { source, QRectF(0, 0, 256, 200) };
    const QSizeF size(256, 200);
    const QRectF whole(0, 0, 256, 200);
    struct Case {
        const char* name;
        double magnification;
        double expected;
    };
    const Case cases[] = { { "held to four", 10, 4 }, { "held to one and a quarter", 1, 1.25 }, { "as asked", 2, 2 } };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // A lens over x 78…178, y 50…150, centred on (128, 100).
        Annotation loupe = annotation(Annotation::Loupe { { 78.0 / 256, 0.25 }, { 178.0 / 256, 0.75 }, testCase.magnification });
        auto effects = AnnotationRenderer::renderEffectsCI({ loupe }, placed, whole, size);
        ASSERT_TRUE(effects);
        QImage image = effects->toImage();
        double shown = qRed(image.pixel(128 + 40, 100));
        EXPECT_NEAR(shown, 128 + 40 / testCase.expected, 1.5);
        EXPECT_EQ(alphaAt(image, 60, 100), 0);
        EXPECT_EQ(alphaAt(image, 80, 55), 0);
    }
    Annotation thin = annotation(Annotation::Loupe { { 0.5, 0.25 }, { 0.5 + 1.0 / 256, 0.75 }, 2 });
    auto skipped = AnnotationRenderer::renderEffectsCI({ thin }, placed, whole, size);
    ASSERT_TRUE(skipped);
    EXPECT_FALSE(anyInk(skipped->toImage()));
}

TEST(AnnotationRenderer, RendersTextFromSeveralThreadsAtOnce)
{
    Annotation text = annotation(Annotation::Text { "Shared layouts", { 0.1, 0.1 }, 0.05 });
    Annotation badge = annotation(Annotation::Number { 4, { 0.5, 0.5 }, 0.05 });
    QImage expected = AnnotationRenderer::renderCI({ text, badge }, content, renderSize).toImage();
    std::vector<std::thread> threads;
    std::atomic<int> mismatches = 0;
    for (int thread = 0; thread < 4; ++thread) {
        threads.emplace_back([&, thread] {
            for (int round = 0; round < 20; ++round) {
                // Fresh sizes keep the layout cache busy as well.
                Annotation sized = text;
                std::get<Annotation::Text>(sized.kind).fontSize = 0.05 + 0.001 * (thread * 20 + round);
                AnnotationRenderer::renderCI({ sized }, content, renderSize);
                if (AnnotationRenderer::renderCI({ text, badge }, content, renderSize).toImage() != expected)
                    ++mismatches;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches, 0);
}

}

namespace annotationRendererTests {

namespace {

struct Box {
    int left = std::numeric_limits<int>::max();
    int top = std::numeric_limits<int>::max();
    int right = -1;
    int bottom = -1;

    void add(int x, int y)
    {
        left = std::min(left, x);
        top = std::min(top, y);
        right = std::max(right, x);
        bottom = std::max(bottom, y);
    }
    bool isEmpty() const { return right < 0; }
};

// The pill's own red and the letters' white (and their antialiased edges over the red).
bool isPill(QRgb pixel) { return qAlpha(pixel) > 240 && qRed(pixel) > 200 && qGreen(pixel) < 40 && qBlue(pixel) < 40; }
bool isLetter(QRgb pixel) { return qAlpha(pixel) > 100 && qGreen(pixel) > 60; }

}

// A text resized to any size keeps its letters inside its label, and the layer that goes into the
// preview and every export holds all of them: the layer is the text drawn whole.
TEST(AnnotationRenderer, ALabelHoldsItsLettersAtEverySize)
{
    const QRectF frame(0, 0, 1600, 900);
    const QSizeF size(1600, 900);
    for (const double fontSize : { 0.012, 0.03, 0.047, 0.061, 0.09, 0.137, 0.16 }) {
        for (const char* words : { "Hello world", "WWWW MMMM", "Effort fifty jjj", "Täglich ÅÄÖ" }) {
            SCOPED_TRACE(testing::Message() << words << " at " << fontSize);
            Annotation text = annotation(Annotation::Text { words, { 0.05, 0.3 }, fontSize });
            const QImage layered = AnnotationRenderer::renderCI({ text }, frame, size).toImage();
            QImage direct(size.toSize(), QImage::Format_ARGB32_Premultiplied);
            direct.fill(Qt::transparent);
            {
                QPainter painter(&direct);
                painter.setRenderHint(QPainter::Antialiasing);
                AnnotationRenderer::draw(painter, text, frame, VideoAnnotationMotionFrame::resting());
            }
            Box pill;
            Box letters;
            int letterPixels = 0;
            int directLetterPixels = 0;
            for (int y = 0; y < layered.height(); ++y)
                for (int x = 0; x < layered.width(); ++x) {
                    const QRgb pixel = layered.pixel(x, y);
                    if (isPill(pixel))
                        pill.add(x, y);
                    if (isLetter(pixel)) {
                        letters.add(x, y);
                        ++letterPixels;
                    }
                    directLetterPixels += isLetter(direct.pixel(x, y));
                }
            ASSERT_FALSE(pill.isEmpty());
            ASSERT_FALSE(letters.isEmpty());
            EXPECT_EQ(letterPixels, directLetterPixels) << "no letter is cut from the layer";
            EXPECT_GT(letters.left, pill.left);
            EXPECT_LT(letters.right, pill.right) << "the label grows with its letters";
            EXPECT_GT(letters.top, pill.top);
            EXPECT_LT(letters.bottom, pill.bottom);
        }
    }
}

}
