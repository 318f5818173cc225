#include "app/render/backgrounds/MeshGradientRenderer.h"
#include "app/ui/kit/DesignSystem/Components/Swatches/MeshRecommendationSwatch.h"
#include "app/ui/kit/DesignSystem/Components/Swatches/MixedGradientSwatch.h"
#include "app/ui/kit/DesignSystem/Components/Swatches/MixedSolidSwatch.h"
#include "app/ui/kit/DesignSystem/Components/Swatches/SwatchCircleButtonStyle.h"
#include "app/ui/kit/DesignSystem/Components/Swatches/TransparentBackgroundPattern.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/tests/ValueControlsTestSupport.h"
#include "platform/exec/WorkerPool.h"

#include <QAccessible>
#include <QPainter>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace kestrovane::backgroundSwatchViewsTests {
namespace {

using DS::Colors::System;

QColor premultipliedOver(const RGBAColor& over, const QColor& under)
{
    QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
    image.fill(under);
    QPainter painter(&image);
    painter.fillRect(QRect(0, 0, 1, 1), DS::Colors::toQColor(over));
    return image.pixelColor(0, 0);
}

TEST(TransparentBackgroundPattern, LightSquaresWhereRowAndColumnAddUpEvenFromTheTopLeftAndNeverUnderTwoPoints)
{
    const QColor base = premultipliedOver(TransparentBackgroundPattern::baseFill(), Qt::transparent);
    const QColor light = premultipliedOver(TransparentBackgroundPattern::lightSquare(), base);
    ASSERT_NE(base, light);
    struct Case {
        qreal tileSize;
        qreal side;
    };
    for (const auto& testCase : std::vector<Case> { { 0, 2 }, { 1, 2 }, { -4, 2 }, { test::notANumber, 2 }, { 5, 5 } }) {
        SCOPED_TRACE(testCase.tileSize);
        EXPECT_EQ(TransparentBackgroundPattern { testCase.tileSize }.side(), testCase.side);
    }
    QImage image = test::transparentCanvas(23, 12);
    {
        QPainter painter(&image);
        TransparentBackgroundPattern { .tileSize = 5 }.paint(painter, QRectF(0, 0, 23, 12));
    }
    EXPECT_EQ(image.pixelColor(0, 0), light) << "the top-left square is light";
    EXPECT_EQ(image.pixelColor(7, 2), base);
    EXPECT_EQ(image.pixelColor(7, 7), light);
    EXPECT_EQ(image.pixelColor(22, 2), light) << "a partial last column, cut by the canvas";
    EXPECT_EQ(image.pixelColor(2, 11), light) << "a partial last row";

    QImage small = test::transparentCanvas(4, 4);
    {
        QPainter painter(&small);
        TransparentBackgroundPattern { .tileSize = 0.5 }.paint(painter, QRectF(0, 0, 4, 4));
    }
    EXPECT_EQ(small.pixelColor(0, 0), light);
    EXPECT_EQ(small.pixelColor(2, 0), base) << "two-point squares";
    EXPECT_EQ(small.pixelColor(2, 2), light);

    QImage empty = test::transparentCanvas(4, 4);
    {
        QPainter painter(&empty);
        TransparentBackgroundPattern {}.paint(painter, QRectF(0, 0, 0, 4));
    }
    EXPECT_EQ(empty.pixelColor(0, 0), QColor(Qt::transparent)) << "no size, nothing drawn";
}

TEST(SwatchCircleButtonStyle, ASelectedTileShowsItsRingAndAHoveredOneItsWashAndFaintBorder)
{
    const SwatchCircleButtonStyle selectedAndHovered { .isSelected = true, .isHovering = true };
    EXPECT_FALSE(selectedAndHovered.showsHoverLayer());
    EXPECT_EQ(selectedAndHovered.borderWidth(), 2);
    EXPECT_EQ(selectedAndHovered.swatchBorder(), DS::Colors::withOpacity(DS::Colors::resolveForDarkAppearance(System::label), 0.36));
    const SwatchCircleButtonStyle hovered { .isHovering = true };
    EXPECT_TRUE(hovered.showsHoverLayer());
    EXPECT_EQ(hovered.borderWidth(), 1);
    EXPECT_EQ(hovered.swatchBorder(), DS::Colors::withOpacity(DS::Colors::resolveForDarkAppearance(System::separator), 0.4));
    EXPECT_EQ(SwatchCircleButtonStyle {}.swatchBorder(), DS::Colors::clear);
    EXPECT_EQ(SwatchCircleButtonStyle::shadow(true), (SwatchCircleButtonStyle::Shadow { DS::Colors::black(0.16), 9, { 0, 3 } }));
    EXPECT_EQ(SwatchCircleButtonStyle::shadow(false), (SwatchCircleButtonStyle::Shadow { DS::Colors::black(0.08), 5, { 0, 2 } }));

    // Drawn: the selected and hovered tile has no wash over its content, only the ring at its edge.
    const auto draw = [](SwatchCircleButtonStyle style) {
        QImage image = test::transparentCanvas(40, 40);
        QPainter painter(&image);
        style.paint(painter, QRectF(0, 0, 40, 40), 1, 1, [](QPainter& content, const QRectF& bounds) { content.fillRect(bounds, QColor(0, 0, 200)); });
        return image;
    };
    EXPECT_EQ(draw(selectedAndHovered).pixelColor(20, 20), QColor(0, 0, 200));
    EXPECT_NE(draw(hovered).pixelColor(20, 20), QColor(0, 0, 200)) << "the hover wash";
    EXPECT_NE(draw(selectedAndHovered).pixelColor(20, 1), QColor(0, 0, 200)) << "the ring";
}

using BackgroundSwatchViewsTest = test::ValueControlTest;

TEST_F(BackgroundSwatchViewsTest, KeyboardActivationTapsOnceAndOnlyGradientAndMeshTilesSaySelected)
{
    int taps = 0;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* solid = new MixedSolidSwatch({ 0.2, 0.4, 0.6, 1 }, [&taps] { ++taps; });
    auto* gradient = new MixedGradientSwatch({ { 1, 0, 0, 1 } }, [&taps] { ++taps; });
    solid->setFixedSize(40, 40);
    gradient->setFixedSize(40, 40);
    layout->addWidget(solid);
    layout->addWidget(gradient);
    test::showActive(window);
    solid->setFocus(Qt::TabFocusReason);
    test::sendKey(*solid, Qt::Key_Space);
    EXPECT_EQ(taps, 1);
    test::sendKey(*solid, Qt::Key_Return);
    EXPECT_EQ(taps, 2);
    QTest::mouseClick(solid, Qt::LeftButton);
    EXPECT_EQ(taps, 3);

    solid->setSelected(true);
    gradient->setSelected(true);
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(solid)->state().selected);
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(gradient)->state().selected);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(gradient)->text(QAccessible::Value), "Selected");
    gradient->setSelected(false);
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(gradient)->state().selected);
    // The pointer over a tile lifts it; leaving lets it down again.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(solid, &enter);
    EXPECT_TRUE(solid->isHovering());
    EXPECT_TRUE(solid->style().isHovering);
    driver.run(400);
    EXPECT_EQ(solid->hoverAmount(), 1);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(solid, &leave);
    driver.run(400);
    EXPECT_FALSE(solid->isHovering());
    EXPECT_EQ(solid->hoverAmount(), 0);
    // One colour fills the tile flat.
    const QImage picture = gradient->grab().toImage();
    EXPECT_EQ(picture.pixelColor(12, 12), picture.pixelColor(28, 28));
    EXPECT_EQ(picture.pixelColor(20, 20).red(), 255);
}

