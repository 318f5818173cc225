#include "app/editor/EditorPreviewCoordinator.h"
#include "app/editor/look/EditorLook.h"
#include "app/editor/playback/EditorPlayback.h"
#include "app/ui/editor/preview/VideoPreviewFrameSource.h"
#include "app/ui/editor/preview/VideoPreviewHostContainerView.h"
#include "app/ui/editor/preview/VideoPreviewHostView.h"
#include "app/ui/editor/preview/tests/PreviewHostTestSupport.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTest>

#include <array>
#include <cmath>
#include <filesystem>
#include <limits>

namespace kestrovane::VideoPreviewHostContainerViewTests {

using namespace kestrovane::test;

TEST_F(HostContainerTest, TheTreeIsBuiltBottomToTopAndStartsIdle)
{
    const auto names = [](const PreviewLayer& layer) {
        std::vector<std::string> found;
        for (const auto& sublayer : layer.sublayers())
            found.push_back(sublayer->name());
        return found;
    };
    EXPECT_EQ(names(container->rootLayer()),
        (std::vector<std::string> { "backgroundLayer", "gradientLayer", "backgroundImageLayer", "backgroundDimLayer", "deviceFrameTiltShadowView",
            "deviceFrameTiltHostView", "keystrokeHostView" }));
    EXPECT_EQ(names(container->deviceFrameTiltHostView()), (std::vector<std::string> { "deviceFrameFlatShadowView", "shadowHostView" }));
    EXPECT_EQ(names(container->shadowHostView()),
        (std::vector<std::string> { "borderUnderlayView", "contentClipView", "borderOverlayView", "deviceChromeHostView" }));
    EXPECT_EQ(names(container->contentClipView()), (std::vector<std::string> { "videoSurface", "overlayHostView" }));
    EXPECT_EQ(names(container->overlayHostView()), (std::vector<std::string> { "annotationOverlayLayer", "overlayClipLayer" }));
    EXPECT_EQ(names(container->overlayClipLayer()), (std::vector<std::string> { "clickLayer", "cursorLayer" }));
    EXPECT_EQ(names(container->keystrokeHostView()), (std::vector<std::string> { "keystrokeLayer", "captionOverlayLayer" }));
    EXPECT_EQ(container->borderUnderlayView().sublayers().size(), 3u);
    EXPECT_EQ(names(container->borderOverlayView()), (std::vector<std::string> { "borderLayer", "borderOverlayDetailLayer", "borderOverlayDetailLayer" }));

    EXPECT_TRUE(container->contentClipView().masksToBounds());
    EXPECT_TRUE(container->overlayClipLayer().masksToBounds());
    EXPECT_TRUE(container->keystrokeHostView().masksToBounds());
    EXPECT_TRUE(container->annotationOverlayLayer().isHidden());
    EXPECT_TRUE(container->captionOverlayLayer().isHidden());
    EXPECT_TRUE(container->deviceFrameTiltShadowView().isHidden());
    EXPECT_TRUE(container->deviceFrameFlatShadowView().isHidden());
    EXPECT_EQ(container->backgroundDimLayer().backgroundColor(), QColor(0, 0, 0, 77));
    EXPECT_LT(container->shadowHostView().backgroundColor()->alphaF(), 0.01);

    EXPECT_EQ(container->lastObservedTime(), -1);
    EXPECT_TRUE(container->previewNeedsImmediateRefresh());
    EXPECT_EQ(container->previewRenderHostTime(), 0);
    EXPECT_FALSE(container->renderGate().frameInFlight);
    EXPECT_FALSE(container->renderGate().pendingDraw);
    EXPECT_FALSE(container->configuration());
    EXPECT_EQ(container->frameScheduler().displayLink(), nullptr);
    EXPECT_FALSE(container->frameSource().hasVideoOutput());
}

TEST_F(HostContainerTest, ThePlainCardIsTheContentAtTheCanvasScaleCentredAndWhole)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* name;
        Size canvas;
        Size content;
        double canvasScale;
        Rect card;
    } cases[] = {
        { "at 0.8", { 1000, 600 }, { 800, 450 }, 0.8, { 180, 120, 640, 360 } },
        { "at 1, fractional", { 1000, 600 }, { 333.3, 200.5 }, 1, { 333, 199, 334, 202 } },
        { "above 1, not clamped", { 1000, 600 }, { 800, 450 }, 2, { -300, -150, 1600, 900 } },
        { "no content", { 1000, 600 }, { 0, 0 }, 1, { 500, 300, 0, 0 } },
        { "a scale that is no number", { 1000, 600 }, { 800, 450 }, nan, { 0, 0, 0, 0 } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        setCanvasScale(testCase.canvasScale);
        container->update(rig.editor, configuration(testCase.canvas, testCase.content));
        EXPECT_EQ(container->shadowHostView().frame(), testCase.card);
        const Rect bounds { 0, 0, testCase.card.width, testCase.card.height };
        EXPECT_EQ(container->contentClipView().frame(), bounds);
        EXPECT_EQ(container->videoSurface().frame(), bounds);
        EXPECT_EQ(container->overlayHostView().frame(), bounds);
        EXPECT_EQ(container->overlayClipLayer().frame(), bounds);
        EXPECT_EQ(container->clickLayer().frame(), bounds);
        for (PreviewLayer* full : { &container->backgroundLayer(), static_cast<PreviewLayer*>(&container->gradientLayer()),
                 &container->backgroundImageLayer(), &container->backgroundDimLayer(), &container->deviceFrameTiltHostView(),
                 &container->deviceFrameTiltShadowView(), &container->keystrokeHostView() })
            EXPECT_EQ(full->frame(), (Rect { 0, 0, testCase.canvas.width, testCase.canvas.height })) << full->name();
        EXPECT_FALSE(container->deviceFrameLayout());
    }
}

