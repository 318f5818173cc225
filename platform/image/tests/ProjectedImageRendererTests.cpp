// A picture projected through affine and perspective transforms samples the source bilinearly at the
// point each target pixel's centre maps back to, leaves clear what maps outside the source or behind
// the eye, and reuses the caller's picture when it can.
#include "platform/exec/ForkJoinPool.h"
#include "platform/exec/ProcessorFeatures.h"
#include "platform/exec/WorkerPool.h"
#include "platform/image/ProjectedImageRenderer.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace kestrovane::projectedImageRendererTests {
namespace {

// Colours that change from pixel to pixel, some of them translucent.
QImage patternImage(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int alpha = (x * 7 + y * 3) % 5 == 0 ? 96 : 255;
            image.setPixel(x, y, qPremultiply(qRgba((x * 37) % 256, (y * 53) % 256, ((x ^ y) * 11) % 256, alpha)));
        }
    return image;
}

struct Expected {
    bool clear = true;
    // Too near an edge of the source or the horizon to hold the sampler to a value.
    bool uncertain = false;
    double channels[4] = {};
};

// The bilinear blend, in doubles, of the texels about the point (sx, sy) of the picture, in texel
// centres; texels beyond its edges are clear, and so is a point a texel or more outside it.
Expected bilinearSample(const QImage& picture, double sx, double sy)
{
    Expected expected;
    if (sx <= -1 || sy <= -1 || sx >= picture.width() || sy >= picture.height())
        return expected;
    expected.clear = false;
    const int x0 = static_cast<int>(std::floor(sx)), y0 = static_cast<int>(std::floor(sy));
    const double fx = sx - x0, fy = sy - y0;
    for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx) {
            const int tx = x0 + dx, ty = y0 + dy;
            if (tx < 0 || ty < 0 || tx >= picture.width() || ty >= picture.height())
                continue;
            const double weight = (dx ? fx : 1 - fx) * (dy ? fy : 1 - fy);
            const uchar* texel = picture.constScanLine(ty) + tx * 4;
            for (int channel = 0; channel < 4; ++channel)
                expected.channels[channel] += weight * texel[channel];
        }
    return expected;
}

// The bilinear blend, in doubles, of the texels about the point the pixel's centre maps back to.
Expected expectedPixel(const QImage& source, const QTransform& inverse, int x, int y)
{
    const double cx = x + 0.5, cy = y + 0.5;
    const double u = cx * inverse.m11() + cy * inverse.m21() + inverse.m31();
    const double v = cx * inverse.m12() + cy * inverse.m22() + inverse.m32();
    const double w = cx * inverse.m13() + cy * inverse.m23() + inverse.m33();
    Expected expected;
    if (std::abs(w) < 1e-3) {
        expected.uncertain = true;
        return expected;
    }
    const double sx = u / w - 0.5, sy = v / w - 0.5;
    const auto near = [](double value, double edge) { return std::abs(value - edge) < 0.02; };
    if (near(sx, -1) || near(sy, -1) || near(sx, source.width()) || near(sy, source.height())) {
        expected.uncertain = true;
        return expected;
    }
    if (w < 0)
        return expected;
    return bilinearSample(source, sx, sy);
}

TEST(ProjectedImageRenderer, EachPixelSamplesTheSourceWhereItsCentreMapsBack)
{
    const QImage source = patternImage(90, 70);
    QTransform tilted;
    tilted.setMatrix(0.9, 0.05, 0.0012, -0.04, 0.95, 0.0004, 14, 9, 1);
    QTransform mirrored = QTransform::fromScale(-1.2, 0.8) * QTransform::fromTranslate(120, 12);
    // A perspective strong enough that part of the target lies beyond the horizon.
    QTransform beyondHorizon;
    beyondHorizon.setMatrix(1, 0, 0.012, 0, 1, 0, 5, 5, 1);
    struct Case {
        std::string name;
        QTransform transform;
    };
    const Case cases[] = {
        { "identity", QTransform() },
        { "scaled and moved", QTransform::fromScale(0.7, 1.3) * QTransform::fromTranslate(11.25, -4.5) },
        { "turned", QTransform().translate(60, 10).rotate(30) },
        { "tilted", tilted },
        { "mirrored", mirrored },
        { "beyond the horizon", beyondHorizon },
    };
    WorkerPool pool(2, "projection test");
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const QImage projected = ProjectedImageRenderer::project(source, test.transform, { 130, 110 }, pool);
        ASSERT_EQ(projected.size(), QSize(130, 110));
        const QTransform inverse = test.transform.inverted();
        int drawn = 0;
        for (int y = 0; y < projected.height(); ++y)
            for (int x = 0; x < projected.width(); ++x) {
                const uchar* pixel = projected.constScanLine(y) + x * 4;
                for (int channel = 0; channel < 3; ++channel)
                    ASSERT_LE(pixel[channel], pixel[3]) << "premultiplied at " << x << ", " << y;
                const Expected expected = expectedPixel(source, inverse, x, y);
                if (expected.uncertain)
                    continue;
                if (expected.clear) {
                    ASSERT_EQ(reinterpret_cast<const QRgb*>(projected.constScanLine(y))[x], 0u) << x << ", " << y;
                    continue;
                }
                ++drawn;
                for (int channel = 0; channel < 4; ++channel)
                    ASSERT_NEAR(pixel[channel], expected.channels[channel], 4) << "channel " << channel << " at " << x << ", " << y;
            }
        EXPECT_GT(drawn, 2000);
    }
}