// The pointer leaving a tile that is being destroyed under it reaches neither the tile's look nor its
// owner, whose callback would find the tile's part of itself gone.
TEST_F(BackgroundSwatchViewsTest, ATileDestroyedUnderThePointerTellsItsOwnerNothing)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* tile = new MixedSolidSwatch({ 0.2, 0.4, 0.6, 1 }, {});
    tile->setFixedSize(40, 40);
    layout->addWidget(tile);
    test::showActive(window);
    int lookChanges = 0;
    tile->setOnLookChanged([&lookChanges] { ++lookChanges; });
    QTest::mouseMove(tile, QPoint(20, 20));
    ASSERT_TRUE(tile->isHovering()) << "the pointer came in through the window";
    const int whileShown = lookChanges;
    delete tile;
    EXPECT_EQ(lookChanges, whileShown);
}

// Renders with the mesh renderer into a cache of the test's own, counting the renders that missed it;
// a mesh of a colour the test names waits until the test lets it go.
struct CountingRenderer {
    MeshRenderCache cache;
    std::atomic<int> misses = 0;
    std::mutex lock;
    std::condition_variable released;
    bool holding = false;
    std::optional<RGBAColor> heldBase;
    int begun = 0;
    std::condition_variable begunChanged;

    // Waits until the pool's threads have begun this many renders: a render still queued when the pool
    // goes is never run, so a test that ends its renders must first know they are under way.
    bool awaitBegun(int count)
    {
        std::unique_lock guard(lock);
        return begunChanged.wait_for(guard, std::chrono::seconds(10), [&] { return begun >= count; });
    }