TEST_F(HostContainerTest, CornersAndTheBorderFramesFollowTheCanvasScale)
{
    setCanvasScale(0.5);
    VideoPreviewHostConfiguration configured = configuration({ 1000, 600 }, { 800, 400 });
    configured.contentCornerRadius = 24;
    configured.borderWidth = 4;
    configured.borderColor = RGBAColor { 1, 1, 1, 1 };
    container->update(rig.editor, configured);
    for (PreviewLayer* layer : { &container->shadowHostView(), &container->contentClipView(), &container->overlayHostView(),
             &container->overlayClipLayer() })
        EXPECT_EQ(layer->cornerRadius(), 12) << layer->name();
    // A 4-point stroke at half scale reaches 2 points outward.
    EXPECT_EQ(container->borderOverlayView().frame(), (Rect { -2, -2, 404, 204 }));
    EXPECT_EQ(container->borderUnderlayView().frame(), (Rect { -2, -2, 404, 204 }));
}

TEST_F(HostContainerTest, ADeviceFrameClampsTheScaleAndAnUnusableOneFallsBackToThePlainCard)
{
    setCanvasScale(2);
    VideoPreviewHostConfiguration framed = configuration({ 1000, 600 }, { 800, 450 });
    framed.deviceFrameStyle = DeviceFrameStyle::macBook;
    framed.deviceFrameOrientation = DeviceFrameOrientation::landscape;
    container->update(rig.editor, framed);
    const auto metrics = deviceFrameMetrics(DeviceFrameStyle::macBook, { 800, 450 }, DeviceFrameOrientation::landscape);
    ASSERT_TRUE(metrics);
    ASSERT_TRUE(container->deviceFrameLayout());
    const double s = std::min(1000 / metrics->frameSize.width, 600 / metrics->frameSize.height);
    const Rect& frame = container->deviceFrameLayout()->frameRect;
    EXPECT_NEAR(frame.width, metrics->frameSize.width * s, 1e-9);
    EXPECT_NEAR(frame.height, metrics->frameSize.height * s, 1e-9);
    EXPECT_NEAR(frame.x, (1000 - frame.width) / 2, 1e-9);
    EXPECT_NEAR(frame.y, (600 - frame.height) / 2, 1e-9);
    EXPECT_NEAR(container->deviceFrameLayout()->screenRect.width, metrics->screenRect.width * s, 1e-9);
    EXPECT_NEAR(container->deviceFrameLayout()->screenCornerRadius, metrics->screenCornerRadius * s, 1e-9);

    // A canvas without area gives the frame no scale: the plain card, at the unclamped scale.
    VideoPreviewHostConfiguration flat = framed;
    flat.canvasSize = { 0, 0 };
    container->update(rig.editor, flat);
    EXPECT_FALSE(container->deviceFrameLayout());
    EXPECT_EQ(container->shadowHostView().frame(), (Rect { -800, -450, 1600, 900 }));
    EXPECT_TRUE(container->deviceChromeHostView().isHidden());
}

