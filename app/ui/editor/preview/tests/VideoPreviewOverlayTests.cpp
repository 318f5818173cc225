#include "app/editor/look/EditorLook.h"
#include "app/model/recording/CursorRecording.h"
#include "app/render/cursor/CursorRenderer.h"
#include "app/render/keystrokes/KeystrokeDisplayPlanner.h"
#include "app/ui/editor/preview/VideoPreviewImageRenderer.h"
#include "app/ui/editor/preview/VideoPreviewOverlayRenderer.h"
#include "app/ui/editor/preview/tests/PreviewHostTestSupport.h"

#include <cmath>
#include <limits>

namespace kestrovane::VideoPreviewOverlayTests {

using namespace kestrovane::test;

TEST(VideoPreviewOverlayRendererTest, RasterScalesQuantiseToHundredthsAndPickTheirSupersample)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        double scale;
        int quantised;
        int supersample;
    };
    for (const Case& testCase : std::vector<Case> { { 0.3, 50, 2 }, { 0.5, 50, 2 }, { 1.006, 101, 2 }, { 3, 300, 2 }, { 3.2, 320, 3 },
             { 4.5, 450, 3 }, { 4.6, 460, 4 }, { 64, 6400, 4 }, { 65, 6500, 4 }, { 1e300, 100000, 4 }, { nan, 50, 2 }, { infinity, 50, 2 },
             { 0.05, 50, 2 } }) {
        SCOPED_TRACE(testCase.scale);
        EXPECT_EQ(VideoPreviewOverlayRenderer::quantizedCursorRasterScale(testCase.scale), testCase.quantised);
        EXPECT_EQ(CursorRenderer::defaultSupersample(testCase.scale), testCase.supersample);
    }
}

TEST(VideoPreviewOverlayRendererTest, APressShrinksTheCursorToAtMostNinetyTwoPercent)
{
    for (const auto& [depth, factor] : std::vector<std::pair<double, double>> { { -1, 1 }, { 0, 1 }, { 0.5, 0.96 }, { 1, 0.92 }, { 1.5, 0.92 } }) {
        SCOPED_TRACE(depth);
        EXPECT_NEAR(VideoPreviewOverlayRenderer::cursorPressFactor(depth), factor, 1e-12);
    }
}

TEST(VideoPreviewClickLayerPoolTest, ThePoolOnlyGrowsReusesItsRingsAndMovesThemIntoTheContainer)
{
    PreviewLayer first("first");
    PreviewLayer second("second");
    VideoPreviewClickLayerPool pool;
    PreviewShapeLayer& ring = pool.ringLayer(2, first);
    EXPECT_EQ(pool.ringLayers().size(), 3u);
    EXPECT_EQ(first.sublayers().size(), 3u);
    EXPECT_TRUE(ring.isHidden());
    EXPECT_FALSE(ring.fillColor());
    EXPECT_EQ(&pool.ringLayer(2, first), &ring);
    EXPECT_EQ(&pool.ringLayer(0, second), pool.ringLayers()[0].get());
    EXPECT_EQ(pool.ringLayers()[0]->superlayer(), &second);
    EXPECT_EQ(first.sublayers().size(), 2u);
    for (const auto& layer : pool.ringLayers())
        layer->setHidden(false);
    pool.hideLayers(1);
    EXPECT_FALSE(pool.ringLayers()[0]->isHidden());
    EXPECT_TRUE(pool.ringLayers()[1]->isHidden());
    EXPECT_TRUE(pool.ringLayers()[2]->isHidden());
    pool.hideLayers(7);
    EXPECT_EQ(pool.ringLayers().size(), 3u);
}