    QImage render(const CanvasMeshGradient& mesh)
    {
        {
            std::unique_lock guard(lock);
            ++begun;
            begunChanged.notify_all();
            released.wait(guard, [&] { return !holding || !heldBase || !(mesh.baseColor == *heldBase); });
        }
        if (!cache.image({ mesh, MeshGradientRenderer::swatchSide, MeshGradientRenderer::swatchSide }))
            ++misses;
        return MeshGradientRenderer::swatchImage(mesh, cache);
    }
    void hold(RGBAColor base)
    {
        std::lock_guard guard(lock);
        holding = true;
        heldBase = base;
    }
    void release()
    {
        {
            std::lock_guard guard(lock);
            holding = false;
        }
        released.notify_all();
    }
};

CanvasMeshGradient meshOf(RGBAColor base, RGBAColor node)
{
    return { .nodes = { { .x = 0.3, .y = 0.3, .color = node }, { .x = 0.8, .y = 0.7, .color = { 1, 1, 1, 1 } } }, .baseColor = base, .seed = 7 };
}

struct MeshTileTest : BackgroundSwatchViewsTest {
    CountingRenderer renderer;
    std::optional<WorkerPool> pool { std::in_place, 2, "mesh-tile-test" };
    QWidget window;
    QVBoxLayout* layout = new QVBoxLayout(&window);

    MeshSwatchRendering rendering()
    {
        return { .render = [this](const CanvasMeshGradient& mesh) { return renderer.render(mesh); }, .pool = &*pool, .executor = &executor };
    }
    MeshRecommendationSwatch* tile(CanvasMeshGradient mesh)
    {
        auto* made = new MeshRecommendationSwatch(std::move(mesh), {}, rendering());
        made->setFixedSize(40, 40);
        layout->addWidget(made);
        return made;
    }
    bool runUntil(const std::function<bool()>& condition) { return executor.runUntil(condition, 10); }
    // Every render begun has handed its picture to the main thread, and that has run; the pool starts
    // again empty.
    void finishRenders()
    {
        renderer.release();
        pool.reset();
        executor.runUntilIdle();
        pool.emplace(2, "mesh-tile-test");
    }
    void TearDown() override
    {
        renderer.release();
        BackgroundSwatchViewsTest::TearDown();
    }
};