TEST_F(HostContainerTest, TheDrawableIsTheSurfaceInPixelsAtLeastOneAndOnlyRewrittenWhenItChanges)
{
    showFirstFrame(configuration({ 400, 300 }, { 320, 160 }));
    const double scale = container->currentDisplayScale();
    EXPECT_EQ(container->drawable().size(), QSize(static_cast<int>(std::lround(320 * scale)), static_cast<int>(std::lround(160 * scale))));
    EXPECT_FALSE(container->previewNeedsImmediateRefresh());
    const int allocations = container->drawable().allocations();

    container->syncDrawableSize();
    EXPECT_EQ(container->drawable().allocations(), allocations);
    EXPECT_FALSE(container->previewNeedsImmediateRefresh());

    const struct {
        const char* name;
        Rect surface;
        QSize expected;
    } cases[] = {
        { "fractional, rounded half away from zero", { 0, 0, 300.4, 200.5 }, QSize(static_cast<int>(std::lround(300.4 * scale)),
                                                                                static_cast<int>(std::lround(200.5 * scale))) },
        { "no bounds", { 0, 0, 0, 0 }, QSize(1, 1) },
        { "negative bounds", { 0, 0, -20, -5 }, QSize(1, 1) },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        container->videoSurface().setFrame(testCase.surface);
        container->syncDrawableSize();
        EXPECT_EQ(container->drawable().size(), testCase.expected);
        EXPECT_TRUE(container->previewNeedsImmediateRefresh());
    }
}

TEST_F(HostContainerTest, ACanvasLowerThanTheViewLiesAtItsBottomAndPicturesAreDrawnUpright)
{
    rig.editor->look().setCanvasBackgroundMode(CanvasBackgroundMode::solid);
    rig.editor->look().setCanvasBackground(RGBAColor { 1, 0, 0, 1 });
    setCanvasScale(0.5);
    container->update(rig.editor, configuration({ 400, 150 }, { 200, 100 }));
    // A picture whose top row is marked, over the card.
    QImage marked(40, 20, QImage::Format_ARGB32_Premultiplied);
    marked.fill(Qt::green);
    for (int x = 0; x < marked.width(); ++x)
        marked.setPixelColor(x, 0, Qt::blue);
    container->videoSurface().setContents(marked);
    const QImage shown = screenshot("host-conventions.png");

    // y up: the 150-point canvas fills the lower half of the 300-point view.
    EXPECT_EQ(shown.pixelColor(10, 140).alpha(), 0);
    EXPECT_EQ(shown.pixelColor(200, 100).alpha(), 0);
    EXPECT_EQ(shown.pixelColor(10, 160), QColor(Qt::red));
    EXPECT_EQ(shown.pixelColor(10, 290), QColor(Qt::red));
    // The card (100 × 50) is centred in the canvas: from y 200 to 250 of the view, upright.
    const int top = 200;
    const QColor first = shown.pixelColor(200, top);
    EXPECT_GT(first.blue(), 200) << "the marked top row at the top";
    EXPECT_LT(first.green(), 60);
    EXPECT_EQ(shown.pixelColor(200, top + 25), QColor(Qt::green));
    EXPECT_EQ(shown.pixelColor(200, top + 49), QColor(Qt::green));
    EXPECT_EQ(shown.pixelColor(200, top - 2), QColor(Qt::red));
}

TEST_F(HostContainerTest, TheCanvasCornersAreCutRoundAndSmooth)
{
    rig.editor->look().setCanvasBackgroundMode(CanvasBackgroundMode::solid);
    rig.editor->look().setCanvasBackground(RGBAColor { 1, 0, 0, 1 });
    auto configured = configuration({ 400, 300 }, { 200, 100 });
    configured.cardCornerRadius = 20;
    container->update(rig.editor, configured);
    const QImage shown = screenshot("host-canvas-corners.png");

    const auto alpha = [&](int x, int y) { return shown.pixelColor(x, y).alpha(); };
    // Each corner is cut away and the canvas is whole a little inside it and along its edges.
    for (const QPoint corner : { QPoint(0, 0), QPoint(399, 0), QPoint(0, 299), QPoint(399, 299) }) {
        const QPoint inward(corner.x() == 0 ? 1 : -1, corner.y() == 0 ? 1 : -1);
        SCOPED_TRACE(corner.x() * 1000 + corner.y());
        EXPECT_EQ(alpha(corner.x(), corner.y()), 0);
        EXPECT_EQ(alpha(corner.x() + 3 * inward.x(), corner.y() + 3 * inward.y()), 0);
        EXPECT_EQ(alpha(corner.x() + 12 * inward.x(), corner.y() + 12 * inward.y()), 255);
        EXPECT_EQ(alpha(corner.x() + 40 * inward.x(), corner.y()), 255);
        EXPECT_EQ(alpha(corner.x(), corner.y() + 40 * inward.y()), 255);
    }
    // The edge of the cut is smooth: the pixels it crosses are partly covered.
    int partlyCovered = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            partlyCovered += alpha(x, y) > 0 && alpha(x, y) < 255;
    EXPECT_GE(partlyCovered, 10);
    EXPECT_EQ(shown.pixelColor(200, 150), QColor(Qt::red));
}