// The container with a 200 × 100 card, whose overlay bounds the source frame fills.
struct OverlayTest : HostContainerTest {
    OverlayTest()
    {
        container->update(rig.editor, configuration({ 400, 300 }, { 200, 100 }));
    }
    void editProject(const std::function<void(Project&)>& edit)
    {
        Project project = *rig.editor->project;
        edit(project);
        rig.editor->project.set(std::move(project));
        container->update(rig.editor, configuration({ 400, 300 }, { 200, 100 }));
    }
    void drawOverlays(double sourceTime, ZoomTransform zoom = {})
    {
        container->updateCursorLayers(*container->lastDecorationState(), sourceTime, zoom, { 0, 0, 1920, 1080 }, { 0, 0, 200, 100 });
    }
    // A pointer resting at a fraction of the frame (y from the top) for two seconds.
    static CursorRecording restingAt(double x, double y)
    {
        std::vector<CursorSample> samples;
        for (int index = 0; index <= 120; ++index)
            samples.push_back({ .timestamp = index / 60.0, .x = x, .y = y });
        return CursorRecording(60, { 1920, 1080 }, { 1920, 1080 }, std::nullopt, std::move(samples));
    }
    // The same, the button held from the time given.
    static CursorRecording pressedAt(double x, double y, double from)
    {
        std::vector<CursorSample> samples;
        for (int index = 0; index <= 120; ++index)
            samples.push_back({ .timestamp = index / 60.0, .x = x, .y = y, .isPressed = index / 60.0 >= from });
        return CursorRecording(60, { 1920, 1080 }, { 1920, 1080 }, std::nullopt, std::move(samples));
    }
    // The badges on, and ⌘K pressed at half a second.
    void recordCommandK()
    {
        editProject([](Project& project) {
            project.keystrokeOverlayEnabled = true;
            project.keystrokeRecording = KeystrokeRecording {};
            project.keystrokeRecording->events = { KeystrokeEvent { 0.5, 0, 0x100, "K" } };
        });
    }
    std::vector<const PreviewShapeLayer*> shownRings() const
    {
        std::vector<const PreviewShapeLayer*> shown;
        for (const auto& ring : container->overlayRenderer().clickLayerPool.ringLayers())
            if (!ring->isHidden())
                shown.push_back(ring.get());
        return shown;
    }
};

TEST_F(OverlayTest, RingsGrowAndFadeOverTheirLifeAndTheirLayersStayPooled)
{
    editProject([](Project& project) {
        project.clickHighlightEnabled = true;
        project.clickHighlightColor = RGBAColor { 1, 0, 0, 1 };
        project.cursorMotionSmoothingEnabled = false;
    });
    rig.editor->look().setRecordedClickEvents(
        { { 1.35, 0.75, 0.75 } }, { { 1.0, 0.5, 0.5 }, { 1.2, 0.5, 0.5 }, { 1.3, 0.25, 0.25 }, { 1.5, 0.5, 0.5 } });
    // Without a cursor recording the rings take the decoration's radius: 18 at cursor scale 1.
    const double radius = container->lastDecorationState()->clickHighlightRadius;
    ASSERT_EQ(radius, 18);
    drawOverlays(1.4);
    const auto rings = shownRings();
    ASSERT_EQ(rings.size(), 3u) << "the click 0.1 s ahead ends the walk";
    struct Expected {
        double t;
        Point centre;
    };
    const std::vector<Expected> expected { { 1, { 100, 50 } }, { 0.5, { 100, 50 } }, { 0.25, { 50, 75 } } };
    for (std::size_t index = 0; index < rings.size(); ++index) {
        SCOPED_TRACE(index);
        const double r = radius * expected[index].t;
        EXPECT_EQ(rings[index]->path().boundingRect(), QRectF(expected[index].centre.x - r, expected[index].centre.y - r, 2 * r, 2 * r));
        EXPECT_NEAR(rings[index]->strokeColor()->alphaF(), 1 - expected[index].t, 1e-3);
        EXPECT_EQ(rings[index]->strokeColor()->red(), 255);
        EXPECT_EQ(rings[index]->lineWidth(), 2);
    }

    drawOverlays(2.5);
    EXPECT_TRUE(shownRings().empty());
    EXPECT_EQ(container->overlayRenderer().clickLayerPool.ringLayers().size(), 3u);

    // Smoothing on: the clicks of the smoothed track.
    editProject([](Project& project) { project.cursorMotionSmoothingEnabled = true; });
    drawOverlays(1.4);
    ASSERT_EQ(shownRings().size(), 1u);
    EXPECT_EQ(shownRings()[0]->path().boundingRect().center(), QPointF(150, 25));

    editProject([](Project& project) { project.clickHighlightEnabled = false; });
    drawOverlays(1.4);
    EXPECT_TRUE(shownRings().empty());
}

