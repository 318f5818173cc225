#include "app/render/backgrounds/MeshGradientRenderer.h"

#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"
#include "platform/exec/WorkerPool.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>
#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace kestrovane::meshGradientRendererTests {
namespace {

struct Pixel {
    int r = 0;
    int g = 0;
    int b = 0;
    int a = 0;

    bool operator==(const Pixel&) const = default;
};

Pixel pixel(const QImage& image, int x, int y)
{
    const unsigned char* bytes = image.constScanLine(y) + 4 * x;
    return { bytes[0], bytes[1], bytes[2], bytes[3] };
}

bool sameBytes(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return false;
    for (int y = 0; y < a.height(); ++y) {
        if (std::memcmp(a.constScanLine(y), b.constScanLine(y), 4 * a.width()) != 0)
            return false;
    }
    return true;
}

// One strong white node over black, so the brightest pixel shows where the node landed.
CanvasMeshGradient spot(double x, double y)
{
    CanvasMeshGradient mesh;
    mesh.baseColor = { 0, 0, 0, 1 };
    mesh.nodes = { { x, y, { 1, 1, 1, 1 }, 1 } };
    mesh.softness = 0.05;
    mesh.grain = 0;
    return mesh;
}

CanvasMeshGradient twoNodes(std::uint64_t seed, double grain)
{
    CanvasMeshGradient mesh;
    mesh.baseColor = { 0.2, 0.3, 0.4, 1 };
    mesh.nodes = { { 0.2, 0.3, { 0.9, 0.4, 0.1, 1 }, 1 }, { 0.8, 0.7, { 0.1, 0.6, 0.9, 1 }, 2 } };
    mesh.softness = 0.3;
    mesh.grain = grain;
    mesh.seed = seed;
    return mesh;
}

// The middle of the brightest run of the row.
int brightestColumn(const QImage& image, int row)
{
    int first = 0;
    int last = 0;
    for (int x = 1; x < image.width(); ++x) {
        const int red = pixel(image, x, row).r;
        if (red > pixel(image, first, row).r)
            first = last = x;
        else if (red == pixel(image, first, row).r)
            last = x;
    }
    return (first + last) / 2;
}

TEST(MeshGradientRendererTests, MeshWithoutUsableNodesIsItsOpaqueBaseColour)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    CanvasMeshGradient empty;
    empty.baseColor = { 1, 0.5, 0, 0.3 };
    CanvasMeshGradient unusable = empty;
    unusable.nodes = { { nan, 0.5, { 1, 1, 1, 1 }, 1 }, { 0.5, 0.5, { 1, 1, 1, 1 }, std::numeric_limits<double>::infinity() } };
    MeshRenderCache swatches;
    for (const auto& [name, mesh] : { std::pair { "no nodes", empty }, std::pair { "only non-finite nodes", unusable } }) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(MeshGradientRenderer::rasterize(mesh, 40, 30, false));
        for (const QImage& image : { MeshGradientRenderer::exportImage(mesh, { 1920, 1080 }), MeshGradientRenderer::swatchImage(mesh, swatches) }) {
            ASSERT_EQ(image.size(), QSize(1, 1));
            EXPECT_EQ(pixel(image, 0, 0), (Pixel { 255, 128, 0, 255 }));
        }
    }
    EXPECT_EQ(pixel(MeshGradientRenderer::emptyMeshFallback(), 0, 0), (Pixel { 0, 0, 0, 255 }));
}

TEST(MeshGradientRendererTests, NonFiniteValuesFallBackInsteadOfReachingBytes)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    CanvasMeshGradient mesh = spot(0.5, 0.5);
    mesh.softness = nan;
    mesh.grain = nan;
    CanvasMeshGradient tidy = spot(0.5, 0.5);
    tidy.softness = 0.05;
    tidy.grain = 0;
    auto image = MeshGradientRenderer::rasterize(mesh, 64, 40, false);
    ASSERT_TRUE(image);
    EXPECT_TRUE(sameBytes(*image, *MeshGradientRenderer::rasterize(tidy, 64, 40, false)));

    for (Size size : { Size { nan, 100 }, Size { 100, std::numeric_limits<double>::infinity() } }) {
        QImage solid = MeshGradientRenderer::exportImage(mesh, size);
        EXPECT_EQ(solid.size(), QSize(1, 1));
    }
}

TEST(MeshGradientRendererTests, GrainIsSeededAndBoundedByItsStrength)
{
    const double grain = 0.04;
    auto first = MeshGradientRenderer::rasterize(twoNodes(7, grain), 96, 60, false);
    auto again = MeshGradientRenderer::rasterize(twoNodes(7, grain), 96, 60, false);
    auto otherSeed = MeshGradientRenderer::rasterize(twoNodes(8, grain), 96, 60, false);
    auto plain = MeshGradientRenderer::rasterize(twoNodes(7, 0), 96, 60, false);
    auto plainOtherSeed = MeshGradientRenderer::rasterize(twoNodes(8, 0), 96, 60, false);
    ASSERT_TRUE(first && again && otherSeed && plain && plainOtherSeed);
    EXPECT_TRUE(sameBytes(*first, *again));
    // Without grain no number is drawn, so the seed cannot matter.
    EXPECT_TRUE(sameBytes(*plain, *plainOtherSeed));
    EXPECT_FALSE(sameBytes(*first, *otherSeed));

    const int bound = static_cast<int>(grain * 255) + 1;
    for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < 96; ++x) {
            Pixel a = pixel(*first, x, y);
            Pixel b = pixel(*otherSeed, x, y);
            ASSERT_LE(std::abs(a.r - b.r), bound);
            ASSERT_LE(std::abs(a.g - b.g), bound);
            ASSERT_LE(std::abs(a.b - b.b), bound);
            ASSERT_EQ(a.a, 255);
        }
    }
}

