#include "app/ui/editor/canvas/MeshCanvasBackground.h"

#include "app/render/backgrounds/MeshGradientRenderer.h"
#include "app/render/backgrounds/MeshRenderCache.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"
#include "platform/exec/WorkerPool.h"
#include "tests/support/OwnedApplicationTest.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <cmath>
#include <future>
#include <limits>

namespace kestrovane::meshCanvasBackgroundTests {

const CanvasMeshGradient meshA { { { 0.2, 0.3, { 0.1, 0.5, 0.9, 1 }, 1 }, { 0.8, 0.7, { 0.95, 0.8, 0.1, 1 }, 1 } }, { 0.9, 0.2, 0.3, 1 }, 0.3, 0, 3 };
const CanvasMeshGradient meshB { { { 0.5, 0.5, { 0.2, 0.9, 0.4, 1 }, 1 } }, { 0.1, 0.1, 0.4, 1 }, 0.4, 0, 5 };

// The view with the renderer's real cache and worker, whose results wait in an executor the test runs
// when it wants them to arrive, on an application of its own that outlives the view and its fade.
struct MeshCanvasBackgroundTest : test::OwnedApplicationTest {
    ManualClock clock;
    MainExecutor executor { clock };
    MeshRenderCache cache;
    WorkerPool pool { 1 };
    bool reduceMotion = true;
    int changes = 0;
    MeshCanvasBackground view { { executor, pool, cache, [this] { return reduceMotion; } }, [this] { ++changes; } };

    // Waits until the worker has finished what was handed to it, so that the rasters made wait in the
    // executor, undelivered: the one worker runs its tasks in turn.
    void waitForTheWorker()
    {
        std::promise<void> done;
        pool.submit([&] { done.set_value(); });
        done.get_future().wait();
    }

    QImage paint(const QSize size = { 120, 80 }, QRectF rect = { 10, 10, 100, 60 }, double radius = 12)
    {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        view.paint(painter, rect, radius);
        return image;
    }
};

TEST_F(MeshCanvasBackgroundTest, AMeshWithoutNodesShowsItsBaseColourBeforeAndAfterItsRaster)
{
    const CanvasMeshGradient plain { {}, { 0.9, 0.2, 0.3, 1 }, 0.3, 0, 1 };
    view.show(plain);
    EXPECT_FALSE(view.showsRaster());
    const QColor base = DS::Colors::toQColor(plain.baseColor);
    EXPECT_EQ(paint().pixel(60, 40), base.rgb());
    ASSERT_TRUE(executor.runUntil([&] { return view.showsRaster(); }, 30));
    ASSERT_TRUE(view.image());
    const QColor after = paint().pixelColor(60, 40);
    EXPECT_LE(std::abs(after.red() - base.red()) + std::abs(after.green() - base.green()) + std::abs(after.blue() - base.blue()), 3);
}

TEST_F(MeshCanvasBackgroundTest, NonFiniteBaseComponentsReadAsZeroAndAlphaAsOne)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        RGBAColor base;
        QColor expected;
    };
    const std::vector<Case> cases {
        { "red not a number", { nan, 1, 0, 1 }, QColor(0, 255, 0) },
        { "blue infinite", { 1, 0, std::numeric_limits<double>::infinity(), 1 }, QColor(255, 0, 0) },
        { "alpha not a number", { 0, 0, 1, nan }, QColor(0, 0, 255) },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        view.show({ {}, test.base, 0.3, 0, 9 });
        EXPECT_EQ(paint().pixel(60, 40), test.expected.rgb());
    }
}

// A → B → A before B's raster arrives: A comes back from the cache at once, without a fade, and B's
// late raster is dropped.
TEST_F(MeshCanvasBackgroundTest, ALateRasterOfAMeshNoLongerShownIsDropped)
{
    reduceMotion = false;
    view.show(meshA);
    ASSERT_TRUE(executor.runUntil([&] { return view.showsRaster(); }, 30));
    const QImage rasterA = *view.image();
    executor.runUntil([&] { return !view.isFading(); }, 0);
    view.show(meshB);
    EXPECT_FALSE(view.showsRaster());
    waitForTheWorker();
    view.show(meshA);
    EXPECT_TRUE(view.showsRaster());
    EXPECT_EQ(view.image()->cacheKey(), rasterA.cacheKey());
    EXPECT_FALSE(view.isFading());
    EXPECT_DOUBLE_EQ(view.rasterOpacity(), 1);
    executor.runUntilIdle();
    EXPECT_EQ(view.renderedMesh(), meshA);
    EXPECT_EQ(view.image()->cacheKey(), rasterA.cacheKey());
    EXPECT_EQ(view.runsStarted(), 3);
}