TEST_F(OverlayTest, TheCursorShowsHalfAPointOutsideClampedOntoTheEdgeAndReusesItsBitmap)
{
    struct Case {
        const char* name;
        double x;
        bool shown;
    };
    for (const Case& testCase : std::vector<Case> { { "0.4 point outside", -0.4 / 200, true }, { "0.6 point outside", -0.6 / 200, false },
             { "inside", 0.25, true } }) {
        SCOPED_TRACE(testCase.name);
        editProject([&](Project& project) {
            project.cursorRecording = restingAt(testCase.x, 0.5);
            project.cursorMotionSmoothingEnabled = false;
        });
        drawOverlays(1);
        const PreviewLayer& cursor = container->cursorLayer();
        EXPECT_EQ(!cursor.isHidden(), testCase.shown);
        if (testCase.shown) {
            EXPECT_EQ(cursor.position().x, std::max(0.0, testCase.x * 200));
        }
    }
    const int rasters = container->overlayRenderer().cursorRasters;
    const qint64 bitmap = container->cursorLayer().contents().cacheKey();
    drawOverlays(1.5);
    EXPECT_EQ(container->overlayRenderer().cursorRasters, rasters);
    EXPECT_EQ(container->cursorLayer().contents().cacheKey(), bitmap);
    EXPECT_FALSE(container->cursorLayer().contents().isNull());
    // Off: hidden, its bitmap kept for when it comes back.
    editProject([](Project& project) { project.cursorEnabled = false; });
    drawOverlays(1.5);
    EXPECT_TRUE(container->cursorLayer().isHidden());
    EXPECT_EQ(container->overlayRenderer().cursorRasters, rasters);
}

TEST_F(OverlayTest, OnlyTheDefaultStyleTakesTheRecordedKindOfCursor)
{
    std::vector<CursorSample> samples;
    for (int index = 0; index <= 120; ++index)
        samples.push_back({ .timestamp = index / 60.0, .x = 0.5, .y = 0.5, .kind = CursorKind::text });
    const CursorRecording overText(60, { 1920, 1080 }, { 1920, 1080 }, std::nullopt, std::move(samples));
    for (const auto& [style, kind] : std::vector<std::pair<CursorStyle, CursorKind>> {
             { CursorStyle::defaultArrow, CursorKind::text }, { CursorStyle::circle, CursorKind::pointer } }) {
        SCOPED_TRACE(static_cast<int>(style));
        editProject([&](Project& project) {
            project.cursorRecording = overText;
            project.cursorMotionSmoothingEnabled = false;
            project.cursorStyle = style;
        });
        drawOverlays(1);
        ASSERT_TRUE(container->overlayRenderer().lastCursorVisualState);
        EXPECT_EQ(container->overlayRenderer().lastCursorVisualState->kind, kind);
        EXPECT_EQ(container->overlayRenderer().lastCursorVisualState->style, style);
    }
}

TEST_F(OverlayTest, ACircleInTheCornerStaysWhollyInsideWhileAnArrowPutsItsHotspotThere)
{
    editProject([](Project& project) {
        project.cursorRecording = restingAt(0, 0);
        project.cursorMotionSmoothingEnabled = false;
        project.cursorStyle = CursorStyle::defaultArrow;
    });
    drawOverlays(1);
    ASSERT_FALSE(container->cursorLayer().isHidden());
    // The top-left corner of the frame, y up.
    EXPECT_EQ(container->cursorLayer().position().x, 0);
    EXPECT_EQ(container->cursorLayer().position().y, 100);

    editProject([](Project& project) { project.cursorStyle = CursorStyle::circle; });
    drawOverlays(1);
    ASSERT_FALSE(container->cursorLayer().isHidden());
    const auto& geometry = container->overlayRenderer().lastCursorGeometry;
    const Point at = container->cursorLayer().position();
    EXPECT_GT(geometry.width, 4);
    EXPECT_NEAR(at.x, geometry.anchor.x * geometry.width, 1e-9);
    EXPECT_GE(at.x - geometry.anchor.x * geometry.width, -1e-9);
    EXPECT_LE(at.y + (1 - geometry.anchor.y) * geometry.height, 100 + 1e-9);
    screenshot("overlay-circle-cursor-in-corner.png");
}