TEST(MeshGradientRendererTests, HeavyNodeShowsItsColourAndFarAreasFadeToTheBase)
{
    CanvasMeshGradient mesh = spot(0.25, 0.5);
    mesh.baseColor = { 0, 0, 1, 1 };
    mesh.nodes[0] = { 0.25, 0.5, { 1, 0, 0, 1 }, 50 };
    auto image = MeshGradientRenderer::rasterize(mesh, 200, 100, false);
    ASSERT_TRUE(image);
    Pixel atNode = pixel(*image, 50, 50);
    EXPECT_GE(atNode.r, 250);
    EXPECT_LE(atNode.b, 8);
    Pixel far = pixel(*image, 199, 99);
    EXPECT_LE(far.r, 3);
    EXPECT_GE(far.b, 252);
}

TEST(MeshGradientRendererTests, ExportImageIsCappedAndCroppedFromTheCanvasShape)
{
    struct Case {
        std::string name;
        Size size;
        QSize raster;
        double nodeX; // a node on the middle row
        int expectedColumn;
    };
    // A square shows the centre 0.625 of the canvas width: x 0.1875 is its left edge and 0.8125 its right.
    const std::vector<Case> cases {
        { "4K is capped at 2560 on the long side", { 3840, 2160 }, { 2560, 1440 }, 0.5, 1280 },
        { "a square shows the centre of the design frame", { 1000, 1000 }, { 1000, 1000 }, 0.1875, 0 },
        { "and its right edge", { 1000, 1000 }, { 1000, 1000 }, 0.8125, 999 },
        { "the canvas shape shows everything", { 832, 520 }, { 832, 520 }, 0.25, 208 },
        { "a zero height counts as one row", { 300, 0 }, { 300, 1 }, 0.5, 150 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QImage image = MeshGradientRenderer::exportImage(spot(c.nodeX, 0.5), c.size);
        ASSERT_EQ(image.size(), c.raster);
        EXPECT_NEAR(brightestColumn(image, image.height() / 2), c.expectedColumn, 12);
    }
}

TEST(MeshGradientRendererTests, OnePixelRequestYieldsOnePixel)
{
    auto image = MeshGradientRenderer::rasterize(twoNodes(1, 0.04), 1, 1, true);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSize(1, 1));
    EXPECT_EQ(pixel(*image, 0, 0).a, 255);
}

TEST(MeshGradientRendererTests, CacheKeepsTheMostRecentlyUsedTwentyFour)
{
    MeshRenderCache cache;
    auto key = [](int i) { return MeshRenderKey { spot(0.5, 0.5), 10 + i, 10 }; };
    auto image = [](int side) { return QImage(side, side, QImage::Format_RGBA8888_Premultiplied); };
    for (int i = 0; i < 24; ++i)
        cache.store(image(1), key(i));
    // Looking up the oldest saves it; the next oldest leaves when the 25th arrives.
    ASSERT_TRUE(cache.image(key(0)));
    cache.store(image(1), key(24));
    EXPECT_TRUE(cache.image(key(0)));
    EXPECT_FALSE(cache.image(key(1)));
    EXPECT_TRUE(cache.image(key(24)));

    cache.store(image(3), key(0));
    EXPECT_EQ(cache.image(key(0))->width(), 3);
    int held = 0;
    for (int i = 0; i <= 24; ++i)
        held += cache.image(key(i)) ? 1 : 0;
    EXPECT_EQ(held, 24);
    EXPECT_FALSE(cache.image(MeshRenderKey { spot(0.5, 0.6), 10, 10 }));
}

TEST(MeshGradientRendererTests, CanvasImageRendersOnThePoolAndStoresOnTheExecutor)
{
    ManualClock clock;
    MainExecutor executor(clock);
    WorkerPool pool(1);
    MeshRenderCache cache;
    const CanvasMeshGradient mesh = twoNodes(3, 0.04);
    EXPECT_FALSE(MeshGradientRenderer::cachedCanvasImage(mesh, cache));

    std::optional<QImage> delivered;
    MeshGradientRenderer::canvasImage(mesh, [&](QImage image) { delivered = std::move(image); }, executor, pool, cache);
    ASSERT_TRUE(executor.runUntil([&] { return delivered.has_value(); }, 60));
    EXPECT_EQ(delivered->size(), QSize(MeshGradientRenderer::canvasWidth, MeshGradientRenderer::canvasHeight));
    auto cached = MeshGradientRenderer::cachedCanvasImage(mesh, cache);
    ASSERT_TRUE(cached);
    EXPECT_TRUE(sameBytes(*cached, *delivered));
    EXPECT_TRUE(sameBytes(*delivered, *MeshGradientRenderer::rasterize(mesh, 832, 520, false)));

    // A second request is answered from the cache, still on the executor.
    std::optional<QImage> second;
    MeshGradientRenderer::canvasImage(mesh, [&](QImage image) { second = std::move(image); }, executor, pool, cache);
    EXPECT_FALSE(second);
    executor.runUntilIdle();
    ASSERT_TRUE(second);
    EXPECT_TRUE(sameBytes(*second, *delivered));
}

}
}