TEST(ProjectedImageRenderer, AProjectionAtEveryFrameReusesThePictureItWasGiven)
{
    const QImage source = patternImage(64, 48);
    WorkerPool pool(1, "projection test");
    QTransform tilt;
    tilt.setMatrix(0.9, 0, 0.002, 0, 1, 0, 4, 2, 1);
    QImage target;
    ProjectedImageRenderer::project(source, tilt, { 80, 60 }, target, pool);
    const uchar* pixels = target.constBits();
    tilt.setMatrix(0.8, 0, 0.003, 0, 1, 0, 4, 2, 1);
    ProjectedImageRenderer::project(source, tilt, { 80, 60 }, target, pool);
    EXPECT_EQ(target.constBits(), pixels);
    EXPECT_EQ(target, ProjectedImageRenderer::project(source, tilt, { 80, 60 }, pool));

    // A picture someone else holds is left as it was; the projection gets pixels of its own.
    const QImage held = target;
    ProjectedImageRenderer::project(source, QTransform(), { 80, 60 }, target, pool);
    EXPECT_NE(target.constBits(), held.constBits());
    EXPECT_EQ(held, ProjectedImageRenderer::project(source, tilt, { 80, 60 }, pool));
    EXPECT_EQ(target.copy(0, 0, 64, 48), source);
}

// Pixels read where they lie project as the picture they form: also pixels a painter is drawing into,
// which a QImage copy would duplicate, and part of a larger picture, its rows further apart than its width.
TEST(ProjectedImageRenderer, PixelsInPlaceProjectAsThePictureTheyForm)
{
    WorkerPool pool(2, "projection test");
    QTransform tilt;
    tilt.setMatrix(0.9, 0.03, 0.0015, -0.02, 1, 0.0005, 6, 3, 1);
    QImage painted = patternImage(96, 72);
    painted.setDevicePixelRatio(2);
    QPainter painter(&painted);
    painter.fillRect(QRectF(5, 4, 20, 12), QColor(20, 200, 90, 160));
    const uchar* paintedPixels = painted.constBits();
    const QImage larger = patternImage(160, 120);
    const QRect part(23, 17, 90, 64);
    ProjectedImageRenderer::PixelView inPart { larger.constScanLine(part.top()) + part.left() * 4, larger.bytesPerLine(), part.size(), 1 };
    struct Case {
        std::string name;
        ProjectedImageRenderer::PixelView pixels;
        QImage picture;
    };
    const Case cases[] = {
        { "a picture a painter is open on", ProjectedImageRenderer::pixelsOf(painted), painted.copy() },
        { "part of a larger picture", inPart, larger.copy(part) },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        QImage projected;
        ProjectedImageRenderer::project(test.pixels, tilt, { 120, 100 }, projected, pool);
        const QImage expected = ProjectedImageRenderer::project(test.picture, tilt, { 120, 100 }, pool);
        EXPECT_EQ(projected, expected);
        EXPECT_EQ(projected.devicePixelRatio(), test.picture.devicePixelRatio());
    }
    EXPECT_EQ(painted.constBits(), paintedPixels);
}