TEST_F(OverlayTest, TheBadgeSitsAtTheBottomCentreAndAHostWithoutWidthHidesItKeepingItsState)
{
    recordCommandK();
    drawOverlays(0.6);
    const PreviewLayer& badge = container->keystrokeLayer();
    ASSERT_FALSE(badge.isHidden());
    ASSERT_TRUE(container->overlayRenderer().lastKeystrokeMetrics);
    const auto& metrics = *container->overlayRenderer().lastKeystrokeMetrics;
    // Placed before its pop scale, which grows it about its centre.
    EXPECT_NEAR(badge.position().x, 200, 1e-9);
    EXPECT_NEAR(badge.position().y - badge.bounds().height / 2, std::max(metrics.bottomMargin, metrics.shadowPadding) - metrics.shadowPadding, 1e-9);
    EXPECT_GT(badge.bounds().width, 10);
    EXPECT_EQ(container->overlayRenderer().lastKeystrokeVisualState->tokens, (std::vector<std::string> { "Super", "K" }));
    const int rasters = container->overlayRenderer().keystrokeRasters;
    drawOverlays(0.7);
    EXPECT_EQ(container->overlayRenderer().keystrokeRasters, rasters) << "the same badge fades without a new bitmap";
    screenshot("overlay-keystroke-badge.png");

    container->update(rig.editor, configuration({ 0, 300 }, { 200, 100 }));
    drawOverlays(0.7);
    EXPECT_TRUE(badge.isHidden());
    EXPECT_TRUE(container->overlayRenderer().lastKeystrokeVisualState);
}

TEST_F(OverlayTest, ADeviceFrameFillsTheOverlayWithTheFrameUnlessZoomOrCropTakesOver)
{
    editProject([](Project& project) {
        project.clickHighlightEnabled = true;
        project.cursorMotionSmoothingEnabled = false;
    });
    // A click on the top edge of the source frame, at the end of its ring's life.
    rig.editor->look().setRecordedClickEvents({}, { { 1.0, 0.5, 0 } });
    struct Case {
        const char* name;
        bool framed;
        double zoom;
        std::optional<Rect> crop;
    };
    for (const Case& testCase : std::vector<Case> { { "framed", true, 1, std::nullopt }, { "framed and zoomed", true, 1.5, std::nullopt },
             { "framed and cropped", true, 1, Rect { 0, 0, 0.5, 0.5 } }, { "plain card", false, 1, std::nullopt } }) {
        SCOPED_TRACE(testCase.name);
        auto configured = configuration({ 400, 300 }, { 200, 100 });
        if (testCase.framed) {
            configured.deviceFrameStyle = DeviceFrameStyle::macBook;
            configured.deviceFrameOrientation = DeviceFrameOrientation::landscape;
        }
        configured.sourceCropRect = testCase.crop;
        container->update(rig.editor, configured);
        ASSERT_EQ(container->deviceFrameLayout().has_value(), testCase.framed);
        const Rect bounds = container->overlayClipLayer().bounds();
        // Framed, the overlays lie over the frame's screen opening; the plain card is the content's size.
        const Rect& clip = container->contentClipView().bounds();
        ASSERT_EQ(bounds, testCase.framed ? (Rect { 0, 0, clip.width, clip.height }) : (Rect { 0, 0, 200, 100 }));
        const ZoomTransform zoom { testCase.zoom, 0, 0 };
        drawOverlays(1.4, zoom);
        const auto& rings = container->overlayRenderer().clickLayerPool.ringLayers();
        ASSERT_FALSE(rings.empty());
        ASSERT_FALSE(rings[0]->isHidden());
        const QPointF centre = rings[0]->path().boundingRect().center();
        if (testCase.framed && testCase.zoom <= 1.001 && !testCase.crop) {
            // The 16:9 source fills the opening about its centre; the click lies on its top edge.
            const double fill = std::max(bounds.width / 1920, bounds.height / 1080);
            EXPECT_NEAR(centre.x(), bounds.midX(), 1e-9);
            EXPECT_NEAR(centre.y(), bounds.midY() + 1080 * fill / 2, 1e-9);
        } else {
            const Rect mapping = VideoPreviewImageRenderer::effectiveContentRect({ 0, 0, 1920, 1080 }, zoom, { 200, 100 }, bounds, testCase.crop);
            EXPECT_NEAR(centre.x(), mapping.midX(), 1e-9);
            EXPECT_NEAR(centre.y(), mapping.maxY(), 1e-9);
        }
    }
}