TEST_F(MeshCanvasBackgroundTest, AnEqualMeshStartsNoRun)
{
    view.show(meshA);
    view.show(CanvasMeshGradient(meshA));
    EXPECT_EQ(view.runsStarted(), 1);
    CanvasMeshGradient grainier = meshA;
    grainier.grain += 0.01;
    view.show(grainier);
    EXPECT_EQ(view.runsStarted(), 2);
}

// While the raster of a new mesh is made, the card shows the new base colour, not the old raster; the
// new raster then fades in (at once under reduced motion).
TEST_F(MeshCanvasBackgroundTest, ANewMeshShowsItsBaseColourUntilItsRasterFadesIn)
{
    view.show(meshA);
    ASSERT_TRUE(executor.runUntil([&] { return view.showsRaster(); }, 30));
    reduceMotion = false;
    view.show(meshB);
    EXPECT_EQ(paint().pixel(60, 40), DS::Colors::toQColor(meshB.baseColor).rgb());
    const int before = changes;
    ASSERT_TRUE(executor.runUntil([&] { return view.showsRaster(); }, 30));
    EXPECT_GT(changes, before);
    EXPECT_TRUE(view.isFading());
    EXPECT_LT(view.rasterOpacity(), 1);
    // A mesh shown again after the view left starts without a raster and takes it from the cache.
    view.remove();
    EXPECT_FALSE(view.showsRaster());
    EXPECT_EQ(qAlpha(paint().pixel(60, 40)), 0);
    view.show(meshB);
    EXPECT_TRUE(view.showsRaster());
    EXPECT_DOUBLE_EQ(view.rasterOpacity(), 1);
}

// The raster never draws outside the rounded rectangle; a radius of 0 gives square corners.
TEST_F(MeshCanvasBackgroundTest, TheRasterStaysInsideTheRoundedRectangle)
{
    view.show(meshA);
    ASSERT_TRUE(executor.runUntil([&] { return view.showsRaster(); }, 30));
    for (const double radius : { 0.0, 20.0 }) {
        SCOPED_TRACE(radius);
        const QImage image = paint({ 120, 80 }, { 10, 10, 100, 60 }, radius);
        for (const QPoint outside : { QPoint(5, 40), QPoint(115, 40), QPoint(60, 5), QPoint(60, 75), QPoint(9, 9) })
            EXPECT_EQ(qAlpha(image.pixel(outside)), 0);
        EXPECT_EQ(qAlpha(image.pixel(10, 10)) == 255, radius == 0);
        EXPECT_EQ(qAlpha(image.pixel(60, 40)), 255);
    }
}

// A hand-edited mesh of values that are no numbers or huge is rendered on the worker by the
// renderer's own rules: the card shows the base colour at once and the raster once it is there.
TEST_F(MeshCanvasBackgroundTest, AMeshOfWildValuesIsRenderedOffTheMainThread)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const CanvasMeshGradient wild { { { nan, 0.5, { 1, 0, 0, 1 }, 1 }, { 1e300, -1e300, { 0, 1, 0, 1 }, 1e300 }, { 0.5, 0.5, { 0, 0, 1, 1 }, nan } },
        { 0.2, 0.3, 0.4, 1 }, 1e300, 1e300, 0 };
    view.show(wild);
    EXPECT_FALSE(view.showsRaster());
    EXPECT_EQ(paint().pixel(60, 40), DS::Colors::toQColor(wild.baseColor).rgb());
    ASSERT_TRUE(executor.runUntil([&] { return view.showsRaster(); }, 60));
    // The same mesh again, values that are no numbers included, starts no run.
    view.show(CanvasMeshGradient(wild));
    EXPECT_EQ(view.runsStarted(), 1);
    EXPECT_TRUE(view.showsRaster());
}

// A view gone before its raster arrives takes nothing of it.
TEST_F(MeshCanvasBackgroundTest, AViewGoneBeforeItsRasterArrivesTakesNothing)
{
    int received = 0;
    {
        MeshCanvasBackground gone({ executor, pool, cache, [] { return true; } }, [&] { ++received; });
        gone.show(meshB);
        waitForTheWorker();
    }
    executor.runUntilIdle();
    EXPECT_EQ(received, 0);
}

}