TEST_F(HostContainerTest, TheCanvasCornersFollowTheRadiusAndTheViewsSize)
{
    rig.editor->look().setCanvasBackgroundMode(CanvasBackgroundMode::solid);
    rig.editor->look().setCanvasBackground(RGBAColor { 1, 0, 0, 1 });
    // The alpha of the view's top-left and bottom-right pixels, the canvas filling the view.
    const auto cornersAfter = [&](double radius, QSize size, const char* name) {
        auto configured = configuration({ double(size.width()), double(size.height()) }, { size.width() / 2.0, size.height() / 2.0 });
        configured.cardCornerRadius = radius;
        container->setGeometry(QRect(QPoint(0, 0), size));
        container->update(rig.editor, configured);
        const QImage shown = screenshot(name);
        return std::array { shown.pixelColor(0, 0).alpha(), shown.pixelColor(size.width() - 1, size.height() - 1).alpha() };
    };
    using Alphas = std::array<int, 2>;
    EXPECT_EQ(cornersAfter(20, { 400, 300 }, "host-corners-round.png"), (Alphas { 0, 0 }));
    EXPECT_EQ(cornersAfter(0, { 400, 300 }, "host-corners-square.png"), (Alphas { 255, 255 }));
    EXPECT_EQ(cornersAfter(20, { 400, 300 }, "host-corners-round-again.png"), (Alphas { 0, 0 }));
    // Smaller, the view's own corners are cut, where the larger shape held whole pixels.
    EXPECT_EQ(cornersAfter(20, { 300, 200 }, "host-corners-smaller.png"), (Alphas { 0, 0 }));
    EXPECT_EQ(cornersAfter(0, { 300, 200 }, "host-corners-smaller-square.png"), (Alphas { 255, 255 }));
}

TEST_F(HostContainerTest, ClicksAnywhereOnThePreviewReachTheWidgetBeneath)
{
    struct Beneath final : QWidget {
        using QWidget::QWidget;
        std::vector<QPoint> clicks;
        void mousePressEvent(QMouseEvent* event) override { clicks.push_back(event->position().toPoint()); }
    };
    QWidget holder;
    holder.resize(400, 300);
    auto* beneath = new Beneath(&holder);
    beneath->setGeometry(0, 0, 400, 300);
    auto* host = new VideoPreviewHostView(rig.editor, &holder, environment());
    host->setGeometry(0, 0, 400, 300);
    host->apply(configuration({ 400, 300 }, { 320, 160 }));
    holder.show();
    PreviewApplication::settleEvents();
    host->refresh();
    const std::vector<QPoint> points { { 200, 150 }, { 45, 75 }, { 355, 225 }, { 5, 5 }, { 395, 295 } };
    for (const QPoint& point : points)
        QTest::mouseClick(holder.windowHandle(), Qt::LeftButton, {}, point);
    EXPECT_EQ(beneath->clicks, points);
}

TEST_F(HostContainerTest, ANewItemResetsTheObservedTimeAndRunsTheLinkUntilItsFrameComes)
{
    container->update(rig.editor, configuration({ 400, 300 }, { 320, 160 }));
    ASSERT_NE(container->frameScheduler().displayLink(), nullptr);
    container->frameScheduler().displayLink()->setPaused(true);
    rig.install();
    // A seek not landed yet: the item has handed out no picture, however fast its first was decoded.
    rig.player->seek(0, 0, 0, {});
    container->update(rig.editor, configuration({ 400, 300 }, { 320, 160 }));
    EXPECT_TRUE(container->frameSource().hasVideoOutput());
    EXPECT_EQ(container->lastObservedTime(), VideoPreviewHostContainerView::mostNegativeTime);
    EXPECT_FALSE(container->frameScheduler().displayLink()->isPaused());
    EXPECT_TRUE(container->previewNeedsImmediateRefresh());
}

TEST_F(HostContainerTest, WhilePausedAChangedPlayheadPullsItsFrame)
{
    showFirstFrame(configuration({ 400, 300 }, { 320, 160 }));
    EXPECT_EQ(container->lastObservedTime(), 0);
    rig.seek(0.5);
    rig.editor->playback().currentTime().set(0.5);
    container->update(rig.editor, configuration({ 400, 300 }, { 320, 160 }));
    EXPECT_EQ(container->lastObservedTime(), 0.5);
    EXPECT_EQ(frameIndex(*container->frameSource().lastPixelBuffer()), 5);
    runRenders();
    EXPECT_EQ(frameIndex(container->drawable().front()), 5);
}