TEST_F(OverlayTest, WithARecordingTheRingsFollowTheCursorsSizeAtLeastItsSmallestVisibleSize)
{
    rig.editor->look().setRecordedClickEvents({}, { { 1.0, 0.5, 0.5 } });
    for (const double cursorScale : { 0.1, 1.0, 3.0 }) {
        SCOPED_TRACE(cursorScale);
        editProject([&](Project& project) {
            project.clickHighlightEnabled = true;
            project.cursorMotionSmoothingEnabled = false;
            project.cursorRecording = restingAt(0.25, 0.5);
            project.cursorScale = cursorScale;
        });
        drawOverlays(1.4);
        const CursorRecording& recording = *rig.editor->project->cursorRecording;
        const double reference = CursorRenderer::visibleBaseHeight(CursorStyle::defaultArrow);
        ASSERT_EQ(reference, 34);
        const double unpressed = std::max(std::max(0.0, CursorRenderer::scaledOverlayScale(recording, cursorScale, 100)) * reference,
                                     CursorRenderer::minimumVisibleHeight(CursorStyle::defaultArrow, 100, cursorScale))
            / reference;
        const auto& ring = *container->overlayRenderer().clickLayerPool.ringLayers()[0];
        ASSERT_FALSE(ring.isHidden());
        EXPECT_NEAR(ring.path().boundingRect().width() / 2, 18 * unpressed, 1e-9);
        EXPECT_NE(18 * unpressed, container->lastDecorationState()->clickHighlightRadius);
        // The drawn cursor is never shorter than its smallest visible height.
        EXPECT_GE(container->overlayRenderer().lastCursorGeometry.height + 1,
            CursorRenderer::minimumVisibleHeight(CursorStyle::defaultArrow, 100, cursorScale));
    }
}

TEST_F(OverlayTest, APressShrinksTheDrawnCursorAndItsRingsShow)
{
    editProject([](Project& project) {
        project.clickHighlightEnabled = true;
        project.clickHighlightColor = RGBAColor { 1, 0.8, 0, 1 };
        project.cursorMotionSmoothingEnabled = false;
        project.cursorRecording = pressedAt(0.5, 0.5, 1.0);
    });
    rig.editor->look().setRecordedClickEvents({}, { { 1.0, 0.5, 0.5 }, { 1.2, 0.5, 0.5 } });
    drawOverlays(0.9);
    ASSERT_FALSE(container->cursorLayer().isHidden());
    const double unpressedHeight = container->overlayRenderer().lastCursorGeometry.height;
    drawOverlays(1.3);
    ASSERT_FALSE(container->cursorLayer().isHidden());
    const double pressedHeight = container->overlayRenderer().lastCursorGeometry.height;
    EXPECT_NEAR(pressedHeight / unpressedHeight, 0.92, 0.04);
    EXPECT_LT(pressedHeight, unpressedHeight);
    EXPECT_EQ(shownRings().size(), 2u);
    // The shadow is drawn into the picture: dark, faint pixels under the pointer's own.
    const QImage& picture = container->cursorLayer().contents();
    int faint = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QColor pixel = picture.pixelColor(x, y);
            faint += pixel.alpha() > 0 && pixel.alpha() < 60 && pixel.value() < 40;
        }
    EXPECT_GT(faint, 0);
    screenshot("overlay-pressed-cursor-and-rings.png");
}

TEST_F(OverlayTest, ABadgeThatCannotBeDrawnIsForgottenAndTriedAgainOnTheNextFrame)
{
    recordCommandK();
    drawOverlays(0.6);
    ASSERT_TRUE(container->overlayRenderer().lastKeystrokeVisualState);
    // A host so large that its badge would pass the largest bitmap.
    container->update(rig.editor, configuration({ 400000, 300000 }, { 200, 100 }));
    const int rasters = container->overlayRenderer().keystrokeRasters;
    drawOverlays(0.7);
    EXPECT_EQ(container->overlayRenderer().keystrokeRasters, rasters + 1);
    EXPECT_TRUE(container->keystrokeLayer().isHidden());
    EXPECT_FALSE(container->overlayRenderer().lastKeystrokeVisualState);
    EXPECT_FALSE(container->overlayRenderer().lastKeystrokeMetrics);

    container->update(rig.editor, configuration({ 400, 300 }, { 200, 100 }));
    drawOverlays(0.8);
    EXPECT_EQ(container->overlayRenderer().keystrokeRasters, rasters + 2);
    EXPECT_FALSE(container->keystrokeLayer().isHidden());
    EXPECT_TRUE(container->overlayRenderer().lastKeystrokeVisualState);
}