TEST_F(MeshTileTest, AMeshTileShowsItsBaseColourUntilItsPictureArrivesAndAnEqualMeshComesFromTheCache)
{
    const CanvasMeshGradient mesh = meshOf({ 0, 0.5, 0, 1 }, { 0.9, 0.1, 0.1, 1 });
    renderer.hold(mesh.baseColor);
    auto* first = tile(mesh);
    test::showActive(window);
    EXPECT_FALSE(first->image().has_value());
    EXPECT_TRUE(first->isRendering());
    const QImage placeholder = first->grab().toImage();
    EXPECT_EQ(placeholder.pixelColor(20, 20), QColor(0, 128, 0)) << "the base colour";
    renderer.release();
    ASSERT_TRUE(runUntil([&] { return first->image().has_value(); }));
    EXPECT_EQ(first->image()->size(), QSize(128, 128));
    EXPECT_EQ(renderer.misses, 1);

    auto* second = tile(mesh);
    second->show();
    ASSERT_TRUE(runUntil([&] { return second->image().has_value(); }));
    EXPECT_EQ(renderer.misses, 1) << "rendered once";
    EXPECT_EQ(*second->image(), *first->image());

    auto* flat = tile({ .baseColor = { 0.2, 0.3, 0.4, 1 } });
    flat->show();
    ASSERT_TRUE(runUntil([&] { return flat->image().has_value(); }));
    EXPECT_EQ(flat->image()->size(), QSize(1, 1)) << "a mesh without nodes is its base colour";
    EXPECT_EQ(*flat->image(), MeshGradientRenderer::solidImage({ 0.2, 0.3, 0.4, 1 }));
}

TEST_F(MeshTileTest, ARenderOvertakenByALaterMeshNeverEndsOnTheScreenAndStillFillsTheCache)
{
    const CanvasMeshGradient a = meshOf({ 0.1, 0.1, 0.1, 1 }, { 1, 0, 0, 1 });
    const CanvasMeshGradient b = meshOf({ 0.2, 0.2, 0.2, 1 }, { 0, 1, 0, 1 });
    const CanvasMeshGradient c = meshOf({ 0.3, 0.3, 0.3, 1 }, { 0, 0, 1, 1 });
    auto* shown = tile(a);
    test::showActive(window);
    ASSERT_TRUE(runUntil([&] { return shown->image().has_value(); }));
    const QImage pictureOfA = *shown->image();
    renderer.hold(b.baseColor);
    shown->setMesh(b);
    shown->setMesh(c);
    ASSERT_TRUE(runUntil([&] { return shown->image() && *shown->image() != pictureOfA; }));
    const QImage pictureOfC = *shown->image();
    EXPECT_FALSE(shown->isRendering());
    ASSERT_TRUE(renderer.awaitBegun(3));
    finishRenders();
    EXPECT_TRUE(renderer.cache.image({ b, 128, 128 }).has_value()) << "the overtaken render fills the cache";
    EXPECT_EQ(*shown->image(), pictureOfC) << "never B's picture";
}

TEST_F(MeshTileTest, ATileHiddenOrDestroyedWhileItsPictureRendersIsLeftAlone)
{
    const CanvasMeshGradient mesh = meshOf({ 0.4, 0.1, 0.1, 1 }, { 0, 0, 1, 1 });
    renderer.hold(mesh.baseColor);
    QPointer<MeshRecommendationSwatch> hidden = tile(mesh);
    QPointer<MeshRecommendationSwatch> destroyed = tile(mesh);
    test::showActive(window);
    ASSERT_TRUE(renderer.awaitBegun(2));
    hidden->hide();
    EXPECT_FALSE(hidden->isRendering());
    delete destroyed.data();
    finishRenders();
    EXPECT_TRUE(renderer.cache.image({ mesh, 128, 128 }).has_value());
    EXPECT_FALSE(hidden->image().has_value()) << "a render begun before hiding is dropped";
    hidden->show();
    ASSERT_TRUE(runUntil([&] { return hidden->image().has_value(); })) << "shown again, it renders anew (from the cache)";
}

}
}
