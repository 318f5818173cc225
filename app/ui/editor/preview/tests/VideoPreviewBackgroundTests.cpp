#include "app/editor/EditorPreviewCoordinator.h"
#include "app/editor/playback/EditorPlayback.h"
#include "app/model/look/DeviceFrameTiltGeometry.h"
#include "app/render/backgrounds/MeshGradientRenderer.h"
#include "app/render/layers/VideoExportImages.h"
#include "app/ui/editor/preview/VideoPreviewBackgroundCache.h"
#include "app/ui/editor/preview/tests/PreviewHostTestSupport.h"

#include <chrono>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>

namespace kestrovane::VideoPreviewBackgroundTests {

using namespace kestrovane::test;

PreviewFrameImage solidFrame(QColor color, QSize size = { 64, 36 })
{
    auto pixels = std::make_shared<QImage>(size, QImage::Format_ARGB32_Premultiplied);
    pixels->fill(color);
    return PreviewFrameImage::of(std::move(pixels));
}

// A colour under the background's 30 % black wash.
QColor washed(QColor color)
{
    return QColor(std::lround(color.red() * 0.7), std::lround(color.green() * 0.7), std::lround(color.blue() * 0.7));
}

bool near(QColor one, QColor other)
{
    return std::abs(one.red() - other.red()) <= 2 && std::abs(one.green() - other.green()) <= 2 && std::abs(one.blue() - other.blue()) <= 2
        && one.alpha() == 255;
}

struct BackgroundTest : HostContainerTest {
    void editProject(const std::function<void(Project&)>& edit)
    {
        Project project = *rig.editor->project;
        edit(project);
        rig.editor->project.set(std::move(project));
    }
    void apply() { container->update(rig.editor, configuration({ 400, 300 }, { 200, 100 })); }
    // A mesh no other test renders: the renderer's cache is shared by the whole program.
    static CanvasMeshGradient uniqueMesh(double softness)
    {
        CanvasMeshGradient mesh;
        mesh.baseColor = RGBAColor { 0, 0.5, 0, 1 };
        mesh.nodes = { { 0.1, 0.1, RGBAColor { 1, 0, 0, 1 } }, { 0.9, 0.9, RGBAColor { 0, 0, 1, 1 } } };
        mesh.softness = softness;
        return mesh;
    }
};

TEST_F(BackgroundTest, TheStateDerivesTheClickRadiusAndKeystrokeScaleAndIgnoresTheFramesOffsetAndColourway)
{
    struct Case {
        const char* name;
        double cursorScale;
        double keystrokeScale;
        double clickRadius;
        double badgeScale;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const Case& testCase : std::vector<Case> {
             { "small cursor, large badges", 0.4, 3, 9, 2 },
             { "at the half", 0.5, 0.2, 9, 0.5 },
             { "double cursor, badges that are no number", 2, nan, 36, 1 },
             { "the cursor past four", 10, 1.25, 72, 1.25 },
         }) {
        SCOPED_TRACE(testCase.name);
        editProject([&](Project& project) {
            project.cursorScale = testCase.cursorScale;
            project.keystrokeOverlayScale = testCase.keystrokeScale;
        });
        apply();
        ASSERT_TRUE(container->lastDecorationState());
        EXPECT_EQ(container->lastDecorationState()->clickHighlightRadius, testCase.clickRadius);
        EXPECT_EQ(container->lastDecorationState()->keystrokeOverlayScale, testCase.badgeScale);
    }

    const PreviewDecorationState before = *container->lastDecorationState();
    const auto revisions = [&] {
        return std::vector<std::uint64_t> { container->backgroundLayer().revision(), container->gradientLayer().revision(),
            container->backgroundImageLayer().revision(), container->shadowHostView().revision() };
    };
    const auto layersBefore = revisions();
    auto moved = configuration({ 400, 300 }, { 200, 100 });
    moved.deviceFrameContentOffsetX = 0.3;
    moved.deviceFrameContentOffsetY = -0.2;
    moved.deviceFrameColorway = DeviceFrameColorway::silver;
    container->update(rig.editor, moved);
    EXPECT_EQ(*container->lastDecorationState(), before);
    EXPECT_EQ(revisions(), layersBefore);
}

TEST_F(BackgroundTest, OfTwoRendersInARowOnlyTheSecondIsDelivered)
{
    for (const bool inOrder : { true, false }) {
        SCOPED_TRACE(inOrder ? "finished in order" : "the second finished first");
        std::vector<std::function<void()>> jobs;
        VideoPreviewBackgroundCache cache(rig.surroundings.executor, [&](std::function<void()> job) { jobs.push_back(std::move(job)); });
        std::vector<QColor> delivered;
        const auto deliver = [&](const QImage& picture) { delivered.push_back(picture.pixelColor(50, 40)); };
        cache.scheduleRender(solidFrame(Qt::red), { 400, 300 }, 10, 0.25, deliver);
        cache.scheduleRender(solidFrame(Qt::blue), { 400, 300 }, 10, 0.25, deliver);
        ASSERT_EQ(jobs.size(), 2u);
        if (!inOrder)
            std::swap(jobs[0], jobs[1]);
        for (auto& job : jobs) {
            job();
            rig.surroundings.executor.runUntilIdle();
        }
        ASSERT_EQ(delivered.size(), 1u);
        EXPECT_TRUE(near(delivered[0], washed(Qt::blue))) << delivered[0].name().toStdString();
        EXPECT_EQ(cache.image().size(), QSize(100, 75));
        EXPECT_EQ(cache.generation(), 2);
    }
}

TEST_F(BackgroundTest, ABlurWiderThanThePictureOrNoNumberStillMakesThePicture)
{
    const double infinity = std::numeric_limits<double>::infinity();
    for (const double radius : { 0.0, 12.0, 1e12, infinity, -infinity, std::numeric_limits<double>::quiet_NaN() }) {
        SCOPED_TRACE(radius);
        const auto start = std::chrono::steady_clock::now();
        const QImage picture = VideoPreviewBackgroundCache::render(solidFrame(QColor(0, 200, 100)), { 1600, 1000 }, radius, 1);
        ASSERT_EQ(picture.size(), QSize(1600, 1000));
        // The blur fades in from the picture's ends, which a blur as wide as the picture reaches.
        if (std::isfinite(radius) && radius < 100)
            EXPECT_TRUE(near(picture.pixelColor(800, 500), washed(QColor(0, 200, 100))));
        else
            EXPECT_GT(picture.pixelColor(800, 500).green(), 20);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    }
}

TEST_F(BackgroundTest, TheBlurredVideoHidesWhatTheMosaicHides)
{
    // Red over blue; one block as tall as the frame mixes the two.
    auto pixels = std::make_shared<QImage>(QSize(64, 36), QImage::Format_ARGB32_Premultiplied);
    pixels->fill(Qt::blue);
    QPainter(pixels.get()).fillRect(0, 0, 64, 18, Qt::red);
    const PreviewFrameImage frame = PreviewFrameImage::of(std::move(pixels));
    const VideoPreviewBackgroundCache::Mosaic mosaic { VideoMosaicTrack({ { { 0, 0, 1, 1 }, 0, 10 } }, MosaicStyle::pixelate, 1000), { { 0, 0, 1, 1 } } };
    struct Case {
        const char* name;
        std::optional<VideoPreviewBackgroundCache::Mosaic> mosaic;
        bool mixed;
    };
    for (const Case& testCase : std::vector<Case> { { "without a mosaic", std::nullopt, false }, { "under a mosaic", mosaic, true },
             { "a mosaic with nothing active", VideoPreviewBackgroundCache::Mosaic { mosaic.track, {} }, false } }) {
        SCOPED_TRACE(testCase.name);
        const QImage picture = VideoPreviewBackgroundCache::render({ frame, testCase.mosaic }, { 64, 36 }, 1, 1);
        ASSERT_FALSE(picture.isNull());
        const QColor top = picture.pixelColor(32, 4);
        const QColor bottom = picture.pixelColor(32, 31);
        if (testCase.mixed) {
            EXPECT_TRUE(near(top, bottom)) << top.name().toStdString() << " " << bottom.name().toStdString();
            EXPECT_GT(top.red(), 40);
            EXPECT_GT(top.blue(), 40);
        } else {
            EXPECT_TRUE(near(top, washed(Qt::red))) << top.name().toStdString();
            EXPECT_TRUE(near(bottom, washed(Qt::blue))) << bottom.name().toStdString();
        }
    }
}

TEST_F(BackgroundTest, ACardShadowWiderThanTheCardIsDrawnAtTheCardsSize)
{
    rig.editor->look().setCanvasBackgroundMode(CanvasBackgroundMode::solid);
    rig.editor->look().setCanvasBackground(RGBAColor { 1, 1, 1, 1 });
    auto configured = configuration({ 400, 300 }, { 200, 100 });
    configured.shadowEnabled = true;
    configured.shadowOpacity = 1;
    configured.shadowRadius = 5000;
    container->update(rig.editor, configured);
    const auto start = std::chrono::steady_clock::now();
    const QImage shown = screenshot("background-wide-shadow.png");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    // Faint and wide, but there: the white canvas darkest just outside the card.
    EXPECT_LT(shown.pixelColor(200, 95).red(), shown.pixelColor(2, 2).red());
    EXPECT_GT(shown.pixelColor(2, 2).red(), 200);
}

TEST_F(BackgroundTest, ADeviceFrameCastsTheShadowItselfAndLeavesNoCardShadowBehind)
{
    rig.editor->look().setCanvasBackgroundMode(CanvasBackgroundMode::solid);
    rig.editor->look().setCanvasBackground(RGBAColor { 1, 1, 1, 1 });
    editProject([](Project& project) {
        project.look.contentShadowRadius = 120;
        project.look.contentShadowOffsetY = 10;
    });
    auto card = configuration({ 400, 300 }, { 200, 100 });
    card.shadowEnabled = true;
    card.shadowOpacity = 1;
    card.shadowRadius = 8;
    card.shadowOffsetY = 4;
    card.borderWidth = 4;
    card.borderColor = RGBAColor { 1, 0, 0, 1 };
    container->update(rig.editor, card);
    const Rect cardFrame = container->shadowHostView().frame();
    // Just under the card's lower edge, on screen (y down).
    const QPoint underTheCard(static_cast<int>(cardFrame.midX()), static_cast<int>(300 - cardFrame.minY() + 4));
    ASSERT_EQ(container->shadowHostView().shadow().opacity, 1);
    ASSERT_LT(screenshot("device-frame-before.png").pixelColor(underTheCard).red(), 245);

    auto framed = card;
    framed.deviceFrameStyle = DeviceFrameStyle::macBook;
    framed.deviceFrameOrientation = DeviceFrameOrientation::landscape;
    for (const DeviceFrameTilt tilt : { DeviceFrameTilt::none, DeviceFrameTilt::left }) {
        SCOPED_TRACE(tilt == DeviceFrameTilt::none ? "upright" : "tilted");
        editProject([&](Project& project) { project.look.deviceFrameTilt = tilt; });
        container->update(rig.editor, framed);
        ASSERT_TRUE(container->deviceFrameLayout());
        EXPECT_EQ(container->shadowHostView().shadow().opacity, 0);
        EXPECT_FALSE(container->shadowHostView().shadow().path);
        EXPECT_TRUE(container->borderOverlayView().isHidden());
        EXPECT_TRUE(container->deviceFrameFlatShadowView().isHidden()) << "the project casts no flat shadow";
        const PreviewLayer& tiltShadow = container->deviceFrameTiltShadowView();
        const QImage shown = screenshot(tilt == DeviceFrameTilt::none ? "device-frame-upright.png" : "device-frame-tilted.png");
        if (tilt == DeviceFrameTilt::none) {
            EXPECT_EQ(container->deviceFrameFlatShadowView().opacity(), 1);
            EXPECT_TRUE(tiltShadow.isHidden());
            EXPECT_EQ(tiltShadow.shadow().opacity, 0);
            EXPECT_EQ(shown.pixelColor(underTheCard), QColor(Qt::white));
            continue;
        }
        EXPECT_FALSE(tiltShadow.isHidden());
        EXPECT_EQ(tiltShadow.shadow().opacity, 1);
        // The radius held at 80 and both lengths scaled from a 300-point shorter side.
        const Rect host = container->shadowHostView().bounds();
        const double scale = std::min(host.width, host.height) / 300;
        EXPECT_DOUBLE_EQ(tiltShadow.shadow().radius, 80 * scale);
        EXPECT_EQ(tiltShadow.shadow().offset, (Point { 0, -10 * scale }));
        const auto geometry = DeviceFrameTiltGeometry::make(tilt, host.size(), 1);
        ASSERT_TRUE(geometry && tiltShadow.shadow().path);
        const QPainterPath& outline = *tiltShadow.shadow().path;
        ASSERT_EQ(outline.elementCount(), 5);
        // The frame host's place before the tilt turns it.
        const Rect& own = container->shadowHostView().bounds();
        const QRectF placed = container->shadowHostView().ownPlacement().mapRect(QRectF(own.x, own.y, own.width, own.height));
        const Rect frame { placed.x(), placed.y(), placed.width(), placed.height() };
        const Point centre { 200, 150 };
        const std::vector<Point> corners { { frame.minX(), frame.minY() }, { frame.maxX(), frame.minY() }, { frame.maxX(), frame.maxY() },
            { frame.minX(), frame.maxY() } };
        for (int index = 0; index < 4; ++index) {
            const Point expected = geometry->projectedCIPoint(corners[static_cast<std::size_t>(index)], centre);
            EXPECT_NEAR(outline.elementAt(index).x, expected.x, 1e-9);
            EXPECT_NEAR(outline.elementAt(index).y, expected.y, 1e-9);
        }
    }

    // Back to the plain card: its own shadow again, none of the frame's.
    container->update(rig.editor, card);
    EXPECT_FALSE(container->deviceFrameLayout());
    EXPECT_EQ(container->shadowHostView().shadow().opacity, 1);
    EXPECT_TRUE(container->shadowHostView().shadow().path);
    EXPECT_TRUE(container->deviceFrameTiltShadowView().isHidden());
    EXPECT_FALSE(container->borderOverlayView().isHidden());
}

// Where the picture's reds and its blues gather: the way from the one to the other is the way its
// gradient runs.
QPointF redToBlue(const QImage& picture)
{
    QPointF red, blue;
    double redWeight = 0, blueWeight = 0;
    for (int y = 0; y < picture.height(); y += 4)
        for (int x = 0; x < picture.width(); x += 4) {
            const QColor colour = picture.pixelColor(x, y);
            red += QPointF(x, y) * colour.redF();
            redWeight += colour.redF();
            blue += QPointF(x, y) * colour.blueF();
            blueWeight += colour.blueF();
        }
    return blue / blueWeight - red / redWeight;
}

TEST_F(BackgroundTest, TheGradientOnScreenRunsTheWayTheExportedFrameDoes)
{
    rig.editor->look().setCanvasBackgroundMode(CanvasBackgroundMode::gradient);
    rig.editor->look().setCanvasGradientColors({ RGBAColor { 1, 0, 0, 1 }, RGBAColor { 0, 0, 1, 1 } });
    for (const double angle : { 0.0, 45.0, 90.0, 135.0, 200.0, 300.0 }) {
        SCOPED_TRACE(angle);
        rig.editor->look().setCanvasGradientAngle(angle);
        auto canvasOnly = configuration({ 400, 300 }, { 0, 0 });
        container->update(rig.editor, canvasOnly);
        ASSERT_FALSE(container->gradientLayer().isHidden());
        const auto [start, end] = gradientLayerPoints(angle, { 400, 300 });
        EXPECT_EQ(container->gradientLayer().startPoint(), start);
        EXPECT_EQ(container->gradientLayer().endPoint(), end);
        const QImage shown = screenshot(("background-gradient-" + std::to_string(static_cast<int>(angle)) + ".png").c_str());
        const ExtentImage exported = VideoExportImages::makeBackgroundCI(*rig.editor->project, { 0, 0, 400, 300 });
        ASSERT_EQ(exported.pixels().size(), shown.size());
        const QPointF onScreen = redToBlue(shown);
        const QPointF inExport = redToBlue(exported.pixels());
        const double cosine = QPointF::dotProduct(onScreen, inExport) / std::hypot(onScreen.x(), onScreen.y()) / std::hypot(inExport.x(), inExport.y());
        // Within 20 degrees: the two spread the gradient over a wide canvas a little differently.
        EXPECT_GT(cosine, std::cos(20 * std::numbers::pi / 180)) << onScreen.x() << "," << onScreen.y() << " against " << inExport.x() << ","
                                                                  << inExport.y();
    }
}

TEST_F(BackgroundTest, ThePresetAndTheBlurredVideoStayHiddenWhileTheMediaLoadsAndColoursShow)
{
    struct Case {
        const char* name;
        CanvasBackgroundMode mode;
        bool hiddenWhileLoading;
    };
    for (const Case& testCase : std::vector<Case> { { "preset", CanvasBackgroundMode::preset, true }, { "blurred video", CanvasBackgroundMode::image, true },
             { "gradient", CanvasBackgroundMode::gradient, false }, { "solid", CanvasBackgroundMode::solid, false } }) {
        SCOPED_TRACE(testCase.name);
        rig.editor->hasCompletedInitialPreviewBootstrap.set(false);
        ASSERT_TRUE(rig.editor->isPreviewMediaLoading());
        rig.editor->look().setCanvasBackgroundMode(testCase.mode);
        apply();
        const bool pictureMode = testCase.mode == CanvasBackgroundMode::preset || testCase.mode == CanvasBackgroundMode::image;
        if (testCase.hiddenWhileLoading) {
            EXPECT_TRUE(container->backgroundImageLayer().isHidden());
            EXPECT_TRUE(container->backgroundDimLayer().isHidden());
        } else {
            EXPECT_NE(!container->gradientLayer().isHidden(), container->backgroundLayer().backgroundColor().has_value());
        }
        rig.editor->hasCompletedInitialPreviewBootstrap.set(true);
        apply();
        if (pictureMode) {
            EXPECT_FALSE(container->backgroundImageLayer().isHidden());
        }
        EXPECT_EQ(!container->backgroundDimLayer().isHidden(), testCase.mode == CanvasBackgroundMode::image);
    }

    // The preset's picture is the model's own, shown as it is; another application changes no layer.
    rig.editor->look().setCanvasBackgroundMode(CanvasBackgroundMode::preset);
    apply();
    const auto picture = rig.editor->look().presetBackgroundNSImage();
    ASSERT_TRUE(picture && !picture->isNull());
    EXPECT_EQ(container->backgroundImageLayer().contents().cacheKey(), picture->cacheKey());
    const auto revision = container->backgroundImageLayer().revision();
    container->update(rig.editor, configuration({ 400, 300 }, { 200, 100 }));
    EXPECT_EQ(container->backgroundImageLayer().revision(), revision);
    screenshot("background-preset.png");
    // A picture that cannot be read shows nothing in its place, and no colour either.
    rig.editor->look().setCanvasCustomBackgroundURL(Url::fileUrl((rig.folder / "gone.png").string()));
    apply();
    EXPECT_TRUE(container->backgroundImageLayer().contents().isNull());
    EXPECT_FALSE(container->backgroundLayer().backgroundColor());
    EXPECT_TRUE(container->gradientLayer().isHidden());
    rig.editor->look().setCanvasBackgroundMode(CanvasBackgroundMode::solid);
    rig.editor->look().setCanvasBackground(RGBAColor { 0.2, 0.6, 0.3, 1 });
    apply();
    EXPECT_TRUE(container->backgroundImageLayer().isHidden());
    screenshot("background-solid.png");
}

TEST_F(BackgroundTest, TheCardShadowFollowsTheBorderTheCornersAndTheCanvasScale)
{
    struct Case {
        const char* name;
        bool enabled;
        double cornerRadius;
        double expectedOpacity;
    };
    setCanvasScale(0.5);
    for (const Case& testCase : std::vector<Case> { { "rounded", true, 24, 0.6 }, { "corners larger than the card", true, 1000, 0.6 },
             { "switched off", false, 24, 0 } }) {
        SCOPED_TRACE(testCase.name);
        auto card = configuration({ 1000, 600 }, { 800, 400 });
        card.shadowEnabled = testCase.enabled;
        card.shadowOpacity = 0.6;
        card.shadowRadius = 10;
        card.shadowOffsetY = 6;
        card.contentCornerRadius = testCase.cornerRadius;
        card.borderWidth = 4;
        card.borderColor = RGBAColor { 1, 1, 1, 1 };
        container->update(rig.editor, card);
        const PreviewLayer::Shadow& shadow = container->shadowHostView().shadow();
        EXPECT_FLOAT_EQ(static_cast<float>(shadow.opacity), static_cast<float>(testCase.expectedOpacity));
        EXPECT_EQ(shadow.radius, 5);
        EXPECT_EQ(shadow.offset, (Point { 0, -3 }));
        // The 400 × 200 card grown by the 2 points its border reaches out.
        const QRectF grown(-2, -2, 404, 204);
        const double corner = std::min(102.0, testCase.cornerRadius * 0.5 + container->lastDecorationState()->borderRecipe->shadowCornerRadiusOffset);
        QPainterPath expected;
        expected.addRoundedRect(grown, corner, corner);
        ASSERT_TRUE(shadow.path);
        EXPECT_EQ(*shadow.path, expected);
        EXPECT_FALSE(container->borderOverlayView().isHidden());
    }
}

TEST_F(BackgroundTest, ABlurredPictureThatComesAfterTheModeLeftIsNotShown)
{
    rig.editor->hasCompletedInitialPreviewBootstrap.set(true);
    showFirstFrame(configuration({ 400, 300 }, { 200, 100 }));
    rig.editor->look().setCanvasBackgroundMode(CanvasBackgroundMode::image);
    apply();
    runRenders();
    turnTheClock(0.2);
    const int generation = container->backgroundCache().generation();
    ASSERT_GT(generation, 0);
    rig.editor->look().setCanvasBackgroundMode(CanvasBackgroundMode::solid);
    apply();
    runRenders();
    EXPECT_FALSE(container->backgroundCache().image().isNull()) << "the cache keeps it for a return to the mode";
    EXPECT_TRUE(container->backgroundImageLayer().contents().isNull());
    EXPECT_TRUE(container->backgroundImageLayer().isHidden());
}

TEST_F(BackgroundTest, WhileEditingTheBlurredVideoIsRefreshedAtAQuarterTenTimesASecondAtMostAndNeverWhileScrubbing)
{
    rig.editor->hasCompletedInitialPreviewBootstrap.set(true);
    showFirstFrame(configuration({ 400, 300 }, { 200, 100 }));
    rig.editor->look().setCanvasBackgroundMode(CanvasBackgroundMode::image);
    apply();
    turnTheClock(0.2);
    runRenders();
    const int rested = container->backgroundCache().generation();
    ASSERT_EQ(container->backgroundCache().image().size(), QSize(400, 300));
    const auto drawOnce = [&] {
        container->drawIfNeeded(true);
        runRenders();
    };

    rig.editor->previewCoordinator().activePreviewInteractions.insert(PreviewRefreshKind::look);
    drawOnce();
    EXPECT_EQ(container->backgroundCache().generation(), rested + 1);
    EXPECT_EQ(container->backgroundCache().image().size(), QSize(100, 75));
    turnTheClock(0.05);
    drawOnce();
    EXPECT_EQ(container->backgroundCache().generation(), rested + 1) << "0.05 s after the last";
    turnTheClock(0.06);
    drawOnce();
    EXPECT_EQ(container->backgroundCache().generation(), rested + 2);
    rig.editor->previewCoordinator().activePreviewInteractions.clear();

    rig.editor->playback().isPreviewScrubbing().set(true);
    for (int frame = 0; frame < 3; ++frame) {
        turnTheClock(0.2);
        drawOnce();
    }
    EXPECT_EQ(container->backgroundCache().generation(), rested + 2);
    rig.editor->playback().isPreviewScrubbing().set(false);

    // At rest: once, at full size, 0.12 s after the last frame.
    drawOnce();
    EXPECT_EQ(container->backgroundCache().generation(), rested + 2);
    turnTheClock(0.13);
    runRenders();
    EXPECT_EQ(container->backgroundCache().generation(), rested + 3);
    EXPECT_EQ(container->backgroundCache().image().size(), QSize(400, 300));
}

TEST_F(BackgroundTest, TheBlurredVideoIsRenderedAtRestAndLeavesWithItsModeButComesBackAtOnce)
{
    rig.editor->hasCompletedInitialPreviewBootstrap.set(true);
    showFirstFrame(configuration({ 400, 300 }, { 200, 100 }));
    const int first = container->backgroundCache().generation();
    rig.editor->look().setCanvasBackgroundMode(CanvasBackgroundMode::image);
    apply();
    // No picture yet: the dim layer over nothing until the render at rest arrives.
    EXPECT_FALSE(container->backgroundDimLayer().isHidden());
    EXPECT_TRUE(container->backgroundImageLayer().contents().isNull());
    EXPECT_EQ(container->backgroundCache().generation(), first);

    // Leaving the mode before the rest's render cancels it and leaves only the colour.
    rig.editor->look().setCanvasBackgroundMode(CanvasBackgroundMode::solid);
    rig.editor->look().setCanvasBackground(RGBAColor { 0, 0, 1, 1 });
    apply();
    turnTheClock(0.5);
    EXPECT_EQ(container->backgroundCache().generation(), first);
    EXPECT_TRUE(container->backgroundImageLayer().isHidden());
    EXPECT_TRUE(container->backgroundDimLayer().isHidden());
    EXPECT_TRUE(container->gradientLayer().isHidden());
    EXPECT_EQ(container->backgroundLayer().backgroundColor(), QColor(Qt::blue));

    rig.editor->look().setCanvasBackgroundMode(CanvasBackgroundMode::image);
    apply();
    runRenders();
    turnTheClock(0.1);
    EXPECT_EQ(container->backgroundCache().generation(), first) << "not before 0.12 s of rest";
    turnTheClock(0.05);
    ASSERT_EQ(container->backgroundCache().generation(), first + 1);
    PreviewApplication::settleEvents();
    const auto paints = container->compositor().paints();
    runRenders();
    PreviewApplication::settleEvents();
    EXPECT_GT(container->compositor().paints(), paints) << "at rest, the picture is shown when it comes";
    const QImage& picture = container->backgroundImageLayer().contents();
    ASSERT_EQ(picture.size(), QSize(400, 300)) << "at full size, at rest";
    EXPECT_FALSE(container->backgroundImageLayer().isHidden());
    EXPECT_FALSE(container->backgroundLayer().backgroundColor());
    screenshot("background-blurred-video.png");

    rig.editor->look().setCanvasBackgroundMode(CanvasBackgroundMode::solid);
    apply();
    rig.editor->look().setCanvasBackgroundMode(CanvasBackgroundMode::image);
    apply();
    EXPECT_EQ(container->backgroundImageLayer().contents().cacheKey(), container->backgroundCache().image().cacheKey());
    EXPECT_FALSE(container->backgroundDimLayer().isHidden());
}

TEST_F(BackgroundTest, AMeshShowsItsBaseColourUntilItsOneRenderArrivesAndAtOnceWhenCached)
{
    const CanvasMeshGradient mesh = uniqueMesh(0.31);
    ASSERT_FALSE(MeshGradientRenderer::cachedCanvasImage(mesh));
    rig.editor->look().setCanvasBackgroundMode(CanvasBackgroundMode::meshGradient);
    editProject([&](Project& project) { project.look.canvasMeshGradient = mesh; });
    apply();
    EXPECT_EQ(container->backgroundLayer().backgroundColor(), QColor::fromRgbF(0, 0.5, 0, 1));
    EXPECT_TRUE(container->backgroundImageLayer().isHidden());
    EXPECT_EQ(container->pendingMeshRenderSpec(), mesh);
    // Another application while it renders asks for no second render.
    container->update(rig.editor, configuration({ 420, 300 }, { 200, 100 }));
    EXPECT_EQ(container->pendingMeshRenderSpec(), mesh);

    ASSERT_TRUE(rig.waitFor([&] { return !container->backgroundImageLayer().isHidden(); }));
    EXPECT_FALSE(container->pendingMeshRenderSpec());
    EXPECT_EQ(container->backgroundImageLayer().contents().size(), QSize(MeshGradientRenderer::canvasWidth, MeshGradientRenderer::canvasHeight));
    EXPECT_FALSE(container->backgroundLayer().backgroundColor());

    // Cached now: shown at once, without a render.
    rig.editor->look().setCanvasBackgroundMode(CanvasBackgroundMode::solid);
    apply();
    rig.editor->look().setCanvasBackgroundMode(CanvasBackgroundMode::meshGradient);
    apply();
    EXPECT_FALSE(container->backgroundImageLayer().isHidden());
    EXPECT_FALSE(container->pendingMeshRenderSpec());
    screenshot("background-mesh.png");

    // A project without a mesh shows the gradient.
    editProject([](Project& project) { project.look.canvasMeshGradient.reset(); });
    apply();
    EXPECT_TRUE(container->backgroundImageLayer().isHidden());
    EXPECT_FALSE(container->gradientLayer().isHidden());
}

}