TEST_F(HostContainerTest, ALivePreviewEditForcesARefreshWhilePlaying)
{
    showFirstFrame(configuration({ 400, 300 }, { 320, 160 }));
    rig.editor->playback().isPlaying().set(true);
    // A frame in flight: the updates below draw nothing, so their refresh flag stays to be seen.
    const int submitted = container->submittedFrames();
    container->update(rig.editor, configuration({ 400, 300 }, { 320, 160 }));
    ASSERT_EQ(container->submittedFrames(), submitted + 1);
    EXPECT_FALSE(container->previewNeedsImmediateRefresh());
    container->update(rig.editor, configuration({ 400, 300 }, { 320, 160 }));
    EXPECT_FALSE(container->previewNeedsImmediateRefresh());
    EXPECT_TRUE(container->renderGate().pendingDraw);
    rig.editor->previewCoordinator().activePreviewInteractions.insert(PreviewRefreshKind::look);
    container->update(rig.editor, configuration({ 400, 300 }, { 320, 160 }));
    EXPECT_TRUE(container->previewNeedsImmediateRefresh());
    rig.editor->previewCoordinator().activePreviewInteractions.clear();
    rig.editor->playback().isPlaying().set(false);
    runRenders();
}

TEST_F(HostContainerTest, WithoutAModelOnlyTheCanvasLayersAreLaidOutAndTheLinkIsNeitherVideoNorActive)
{
    container->update(nullptr, configuration({ 300, 200 }, { 200, 100 }));
    EXPECT_EQ(container->backgroundLayer().frame(), (Rect { 0, 0, 300, 200 }));
    EXPECT_EQ(container->keystrokeHostView().frame(), (Rect { 0, 0, 300, 200 }));
    EXPECT_EQ(container->shadowHostView().frame(), Rect {});
    EXPECT_EQ(container->frameScheduler().displayLink(), nullptr);
    EXPECT_FALSE(container->lastDecorationState());

    // A released model stops the layout the same way.
    container->update(rig.editor, configuration({ 300, 200 }, { 200, 100 }));
    EXPECT_NE(container->frameScheduler().displayLink(), nullptr);
    rig.editor.reset();
    container->updateLayout();
    container->syncDisplayLinkState();
    EXPECT_EQ(container->frameScheduler().displayLink(), nullptr);
}

TEST_F(HostContainerTest, GoingAwayStopsTheLinkAndLetsGoOfTheOutputs)
{
    showFirstFrame(configuration({ 400, 300 }, { 320, 160 }));
    const auto output = container->frameSource().videoOutput(container->frameSource().attachedItem());
    ASSERT_NE(output, nullptr);
    delete container;
    container = nullptr;
    EXPECT_TRUE(links.links().empty());
    EXPECT_EQ(output->queuedFrameCount(), 0u);
    rig.seek(1.0);
    rig.surroundings.executor.runUntilIdle();
}

}

namespace kestrovane::VideoPreviewHostContainerViewTests {

struct ScaledHostContainerTest : DoubleScale, HostContainerTest {
};

TEST_F(ScaledHostContainerTest, AtTwiceThePixelsTheDrawableAndThePictureFollowThePixelRatio)
{
    ASSERT_EQ(container->currentDisplayScale(), 2);
    container->videoSurface().setFrame({ 0, 0, 300.4, 200.5 });
    container->syncDrawableSize();
    EXPECT_EQ(container->drawable().size(), QSize(601, 401));

    rig.editor->look().setCanvasBackgroundMode(CanvasBackgroundMode::solid);
    rig.editor->look().setCanvasBackground(RGBAColor { 1, 0, 0, 1 });
    showFirstFrame(configuration({ 400, 300 }, { 320, 160 }));
    EXPECT_EQ(container->drawable().size(), QSize(640, 320));
    const QImage shown = container->grab().toImage();
    ASSERT_EQ(shown.size(), QSize(800, 600));
    // The card spans 80…720 × 140…460 device pixels, edge to edge.
    EXPECT_EQ(QColor(shown.pixel(81, 141)).green(), 10);
    EXPECT_EQ(QColor(shown.pixel(718, 458)).green(), 10);
    EXPECT_EQ(QColor(shown.pixel(78, 300)), QColor(Qt::red));
    EXPECT_EQ(QColor(shown.pixel(400, 462)), QColor(Qt::red));
}

}
