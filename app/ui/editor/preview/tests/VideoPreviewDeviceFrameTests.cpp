#include "app/model/look/DeviceFrameTiltGeometry.h"
#include "app/ui/editor/preview/tests/PreviewHostTestSupport.h"
#include "app/ui/kit/Utilities/CursorStack.h"
#include "platform/json/EnumRawValues.h"
#include "platform/undo/UndoManager.h"

#include <QApplication>
#include <QMouseEvent>

#include <bit>
#include <cmath>
#include <limits>

namespace kestrovane::VideoPreviewDeviceFrameTests {

using namespace kestrovane::test;

// A wide source filling a laptop's 16:10 opening overhangs it sideways only.
constexpr Size wideSource { 1920, 1080 };

struct DeviceFrameTest : HostContainerTest {
    // What lies beneath the preview: it takes the clicks the preview lets through.
    QWidget* below = nullptr;

    DeviceFrameTest()
    {
        below = new QWidget(&window);
        below->setObjectName("below");
        below->setGeometry(0, 0, 400, 300);
        below->lower();
        below->show();
    }

    void editProject(const std::function<void(Project&)>& edit)
    {
        Project project = *rig.editor->project;
        edit(project);
        rig.editor->project.set(std::move(project));
    }
    // A configuration of the frame over the project's offsets, as the canvas hands it on.
    VideoPreviewHostConfiguration framed(DeviceFrameStyle style, DeviceFrameContentFit fit = DeviceFrameContentFit::fill, Size source = wideSource)
    {
        auto configured = configuration({ 400, 300 }, source);
        configured.deviceFrameStyle = style;
        configured.deviceFrameOrientation = DeviceFrameOrientation::landscape;
        configured.deviceFrameContentFit = fit;
        const ProjectLook& look = rig.editor->project->look;
        configured.deviceFrameContentOffsetX = look.deviceFrameContentOffsetX;
        configured.deviceFrameContentOffsetY = look.deviceFrameContentOffsetY;
        configured.deviceFrameTilt = look.deviceFrameTilt;
        configured.deviceFrameColorway = look.deviceFrameColorway;
        configured.shadowEnabled = true;
        configured.shadowOpacity = 0.8;
        return configured;
    }
    void show(const VideoPreviewHostConfiguration& configured) { container->update(rig.editor, configured); }
    void castShadow(double radius, double offset = 10)
    {
        editProject([&](Project& project) {
            project.look.contentShadowEnabled = true;
            project.look.contentShadowOpacity = 0.8;
            project.look.contentShadowRadius = radius;
            project.look.contentShadowOffsetY = offset;
        });
    }
    // Waits out the debounce and runs the shadow renders that were started.
    int renderShadows()
    {
        turnTheClock(DeviceFramePreviewShadowCache::debounceSeconds);
        const int started = static_cast<int>(renders.size());
        runRenders();
        return started;
    }
    Rect contentRect() { return container->videoSurface().frame(); }
    Size clipSize() { return container->contentClipView().bounds().size(); }