// A picture drawn band by band: each band laid onto a whole target where the renderer says it goes.
QImage assembledFromBands(const QImage& source, const QTransform& transform, QSize size, const ProjectedImageRenderer::Underlay* underlay, WorkerPool& pool)
{
    QImage whole(size, QImage::Format_ARGB32_Premultiplied);
    whole.fill(Qt::transparent);
    // Marks each pixel a band covers, to see that no two bands overlap.
    QImage covered(size, QImage::Format_Grayscale8);
    covered.fill(0);
    std::vector<QImage> bands;
    ProjectedImageRenderer::projectInBands(source, transform, size, underlay, bands, pool, [&](const QImage& rows, const QRect& area) {
        EXPECT_TRUE(QRect(QPoint(0, 0), size).contains(area)) << area.x() << ", " << area.y();
        for (int row = 0; row < area.height(); ++row)
            for (int column = area.left(); column <= area.right(); ++column) {
                uchar& mark = covered.scanLine(area.top() + row)[column];
                EXPECT_EQ(mark, 0) << "drawn twice at " << column << ", " << area.top() + row;
                mark = 1;
                whole.setPixel(column, area.top() + row, rows.pixel(column, row));
            }
    });
    return whole;
}

// The same with the bands drawn by the threads that make them, side by side: copied into the target's
// pixels through pointers taken before, as a QImage's own accessors must not be used from several
// threads at once. A pixel drawn twice counts as overlap.
QImage laidSideBySide(const QImage& source, const QTransform& transform, QSize size, const ProjectedImageRenderer::Underlay* underlay, ForkJoinPool& pool,
    std::atomic<int>& overlaps)
{
    QImage whole(size, QImage::Format_ARGB32_Premultiplied);
    whole.fill(Qt::transparent);
    QImage covered(size, QImage::Format_Grayscale8);
    covered.fill(0);
    uchar* const pixels = whole.bits();
    uchar* const marks = covered.bits();
    const qsizetype stride = whole.bytesPerLine(), markStride = covered.bytesPerLine();
    std::vector<QImage> bands;
    ProjectedImageRenderer::projectInBandsSideBySide(ProjectedImageRenderer::pixelsOf(source), transform, size, underlay, bands, pool,
        [&](const QImage& rows, const QRect& area) {
            if (!QRect(QPoint(0, 0), size).contains(area)) {
                ++overlaps;
                return;
            }
            for (int row = 0; row < area.height(); ++row) {
                const int y = area.top() + row;
                for (int column = area.left(); column <= area.right(); ++column) {
                    uchar& mark = marks[y * markStride + column];
                    overlaps += mark;
                    mark = 1;
                }
                std::copy_n(reinterpret_cast<const std::uint32_t*>(rows.constScanLine(row)) + area.left(), area.width(),
                    reinterpret_cast<std::uint32_t*>(pixels + y * stride) + area.left());
            }
        });
    return whole;
}

// The underlay's bilinear sample, in doubles, at the point of its picture under the pixel's centre.
Expected expectedUnderlay(const ProjectedImageRenderer::Underlay& underlay, int x, int y)
{
    const QImage& picture = underlay.picture;
    const double sx = (x + 0.5 - underlay.rect.x()) * picture.width() / underlay.rect.width() - 0.5;
    const double sy = (y + 0.5 - underlay.rect.y()) * picture.height() / underlay.rect.height() - 0.5;
    return bilinearSample(picture, sx, sy);
}

// A projection over an underlay, or over none.
struct UnderlaidCase {
    std::string name;
    QTransform transform;
    std::optional<ProjectedImageRenderer::Underlay> underlay;
};

TEST(ProjectedImageRenderer, BandsDrawTheProjectionOverItsStretchedUnderlay)
{
    const QImage source = patternImage(90, 70);
    QTransform tilted;
    tilted.setMatrix(0.9, 0.05, 0.0012, -0.04, 0.95, 0.0004, 14, 9, 1);
    // A small translucent picture, as a shadow blurred at a reduced scale, stretched back eightfold.
    const QImage shadow = patternImage(14, 11);
    const UnderlaidCase cases[] = {
        { "no underlay", tilted, std::nullopt },
        { "an underlay reaching past the target", tilted, ProjectedImageRenderer::Underlay { shadow, QRectF(-6.5, 3.25, 112, 88) } },
        { "an underlay inside", QTransform::fromTranslate(20, 30), ProjectedImageRenderer::Underlay { shadow, QRectF(10.75, 12.5, 70, 55) } },
        { "only the underlay", QTransform::fromScale(0, 1), ProjectedImageRenderer::Underlay { shadow, QRectF(10, 10, 56, 44) } },
    };
    // Bands made with one worker and with three beside the calling thread come out the same.
    WorkerPool one(1, "projection test");
    WorkerPool three(3, "projection test");
    for (const UnderlaidCase& test : cases) {
        SCOPED_TRACE(test.name);
        const QSize size(130, 110);
        const QImage bands = assembledFromBands(source, test.transform, size, test.underlay ? &*test.underlay : nullptr, three);
        EXPECT_EQ(assembledFromBands(source, test.transform, size, test.underlay ? &*test.underlay : nullptr, one), bands);
        const QImage whole = ProjectedImageRenderer::project(source, test.transform, size, three);
        if (!test.underlay) {
            EXPECT_EQ(bands, whole);
            continue;
        }
        int underlaid = 0;
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x) {
                const Expected under = expectedUnderlay(*test.underlay, x, y);
                const QRgb over = whole.pixel(x, y);
                const uchar* pixel = bands.constScanLine(y) + x * 4;
                const double keep = 1 - qAlpha(over) / 255.0;
                underlaid += !under.clear && keep > 0;
                for (int channel = 0; channel < 4; ++channel) {
                    const double projected = reinterpret_cast<const uchar*>(&over)[channel];
                    ASSERT_NEAR(pixel[channel], projected + keep * under.channels[channel], 3) << "channel " << channel << " at " << x << ", " << y;
                }
            }
        EXPECT_GT(underlaid, 1000);
    }
}