TEST_F(OverlayTest, AReleasedModelKeepsWhatTheOverlaysAndTheBackgroundShow)
{
    rig.editor->look().setCanvasBackgroundMode(CanvasBackgroundMode::solid);
    rig.editor->look().setCanvasBackground(RGBAColor { 0, 1, 0, 1 });
    editProject([](Project& project) {
        project.clickHighlightEnabled = true;
        project.cursorMotionSmoothingEnabled = false;
        project.cursorRecording = restingAt(0.25, 0.5);
    });
    rig.editor->look().setRecordedClickEvents({}, { { 1.0, 0.5, 0.5 } });
    drawOverlays(1.2);
    const Point at = container->cursorLayer().position();
    ASSERT_FALSE(container->cursorLayer().isHidden());
    ASSERT_EQ(shownRings().size(), 1u);
    const QRectF ring = shownRings()[0]->path().boundingRect();
    const auto state = *container->lastDecorationState();

    rig.editor.reset();
    container->updateCursorLayers(state, 1.9, {}, { 0, 0, 1920, 1080 }, { 0, 0, 200, 100 });
    container->resize(420, 300);
    PreviewApplication::settleEvents();
    EXPECT_FALSE(container->cursorLayer().isHidden());
    EXPECT_EQ(container->cursorLayer().position(), at);
    ASSERT_EQ(shownRings().size(), 1u);
    EXPECT_EQ(shownRings()[0]->path().boundingRect(), ring);
    EXPECT_EQ(container->backgroundLayer().backgroundColor(), QColor(Qt::green));
}

struct ScaledOverlayTest : DoubleScale, OverlayTest {
};

TEST_F(ScaledOverlayTest, AtTwiceThePixelsTheBitmapsAreDrawnForThePixelRatioAndTheBadgeFadesAndPops)
{
    ASSERT_EQ(container->currentDisplayScale(), 2);
    // Without a window of its own: the primary screen's.
    EXPECT_EQ(VideoPreviewHostContainerView(environment()).currentDisplayScale(), 2);
    for (const PreviewLayer* layer : { &container->cursorLayer(), &container->clickLayer(), &container->keystrokeLayer(),
             &container->overlayClipLayer(), &container->keystrokeHostView(), &container->borderOverlayView() })
        EXPECT_EQ(layer->contentsScale(), 2) << layer->name();

    editProject([](Project& project) {
        project.cursorRecording = restingAt(0.5, 0.5);
        project.cursorMotionSmoothingEnabled = false;
    });
    recordCommandK();
    drawOverlays(0.52);
    ASSERT_FALSE(container->cursorLayer().isHidden());
    ASSERT_TRUE(container->overlayRenderer().lastCursorVisualState);
    EXPECT_EQ(container->overlayRenderer().lastCursorVisualState->displayScale, 2);
    const QImage& cursor = container->cursorLayer().contents();
    EXPECT_DOUBLE_EQ(container->cursorLayer().bounds().width, cursor.width() / 2.0);

    const PreviewLayer& badge = container->keystrokeLayer();
    ASSERT_FALSE(badge.isHidden());
    EXPECT_EQ(container->overlayRenderer().lastKeystrokeVisualState->displayScale, 2);
    EXPECT_DOUBLE_EQ(badge.bounds().width, badge.contents().width() / 2.0);
    // Just after the key: fading in and popping, as the planner says, from the same bitmap.
    const auto planned = KeystrokeDisplayPlanner::state(rig.editor->project->keystrokeRecording->events, 0.52, rig.editor->project->clips);
    ASSERT_TRUE(planned);
    ASSERT_NE(planned->scale, 1);
    EXPECT_EQ(badge.opacity(), planned->opacity);
    EXPECT_EQ(badge.transform(), QTransform::fromScale(planned->scale, planned->scale));
    const int rasters = container->overlayRenderer().keystrokeRasters;
    drawOverlays(1.2);
    EXPECT_EQ(container->overlayRenderer().keystrokeRasters, rasters);
    EXPECT_TRUE(badge.transform().isIdentity());
    screenshot("overlay-at-twice-the-pixels.png");
}

}