    // The opening's centre in the window's coordinates (y down).
    QPoint openingCentre()
    {
        const Rect& opening = container->deviceFrameOffsetDrag().screenOpeningInView;
        return { static_cast<int>(std::lround(opening.midX())), static_cast<int>(std::lround(300 - opening.midY())) };
    }
    QWidget* input() { return window.findChild<QWidget*>("editorPreview_deviceFrameOffsetDrag"); }
    // A mouse event delivered to the widget under the window point, as the window would.
    void mouse(QEvent::Type type, QPoint at, Qt::MouseButtons buttons)
    {
        QWidget* target = window.childAt(at);
        ASSERT_TRUE(target);
        const QPointF local = target->mapFrom(&window, QPointF(at));
        QMouseEvent event(type, local, target->mapToGlobal(local), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    }
    void press(QPoint at) { mouse(QEvent::MouseButtonPress, at, Qt::LeftButton); }
    void moveTo(QPoint at) { mouse(QEvent::MouseMove, at, Qt::LeftButton); }
    void release(QPoint at) { mouse(QEvent::MouseButtonRelease, at, Qt::NoButton); }
    Point offset() { return { rig.editor->project->look.deviceFrameContentOffsetX, rig.editor->project->look.deviceFrameContentOffsetY }; }
};

TEST_F(DeviceFrameTest, AFittedPictureSitsOnTheLetterboxColourOfItsStyleAndCannotBeDragged)
{
    struct Case {
        const char* name;
        DeviceFrameStyle style;
        QColor letterbox;
    };
    for (const Case& testCase : std::vector<Case> { { "laptop", DeviceFrameStyle::macBook, QColor::fromRgbF(0, 0, 0, 1) },
             { "light browser", DeviceFrameStyle::browserLight, QColor::fromRgbF(1, 1, 1, 1) },
             { "dark desktop", DeviceFrameStyle::desktopDark, QColor::fromRgbF(0.12f, 0.12f, 0.13f, 1) } }) {
        SCOPED_TRACE(testCase.name);
        show(framed(testCase.style, DeviceFrameContentFit::fit, { 1000, 1000 }));
        ASSERT_TRUE(container->deviceFrameLayout());
        ASSERT_TRUE(container->contentClipView().backgroundColor());
        EXPECT_EQ(container->contentClipView().backgroundColor()->rgba(), testCase.letterbox.rgba());
        const Size clip = clipSize();
        EXPECT_EQ(contentRect(), DeviceFrameLayout::contentFitRect({ 1000, 1000 }, { 0, 0, clip.width, clip.height }));
        EXPECT_EQ(container->deviceFrameOffsetDrag().slack, (Size {}));
        EXPECT_FALSE(container->deviceFrameOffsetDragAvailable());
        EXPECT_TRUE(!input() || input()->isHidden());
        EXPECT_FALSE(container->deviceChromeHostView().isHidden());
        EXPECT_FALSE(container->deviceChromeLayer().contents().isNull());
        EXPECT_EQ(container->shadowHostView().sublayers().back().get(), &container->deviceChromeHostView()) << "the chrome is drawn on top";
    }
    showFirstFrame(framed(DeviceFrameStyle::iPhone, DeviceFrameContentFit::fit));
    screenshot("device-frame-fitted.png");
}

TEST_F(DeviceFrameTest, AFilledPictureMovesByItsOverhangAndOnlyExactlyCentredOffsetsTakeTheOpening)
{
    struct Case {
        const char* name;
        double x;
        double y;
        // Where the picture's left edge lies, in overhangs left of the centred place.
        double placedX;
    };
    for (const Case& testCase : std::vector<Case> { { "centred", 0, 0, 0 }, { "right edge", 1, 0, 1 }, { "left edge", -1, 0, -1 },
             { "held at the right edge", 3, -2, 1 }, { "a hair off centre", 1e-12, 0, 1e-12 } }) {
        SCOPED_TRACE(testCase.name);
        editProject([&](Project& project) {
            project.look.deviceFrameContentOffsetX = testCase.x;
            project.look.deviceFrameContentOffsetY = testCase.y;
        });
        show(framed(DeviceFrameStyle::macBook));
        const Size clip = clipSize();
        const double scale = std::max(clip.width / wideSource.width, clip.height / wideSource.height);
        const Size picture { wideSource.width * scale, wideSource.height * scale };
        const double overhang = (picture.width - clip.width) / 2;
        ASSERT_GT(overhang, 1);
        EXPECT_DOUBLE_EQ(container->deviceFrameOffsetDrag().slack.width, overhang);
        EXPECT_DOUBLE_EQ(container->deviceFrameOffsetDrag().slack.height, 0);
        EXPECT_EQ(container->deviceFrameOffsetDrag().currentOffset, (Point { testCase.x, testCase.y })) << "kept as given";
        EXPECT_FALSE(container->contentClipView().backgroundColor());
        if (testCase.x == 0 && testCase.y == 0) {
            EXPECT_EQ(contentRect(), (Rect { 0, 0, clip.width, clip.height }));
            continue;
        }
        const Rect content = contentRect();
        EXPECT_NEAR(content.x, clip.width / 2 - picture.width / 2 - overhang * testCase.placedX, 1e-9);
        EXPECT_NEAR(content.y, clip.height - picture.height, 1e-9);
        EXPECT_NEAR(content.width, picture.width, 1e-9);
        EXPECT_EQ(container->overlayHostView().frame(), content) << "the overlays lie over the picture";
    }
    showFirstFrame(framed(DeviceFrameStyle::macBook));
    screenshot("device-frame-filled.png");
}

TEST_F(DeviceFrameTest, ABottomOnlyMaskRoundsTheTwoLowerCornersWithinHalfTheShorterSide)
{
    struct Case {
        const char* name;
        Size size;
        double radius;
        Point cut;
        Point kept;
    };
    for (const Case& testCase : std::vector<Case> {
             { "bottom-left rounded, top-left square", { 200, 100 }, 20, { 1, 1 }, { 1, 99 } },
             { "bottom-right rounded, top-right square", { 200, 100 }, 20, { 199, 1 }, { 199, 99 } },
             { "narrow: half the width rounds", { 20, 100 }, 50, { 1, 3 }, { 10, 1 } },
             { "no radius is the rectangle", { 200, 100 }, 0, { -1, -1 }, { 0.1, 0.1 } } }) {
        SCOPED_TRACE(testCase.name);
        const QPainterPath mask = VideoPreviewHostContainerView::bottomOnlyScreenMask(testCase.size, testCase.radius);
        EXPECT_FALSE(mask.contains(QPointF(testCase.cut.x, testCase.cut.y)));
        EXPECT_TRUE(mask.contains(QPointF(testCase.kept.x, testCase.kept.y)));
        EXPECT_EQ(mask.boundingRect(), QRectF(0, 0, testCase.size.width, testCase.size.height));
    }

    // A browser window's opening has square corners under its title bar and rounded ones below.
    show(framed(DeviceFrameStyle::browserDark, DeviceFrameContentFit::fill, { 1600, 1000 }));
    ASSERT_TRUE(container->deviceFrameLayout());
    ASSERT_TRUE(container->contentClipView().mask());
    const Size clip = clipSize();
    EXPECT_EQ(*container->contentClipView().mask(),
        VideoPreviewHostContainerView::bottomOnlyScreenMask(clip, container->deviceFrameLayout()->screenCornerRadius));
    EXPECT_EQ(container->contentClipView().cornerRadius(), 0);
    EXPECT_EQ(container->contentClipMaskLayer().fillColor(), QColor::fromRgbF(1, 1, 1, 1));
    screenshot("device-frame-bottom-only.png");

    // Switched to a laptop: all corners by the radius, no mask.
    show(framed(DeviceFrameStyle::macBook));
    EXPECT_FALSE(container->contentClipView().mask());
    EXPECT_EQ(container->contentClipView().cornerRadius(), container->deviceFrameLayout()->screenCornerRadius);
}

TEST_F(DeviceFrameTest, ATiltTurnsTheFrameAboutTheCanvasCentreAndLeavesNothingToDrag)
{
    show(framed(DeviceFrameStyle::macBook));
    ASSERT_TRUE(container->deviceFrameOffsetDragAvailable());
    EXPECT_TRUE(container->deviceFrameTiltHostView().sublayerTransform().isIdentity());

    editProject([](Project& project) { project.look.deviceFrameTilt = DeviceFrameTilt::left; });
    show(framed(DeviceFrameStyle::macBook));
    const QTransform& turn = container->deviceFrameTiltHostView().sublayerTransform();
    EXPECT_EQ(turn.type(), QTransform::TxProject);
    EXPECT_EQ(container->deviceFrameOffsetDrag().slack, (Size {}));
    EXPECT_FALSE(container->deviceFrameOffsetDragAvailable());
    EXPECT_TRUE(input()->isHidden());
    // A frame corner lands where the tilt geometry projects it (the shadow's projection), about the
    // canvas centre.
    const Rect host = container->shadowHostView().bounds();
    const auto geometry = DeviceFrameTiltGeometry::make(DeviceFrameTilt::left, host.size(), 1);
    ASSERT_TRUE(geometry);
    const QRectF own = container->shadowHostView().ownPlacement().mapRect(QRectF(0, 0, host.width, host.height));
    const Point expected = geometry->projectedCIPoint({ own.left(), own.top() }, { 200, 150 });
    const QPointF landed = container->shadowHostView().placement().map(QPointF(0, 0));
    EXPECT_NEAR(landed.x(), expected.x, 1e-6);
    EXPECT_NEAR(landed.y(), expected.y, 1e-6);
}

TEST_F(DeviceFrameTest, ADragMovesTheOffsetAlongTheAxisWithSlackAfterTwoPointsAndEndsAsOneStep)
{
    show(framed(DeviceFrameStyle::macBook));
    ASSERT_TRUE(container->deviceFrameOffsetDragAvailable());
    ASSERT_TRUE(input());
    EXPECT_FALSE(input()->isHidden());
    EXPECT_EQ(input()->cursor().shape(), Qt::OpenHandCursor);
    const QPoint start = openingCentre();
    EXPECT_EQ(window.childAt(start), input());
    const double slack = container->deviceFrameOffsetDrag().slack.width;
    ASSERT_FALSE(rig.editor->undoManager().canUndo());

    press(start);
    moveTo(start + QPoint(2, -2));
    EXPECT_EQ(offset(), (Point {}));
    EXPECT_FALSE(container->deviceFrameOffsetDrag().active->hasMoved) << "within two points is still a click";
    EXPECT_EQ(CursorStack::shared().topShape(), std::nullopt);

    moveTo(start + QPoint(10, -7));
    show(framed(DeviceFrameStyle::macBook));
    EXPECT_EQ(CursorStack::shared().topShape(), Qt::ClosedHandCursor);
    EXPECT_DOUBLE_EQ(offset().x, -10 / slack) << "the picture follows the pointer";
    EXPECT_EQ(offset().y, 0) << "no slack upward";
    moveTo(start + QPoint(20, 0));
    show(framed(DeviceFrameStyle::macBook));
    EXPECT_DOUBLE_EQ(offset().x, -20 / slack) << "from where the drag started";
    release(start + QPoint(20, 0));
    EXPECT_EQ(CursorStack::shared().topShape(), std::nullopt);
    EXPECT_FALSE(container->deviceFrameOffsetDrag().active);

    // A press without movement changes nothing.
    press(start);
    moveTo(start + QPoint(1, 1));
    release(start + QPoint(1, 1));
    EXPECT_DOUBLE_EQ(offset().x, -20 / slack);

    // The whole drag is one step.
    rig.editor->performUndo();
    EXPECT_EQ(offset(), (Point {}));
    EXPECT_FALSE(rig.editor->canUndo());
}

TEST_F(DeviceFrameTest, ADoubleClickInsideTheOpeningCentresThePictureAndOneOutsideDoesNot)
{
    editProject([](Project& project) { project.look.deviceFrameContentOffsetX = 0.5; });
    show(framed(DeviceFrameStyle::macBook));
    const Rect& opening = container->deviceFrameOffsetDrag().screenOpeningInView;
    const QPoint outside(static_cast<int>(opening.minX()) - 5, openingCentre().y());
    EXPECT_NE(window.childAt(outside), input());
    mouse(QEvent::MouseButtonDblClick, outside, Qt::LeftButton);
    EXPECT_EQ(offset().x, 0.5);

    mouse(QEvent::MouseButtonDblClick, openingCentre(), Qt::LeftButton);
    EXPECT_EQ(offset(), (Point {}));
    EXPECT_FALSE(container->deviceFrameOffsetDrag().active);
}

TEST_F(DeviceFrameTest, WithoutAModelTheDragTracksButEditsNothing)
{
    show(framed(DeviceFrameStyle::macBook));
    const QPoint start = openingCentre();
    const double before = offset().x;
    auto editor = rig.editor;
    container->update(nullptr, framed(DeviceFrameStyle::macBook));
    press(start);
    moveTo(start + QPoint(30, 0));
    EXPECT_TRUE(container->deviceFrameOffsetDrag().active && container->deviceFrameOffsetDrag().active->hasMoved);
    release(start + QPoint(30, 0));
    EXPECT_EQ(editor->project->look.deviceFrameContentOffsetX, before);
}

TEST_F(DeviceFrameTest, SwitchedOffTheFrameLetsClicksInTheFormerOpeningThrough)
{
    show(framed(DeviceFrameStyle::macBook));
    const QPoint inside = openingCentre();
    ASSERT_EQ(window.childAt(inside), input());
    press(inside);
    moveTo(inside + QPoint(20, 0));
    ASSERT_EQ(CursorStack::shared().topShape(), Qt::ClosedHandCursor);

    show(framed(DeviceFrameStyle::none));
    EXPECT_FALSE(container->deviceFrameLayout());
    EXPECT_EQ(window.childAt(inside), below);
    EXPECT_EQ(container->deviceFrameOffsetDrag(), DeviceFrameOffsetDragState {});
    EXPECT_EQ(CursorStack::shared().topShape(), std::nullopt) << "the closed hand goes with the drag";
    EXPECT_TRUE(container->deviceChromeHostView().isHidden());
    EXPECT_TRUE(container->deviceChromeLayer().contents().isNull());
    EXPECT_TRUE(container->deviceFrameTiltHostView().sublayerTransform().isIdentity());
    EXPECT_FALSE(container->contentClipView().mask());
}

TEST_F(DeviceFrameTest, TheShadowRequestScalesToTheBudgetAndHoldsTheProjectsLengths)
{
    struct Case {
        const char* name;
        double scale;
        double radius;
        double offset;
        int longSide;
        std::uint64_t radiusBits;
        std::uint64_t offsetBits;
    };
    for (const Case& testCase : std::vector<Case> { { "standard", 1, 20, 10, 800, 4626322717216342016u, 4621819117588971520u },
             { "double", 2, 20, 10, 1200, 4626322717216342016u, 4621819117588971520u },
             { "held lengths", 1.5, 500, -300, 1200, 4635329916471083008u, 13858701953325858816u } }) {
        SCOPED_TRACE(testCase.name);
        castShadow(testCase.radius, testCase.offset);
        show(framed(DeviceFrameStyle::macBook));
        const auto request = container->makeDeviceFrameFlatShadowRequest(DeviceFrameStyle::macBook, DeviceFrameColorway::standard, wideSource,
            DeviceFrameOrientation::landscape, testCase.scale);
        ASSERT_TRUE(request);
        const auto metrics = deviceFrameMetrics(DeviceFrameStyle::macBook, wideSource, DeviceFrameOrientation::landscape);
        const double k = testCase.longSide / std::max(metrics->frameSize.width, metrics->frameSize.height);
        const int width = static_cast<int>(std::round(metrics->frameSize.width * k));
        const int height = static_cast<int>(std::round(metrics->frameSize.height * k));
        EXPECT_EQ(request->frameSize, (Size { double(width), double(height) }));
        const std::string resolved(rawValue(resolvedColorway(DeviceFrameColorway::standard, DeviceFrameStyle::macBook)));
        const std::string geometry = "macBook:" + resolved + ":" + std::to_string(width) + "x" + std::to_string(height) + ":all";
        EXPECT_EQ(request->key.geometryID, geometry);
        EXPECT_EQ(request->key.cacheID, geometry + (testCase.scale >= 1.5 ? ":s2" : ":s1") + ":r" + std::to_string(testCase.radiusBits) + ":o"
                + std::to_string(testCase.offsetBits));
        const double f = std::min(width, height) / 300.0;
        EXPECT_DOUBLE_EQ(request->shadowRadius, std::min(testCase.radius, 80.0) * f);
        EXPECT_DOUBLE_EQ(request->shadowOffsetY, std::clamp(testCase.offset, -80.0, 80.0) * f);
        // The opening flipped into the bitmap's y-up space.
        const double sy = height / metrics->frameSize.height;
        EXPECT_NEAR(request->screenRect.y, (metrics->frameSize.height - metrics->screenRect.maxY()) * sy, 1e-9);
        EXPECT_FALSE(request->chrome.isNull());
    }
}

TEST_F(DeviceFrameTest, NoFlatShadowIsAskedForWhenTheProjectCastsNone)
{
    struct Case {
        const char* name;
        std::function<void(ProjectLook&)> edit;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const Case& testCase : std::vector<Case> { { "shadow off", [](ProjectLook& look) { look.contentShadowEnabled = false; } },
             { "opacity 0", [](ProjectLook& look) { look.contentShadowOpacity = 0; } },
             { "radius 0", [](ProjectLook& look) { look.contentShadowRadius = 0; } },
             { "radius no number", [nan](ProjectLook& look) { look.contentShadowRadius = nan; } } }) {
        SCOPED_TRACE(testCase.name);
        castShadow(20);
        show(framed(DeviceFrameStyle::macBook));
        renderShadows();
        ASSERT_FALSE(container->deviceFrameFlatShadowView().isHidden());
        editProject([&](Project& project) { testCase.edit(project.look); });
        show(framed(DeviceFrameStyle::macBook));
        EXPECT_FALSE(container->currentDeviceFrameFlatShadowKey());
        EXPECT_FALSE(container->deviceFramePreviewShadowCache().requestedKey());
        EXPECT_TRUE(container->deviceFrameFlatShadowView().isHidden());
        EXPECT_TRUE(container->deviceFrameFlatShadowView().contents().isNull());
        EXPECT_EQ(renderShadows(), 0);
    }
}

TEST_F(DeviceFrameTest, TheSameShadowRendersOnceAndABurstRendersOnlyItsLast)
{
    castShadow(20);
    show(framed(DeviceFrameStyle::macBook));
    EXPECT_TRUE(container->deviceFrameFlatShadowView().isHidden());
    EXPECT_EQ(renderShadows(), 1);
    const PreviewLayer& flat = container->deviceFrameFlatShadowView();
    EXPECT_FALSE(flat.isHidden());
    EXPECT_FALSE(flat.contents().isNull());
    EXPECT_EQ(flat.contents().format(), QImage::Format_RGBA8888_Premultiplied);
    EXPECT_FLOAT_EQ(static_cast<float>(flat.opacity()), 0.8f);
    show(framed(DeviceFrameStyle::macBook));
    EXPECT_EQ(renderShadows(), 0) << "the same key again";

    // Three radii within 45 ms: only the last renders.
    for (const double radius : { 21.0, 22.0, 23.0 }) {
        castShadow(radius);
        show(framed(DeviceFrameStyle::macBook));
        turnTheClock(0.02);
    }
    EXPECT_EQ(renderShadows(), 1);
    EXPECT_EQ(container->deviceFramePreviewShadowCache().bitmapKey(), container->currentDeviceFrameFlatShadowKey());
    EXPECT_NE(container->currentDeviceFrameFlatShadowKey()->cacheID.find(":r" + std::to_string(std::bit_cast<std::uint64_t>(23.0))), std::string::npos);

    // The shadow framed around the frame by its pad, scaled to points.
    const auto& bitmap = *container->deviceFramePreviewShadowCache().bitmap();
    const Rect host = container->shadowHostView().frame();
    const double sx = host.width / bitmap.frameRectInImage.width;
    EXPECT_NEAR(flat.frame().x, host.x - sx * bitmap.frameRectInImage.x, 1e-9);
    EXPECT_NEAR(flat.frame().width, bitmap.image.width() * sx, 1e-9);
    showFirstFrame(framed(DeviceFrameStyle::macBook));
    screenshot("device-frame-flat-shadow.png");
}

TEST_F(DeviceFrameTest, AShadowSupersededWhileRenderingIsDroppedAndARadiusChangeKeepsTheOldOneMeanwhile)
{
    castShadow(20);
    show(framed(DeviceFrameStyle::macBook));
    renderShadows();
    const QImage first = container->deviceFrameFlatShadowView().contents();
    ASSERT_FALSE(first.isNull());

    castShadow(30);
    show(framed(DeviceFrameStyle::macBook));
    turnTheClock(DeviceFramePreviewShadowCache::debounceSeconds);
    ASSERT_EQ(renders.size(), 1u) << "the render of radius 30 is under way";
    EXPECT_EQ(container->deviceFrameFlatShadowView().contents().cacheKey(), first.cacheKey()) << "the same silhouette stays meanwhile";
    EXPECT_FALSE(container->deviceFrameFlatShadowView().isHidden());

    castShadow(40);
    show(framed(DeviceFrameStyle::macBook));
    runRenders();
    EXPECT_EQ(container->deviceFrameFlatShadowView().contents().cacheKey(), first.cacheKey()) << "radius 30 arrived too late";
    EXPECT_EQ(shadowBitmaps.find(container->currentDeviceFrameFlatShadowKey()->cacheID), std::nullopt);
    EXPECT_EQ(renderShadows(), 1);
    EXPECT_NE(container->deviceFrameFlatShadowView().contents().cacheKey(), first.cacheKey());

    // Another colourway is another silhouette: the old shadow goes at once.
    editProject([](Project& project) { project.look.deviceFrameColorway = DeviceFrameColorway::spaceGray; });
    show(framed(DeviceFrameStyle::macBook));
    ASSERT_NE(container->currentDeviceFrameFlatShadowKey()->geometryID, container->deviceFramePreviewShadowCache().bitmapKey()->geometryID);
    EXPECT_TRUE(container->deviceFrameFlatShadowView().isHidden());
    EXPECT_TRUE(container->deviceFrameFlatShadowView().contents().isNull());
}

TEST_F(DeviceFrameTest, ATiltedFrameCastsItsPathShadowAndHidesACachedFlatOne)
{
    rig.editor->look().setCanvasBackgroundMode(CanvasBackgroundMode::solid);
    rig.editor->look().setCanvasBackground(RGBAColor { 0.9, 0.9, 0.95, 1 });
    castShadow(30, 12);
    show(framed(DeviceFrameStyle::macBook));
    renderShadows();
    ASSERT_FALSE(container->deviceFrameFlatShadowView().isHidden());

    editProject([](Project& project) { project.look.deviceFrameTilt = DeviceFrameTilt::right; });
    show(framed(DeviceFrameStyle::macBook));
    renderShadows();
    EXPECT_TRUE(container->deviceFrameFlatShadowView().isHidden());
    const PreviewLayer& tilted = container->deviceFrameTiltShadowView();
    EXPECT_FALSE(tilted.isHidden());
    ASSERT_TRUE(tilted.shadow().path);
    EXPECT_FLOAT_EQ(static_cast<float>(tilted.shadow().opacity), 0.8f);
    const Rect host = container->shadowHostView().bounds();
    EXPECT_DOUBLE_EQ(tilted.shadow().radius, 30 * std::min(host.width, host.height) / 300);
    EXPECT_EQ(container->shadowHostView().shadow().opacity, 0);
    showFirstFrame(framed(DeviceFrameStyle::macBook));
    EXPECT_TRUE(container->deviceFrameFlatShadowView().isHidden());
    screenshot("device-frame-tilted-shadow.png");
}

struct ScaledDeviceFrameTest : DoubleScale, DeviceFrameTest {};

TEST_F(ScaledDeviceFrameTest, AtTwiceThePixelsTheChromeAndTheShadowAreMadeForTheScale)
{
    castShadow(20);
    show(framed(DeviceFrameStyle::macBook));
    ASSERT_EQ(container->currentDisplayScale(), 2);
    const Rect frame = container->shadowHostView().frame();
    EXPECT_EQ(container->deviceChromeLayer().contentsScale(), 2);
    EXPECT_GE(container->deviceChromeLayer().contents().width(), static_cast<int>(frame.width * 2));
    ASSERT_TRUE(container->currentDeviceFrameFlatShadowKey());
    EXPECT_NE(container->currentDeviceFrameFlatShadowKey()->cacheID.find(":s2:"), std::string::npos);
    EXPECT_EQ(renderShadows(), 1);
    const auto& bitmap = container->deviceFramePreviewShadowCache().bitmap();
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(std::max(bitmap->frameRectInImage.width, bitmap->frameRectInImage.height), 1200) << "the budget of a double-scale display";
    EXPECT_FALSE(container->deviceFrameFlatShadowView().isHidden());
    showFirstFrame(framed(DeviceFrameStyle::macBook));
    // Drawn at the window's pixels, as the screen shows it.
    PreviewApplication::settleEvents();
    QImage shown(container->size() * 2, QImage::Format_ARGB32_Premultiplied);
    shown.setDevicePixelRatio(2);
    shown.fill(Qt::transparent);
    {
        QPainter painter(&shown);
        container->render(&painter, {}, {}, QWidget::DrawChildren);
    }
    const auto folder = test::screenshotFolder() / "preview";
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(shown.save(QString::fromStdString((folder / "device-frame-flat-shadow-scale-2.png").string())));
}

// The cache itself: shared between previews, evicting by cost, and asking again after a failure.
struct ShadowCacheTest : ::testing::Test {
    ManualClock clock;
    MainExecutor executor { clock };
    std::vector<std::function<void()>> renders;
    DeviceFramePreviewShadowCache::Services services(LruImageCache& bitmaps)
    {
        return { &executor, [this](std::function<void()> job) { renders.push_back(std::move(job)); }, &bitmaps };
    }
    // Waits out the debounce and runs what it started; answers how many renders ran.
    int settle()
    {
        clock.advance(DeviceFramePreviewShadowCache::debounceSeconds);
        executor.runUntilIdle();
        const int ran = static_cast<int>(renders.size());
        for (auto& job : std::exchange(renders, {}))
            job();
        executor.runUntilIdle();
        return ran;
    }
    static DeviceFrameFlatShadowRenderRequest request(int width, double radius = 6)
    {
        QImage chrome(width, 100, QImage::Format_ARGB32_Premultiplied);
        chrome.fill(Qt::darkGray);
        return { DeviceFrameFlatShadowRenderKey::make(DeviceFrameStyle::iPhone, DeviceFrameColorway::standard, width, 100,
                     DeviceFrameScreenCorners::all, 1, radius, 0),
            chrome, { double(width), 100 }, { 10, 10, width - 20.0, 80 }, 8, DeviceFrameScreenCorners::all, radius, 0 };
    }
};

TEST_F(ShadowCacheTest, TwoPreviewsShareRenderedShadowsUntilCostEvictsThem)
{
    // Room for one shadow of this size, not two.
    const auto one = DeviceFramePreviewShadowCache::render(request(200));
    ASSERT_TRUE(one);
    const std::size_t cost = std::size_t(one->image.bytesPerLine()) * std::size_t(one->image.height());
    LruImageCache bitmaps(std::numeric_limits<std::size_t>::max(), cost * 3 / 2);
    DeviceFramePreviewShadowCache first(services(bitmaps));
    DeviceFramePreviewShadowCache second(services(bitmaps));
    int delivered = 0;
    first.request(request(200), [&] { ++delivered; });
    EXPECT_EQ(settle(), 1);
    EXPECT_EQ(delivered, 1);

    second.request(request(200), [&] { ++delivered; });
    EXPECT_EQ(delivered, 2) << "a hit is delivered at once";
    EXPECT_FALSE(second.hasTask());
    EXPECT_EQ(settle(), 0);
    EXPECT_EQ(second.bitmap()->image.cacheKey(), first.bitmap()->image.cacheKey());
    EXPECT_EQ(second.bitmap()->frameRectInImage, first.bitmap()->frameRectInImage);

    first.request(request(201), {});
    EXPECT_EQ(settle(), 1);
    DeviceFramePreviewShadowCache third(services(bitmaps));
    third.request(request(200), {});
    EXPECT_FALSE(third.bitmap()) << "evicted by the newer one";
    EXPECT_EQ(settle(), 1);
}

TEST_F(ShadowCacheTest, AFailedRenderForgetsTheRequestSoTheNextAsksAgain)
{
    LruImageCache bitmaps(std::numeric_limits<std::size_t>::max(), DeviceFramePreviewShadowCache::sharedCostLimit);
    DeviceFramePreviewShadowCache cache(services(bitmaps));
    struct Case {
        const char* name;
        std::function<void(DeviceFrameFlatShadowRenderRequest&)> spoil;
    };
    for (const Case& testCase : std::vector<Case> {
             { "no chrome", [](auto& request) { request.chrome = {}; } },
             { "an infinite radius", [](auto& request) { request.shadowRadius = std::numeric_limits<double>::infinity(); } },
             { "an empty frame", [](auto& request) { request.frameSize = { 0, 100 }; } },
             { "an offset that is no number", [](auto& request) { request.shadowOffsetY = std::numeric_limits<double>::quiet_NaN(); } } }) {
        SCOPED_TRACE(testCase.name);
        auto spoiled = request(150);
        testCase.spoil(spoiled);
        int delivered = 0;
        cache.request(spoiled, [&] { ++delivered; });
        EXPECT_EQ(settle(), 1);
        EXPECT_EQ(delivered, 0);
        EXPECT_FALSE(cache.requestedKey());
        EXPECT_FALSE(cache.bitmap());
        cache.request(spoiled, {});
        EXPECT_EQ(settle(), 1) << "asked again";
    }
}

TEST_F(ShadowCacheTest, ARenderIsPaddedByTheBlurAndTheOffsetAndDarkestUnderTheFrame)
{
    auto asked = request(200, 5);
    asked.shadowOffsetY = 4;
    const auto bitmap = DeviceFramePreviewShadowCache::render(asked);
    ASSERT_TRUE(bitmap);
    const double pad = std::ceil(3 * 5 + 4) + 2;
    EXPECT_EQ(bitmap->frameRectInImage, (Rect { pad, pad, 200, 100 }));
    EXPECT_EQ(bitmap->image.size(), QSize(static_cast<int>(200 + 2 * pad), static_cast<int>(100 + 2 * pad)));
    EXPECT_EQ(bitmap->image.format(), QImage::Format_RGBA8888_Premultiplied);
    // Opaque black under the middle, clear in the image's corner.
    EXPECT_EQ(bitmap->image.pixelColor(bitmap->image.width() / 2, bitmap->image.height() / 2).alpha(), 255);
    EXPECT_EQ(bitmap->image.pixelColor(0, 0).alpha(), 0);
    // Moved down (rows run down): more shadow just below the frame than just above it.
    const int middle = bitmap->image.width() / 2;
    EXPECT_GT(bitmap->image.pixelColor(middle, static_cast<int>(pad + 100 + 3)).alpha(), bitmap->image.pixelColor(middle, static_cast<int>(pad - 3)).alpha());
}

}