// Bands drawn side by side by the threads that make them are the bands the calling thread draws, byte
// for byte, on one thread or on several, over an underlay or without.
TEST(ProjectedImageRenderer, BandsDrawnSideBySideAreTheBandsDrawnInTurn)
{
    const QImage source = patternImage(90, 70);
    QTransform tilted;
    tilted.setMatrix(2.6, 0.05, 0.0012, -0.04, 5.4, 0.0004, 14, 9, 1);
    const QImage shadow = patternImage(14, 11);
    const UnderlaidCase cases[] = {
        { "no underlay", tilted, std::nullopt },
        { "an underlay reaching past the target", tilted, ProjectedImageRenderer::Underlay { shadow, QRectF(-6.5, 3.25, 300, 400) } },
        { "only the underlay", QTransform::fromScale(0, 1), ProjectedImageRenderer::Underlay { shadow, QRectF(10, 10, 200, 380) } },
    };
    const QSize size(260, 420);
    WorkerPool inTurn(3, "projection test");
    ForkJoinPool one(1, "projection test");
    ForkJoinPool three(3, "projection test");
    for (const UnderlaidCase& test : cases) {
        SCOPED_TRACE(test.name);
        const ProjectedImageRenderer::Underlay* underlay = test.underlay ? &*test.underlay : nullptr;
        const QImage expected = assembledFromBands(source, test.transform, size, underlay, inTurn);
        for (ForkJoinPool* pool : { &one, &three }) {
            SCOPED_TRACE(pool->threadCount());
            // Run after run, as the steps of an animation are.
            for (int run = 0; run < 3; ++run) {
                std::atomic<int> overlaps = 0;
                const QImage laid = laidSideBySide(source, test.transform, size, underlay, *pool, overlaps);
                EXPECT_EQ(overlaps.load(), 0);
                ASSERT_EQ(laid, expected) << "run " << run;
            }
        }
    }
}

// The workers making bands ahead wait for pictures that the calling thread frees as it draws: when its
// drawing throws, they are let go, and the pool makes the next projection whole.
TEST(ProjectedImageRenderer, ADrawingThatThrowsLeavesNoWorkerWaiting)
{
    const QImage source = patternImage(90, 70);
    const QTransform stretched = QTransform::fromScale(1.4, 6);
    const QSize size(130, 420);
    WorkerPool three(3, "projection test");
    std::vector<QImage> bands;
    for (const int throwsAt : { 0, 3 }) {
        SCOPED_TRACE(throwsAt);
        int drawn = 0;
        EXPECT_THROW(ProjectedImageRenderer::projectInBands(source, stretched, size, nullptr, bands, three,
                         [&](const QImage&, const QRect&) {
                             if (drawn++ == throwsAt)
                                 throw std::runtime_error("drawing failed");
                         }),
            std::runtime_error);
        EXPECT_EQ(drawn, throwsAt + 1);
    }
    EXPECT_EQ(assembledFromBands(source, stretched, size, nullptr, three), ProjectedImageRenderer::project(source, stretched, size, three));

    // Drawn side by side, the drawing that throws reaches the caller, and the pool draws the next projection whole.
    ForkJoinPool sideBySide(3, "projection test");
    std::atomic<int> drawn = 0;
    EXPECT_THROW(ProjectedImageRenderer::projectInBandsSideBySide(ProjectedImageRenderer::pixelsOf(source), stretched, size, nullptr, bands, sideBySide,
                     [&](const QImage&, const QRect&) {
                         if (drawn++ == 3)
                             throw std::runtime_error("drawing failed");
                     }),
        std::runtime_error);
    std::atomic<int> overlaps = 0;
    EXPECT_EQ(laidSideBySide(source, stretched, size, nullptr, sideBySide, overlaps), ProjectedImageRenderer::project(source, stretched, size, three));
}

// A picture turned in perspective about its centre, as a tilted mockup is, by `degrees` about the axis:
// seen from a quarter of Qt's distance, so that the far side narrows clearly.
QTransform turnedAbout(QSize picture, QSize target, double degrees, Qt::Axis axis)
{
    return QTransform::fromTranslate(-picture.width() / 2.0, -picture.height() / 2.0) * QTransform::fromScale(4, 4) * QTransform().rotate(degrees, axis)
        * QTransform::fromScale(0.25, 0.25) * QTransform::fromTranslate(target.width() / 2.0, target.height() / 2.0);
}

TEST(ProjectedImageRenderer, TheWidestSamplerDrawsTheSamePixelsAsFourAtATime)
{
    if (!processorHasAvx2())
        GTEST_SKIP() << "this processor runs only the four-pixel sampler";
    // Odd sides, translucent texels throughout and a clear hole, so that groups of eight straddle the
    // picture's edges and the hole's.
    QImage source = patternImage(301, 203);
    for (int y = 80; y < 120; ++y)
        std::fill_n(reinterpret_cast<QRgb*>(source.scanLine(y)) + 120, 61, 0u);
    const QSize size(360, 260);
    struct Case {
        std::string name;
        QTransform transform;
    };
    const Case cases[] = {
        { "turned left", turnedAbout(source.size(), size, 28, Qt::YAxis) },
        { "turned right", turnedAbout(source.size(), size, -35, Qt::YAxis) },
        { "tipped back", turnedAbout(source.size(), size, 40, Qt::XAxis) },
        { "tipped forward and edges past the target", QTransform::fromScale(1.4, 1.4) * turnedAbout(source.size(), size, -22, Qt::XAxis) },
        { "turned in the plane", QTransform().translate(180, -40).rotate(37).scale(0.9, 1.1) },
        { "enlarged", QTransform::fromScale(2.3, 1.7) * QTransform::fromTranslate(-40.25, -10.5) },
    };
    WorkerPool pool(2, "projection test");
    // A shadow under the picture, shown where the picture is clear or translucent.
    const ProjectedImageRenderer::Underlay underlay { patternImage(23, 17), QRectF(12.5, 20.25, 330, 230) };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const QImage four = ProjectedImageRenderer::project(source, test.transform, size, pool, ProjectedImageRenderer::Sampler::fourPixels);
        const QImage widest = ProjectedImageRenderer::project(source, test.transform, size, pool, ProjectedImageRenderer::Sampler::widest);
        int drawn = 0, translucent = 0;
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x) {
                const QRgb pixel = four.pixel(x, y);
                drawn += pixel != 0;
                translucent += qAlpha(pixel) > 0 && qAlpha(pixel) < 255;
                ASSERT_EQ(widest.pixel(x, y), pixel) << x << ", " << y;
            }
        EXPECT_GT(drawn, 20000);
        EXPECT_GT(translucent, 2000);

        std::vector<QImage> fourBands, widestBands;
        QImage overFour(size, QImage::Format_ARGB32_Premultiplied), overWidest(size, QImage::Format_ARGB32_Premultiplied);
        overFour.fill(Qt::transparent);
        overWidest.fill(Qt::transparent);
        const auto laidInto = [](QImage& whole) {
            return [&whole](const QImage& rows, const QRect& area) {
                for (int row = 0; row < area.height(); ++row)
                    std::copy_n(reinterpret_cast<const QRgb*>(rows.constScanLine(row)) + area.left(), area.width(),
                        reinterpret_cast<QRgb*>(whole.scanLine(area.top() + row)) + area.left());
            };
        };
        ProjectedImageRenderer::projectInBands(source, test.transform, size, &underlay, fourBands, pool, laidInto(overFour), ProjectedImageRenderer::Sampler::fourPixels);
        ProjectedImageRenderer::projectInBands(source, test.transform, size, &underlay, widestBands, pool, laidInto(overWidest), ProjectedImageRenderer::Sampler::widest);
        EXPECT_NE(overFour, four);
        EXPECT_EQ(overWidest, overFour);
    }
}

}
}
