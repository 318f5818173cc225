#include "app/ui/editor/canvas/DeviceFrameScreenshotPreview.h"
#include "app/editor/tests/VideoAnnotationTestSupport.h"
#include "app/ui/editor/annotation-canvas/AnnotationCanvasView.h"
#include "app/ui/editor/canvas/DeviceFrameScreenshotResources.h"
#include "app/ui/editor/canvas/DeviceFrameTiltEffect.h"
#include "app/ui/editor/canvas/FrameOffsetDragContext.h"
#include "platform/image/ProjectedImageRenderer.h"
#include "platform/exec/WorkerPool.h"

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRegion>

#include <optional>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace kestrovane::deviceFrameMockupTests {

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

std::vector<QPointF> pointsOf(const QPainterPath& path)
{
    std::vector<QPointF> points;
    for (int index = 0; index < path.elementCount(); ++index)
        points.push_back(path.elementAt(index));
    return points;
}

TEST(DeviceFrameTiltTests, NoTurnGivesTheIdentityAndThePlainRectangle)
{
    struct Case {
        const char* name;
        DeviceFrameTilt tilt;
        double progress;
        QSizeF size;
    };
    const Case cases[] = {
        { "progress 0", DeviceFrameTilt::left, 0, { 1000, 600 } },
        { "progress at the threshold", DeviceFrameTilt::right, 0.0001, { 1000, 600 } },
        { "no tilt", DeviceFrameTilt::none, 1, { 1000, 600 } },
        { "no width", DeviceFrameTilt::left, 1, { 0, 600 } },
        { "no height", DeviceFrameTilt::left, 1, { 1000, 0 } },
        { "not a number", DeviceFrameTilt::left, 1, { notANumber, 600 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DeviceFrameTiltEffect effect { c.tilt, c.progress };
        EXPECT_TRUE(effect.effectValue(c.size).isIdentity());
        const QRectF rect(QPointF(0, 0), c.size);
        const DeviceFrameTiltShadowShape shape { c.tilt, c.progress };
        if (std::isfinite(c.size.width())) {
            EXPECT_EQ(shape.path(rect).boundingRect(), rect);
        }
    }
}

TEST(DeviceFrameTiltTests, TheTurnedOutlineStaysInTheFrameMirrorsAndCoincidesWithTheEffect)
{
    const QRectF frame(0, 0, 1000, 600);
    for (const double progress : { 0.25, 0.5, 1.0, 3.0 }) {
        for (const auto tilt : { DeviceFrameTilt::left, DeviceFrameTilt::right }) {
            SCOPED_TRACE(std::to_string(progress) + (tilt == DeviceFrameTilt::left ? " left" : " right"));
            const QTransform effect = DeviceFrameTiltEffect { tilt, progress }.effectValue(frame.size());
            EXPECT_FALSE(effect.isIdentity());
            const auto outline = pointsOf(DeviceFrameTiltShadowShape { tilt, progress }.path(frame));
            ASSERT_GE(outline.size(), 4u);
            const QPointF corners[] = { frame.topLeft(), frame.topRight(), frame.bottomRight(), frame.bottomLeft() };
            for (std::size_t index = 0; index < 4; ++index) {
                EXPECT_TRUE(frame.adjusted(-1e-6, -1e-6, 1e-6, 1e-6).contains(outline[index])) << index;
                const QPointF projected = effect.map(corners[index]);
                EXPECT_NEAR(projected.x(), outline[index].x(), 1e-6);
                EXPECT_NEAR(projected.y(), outline[index].y(), 1e-6);
            }
        }
        // Left and right are mirror images about the vertical centre line.
        const auto left = pointsOf(DeviceFrameTiltShadowShape { DeviceFrameTilt::left, progress }.path(frame));
        const auto right = pointsOf(DeviceFrameTiltShadowShape { DeviceFrameTilt::right, progress }.path(frame));
        EXPECT_NEAR(left[0].x(), 1000 - right[1].x(), 1e-6);
        EXPECT_NEAR(left[0].y(), right[1].y(), 1e-6);
        EXPECT_NEAR(left[3].x(), 1000 - right[2].x(), 1e-6);
    }
    // Above 1 tilts as 1.
    const DeviceFrameTiltEffect beyond { DeviceFrameTilt::left, 3 };
    const DeviceFrameTiltEffect full { DeviceFrameTilt::left, 1 };
    EXPECT_EQ(beyond.effectValue(frame.size()), full.effectValue(frame.size()));
}

std::optional<QImage> anyChrome(DeviceFrameStyle, DeviceFrameColorway, Size pixelSize)
{
    QImage chrome(QSize(static_cast<int>(std::ceil(pixelSize.width)), static_cast<int>(std::ceil(pixelSize.height))), QImage::Format_ARGB32_Premultiplied);
    chrome.fill(Qt::transparent);
    return chrome;
}

DeviceFrameResourceInputs iPadInputs()
{
    DeviceFrameResourceInputs inputs;
    inputs.picturePixelSize = Size { 1600, 1000 };
    inputs.style = DeviceFrameStyle::iPad;
    inputs.projectStyle = DeviceFrameStyle::iPad;
    inputs.orientation = DeviceFrameOrientation::portrait;
    inputs.contentSize = { 800, 500 };
    inputs.canvasSize = { 1000, 700 };
    inputs.displayScale = 2;
    return inputs;
}

TEST(DeviceFrameResourcesTests, EachMissingPieceGivesNoResources)
{
    using Change = std::function<void(DeviceFrameResourceInputs&)>;
    struct Case {
        const char* name;
        Change change;
    };
    const std::vector<Case> cases {
        { "a video", [](auto& inputs) { inputs.mediaKind = MediaKind::video; } },
        { "no picture", [](auto& inputs) { inputs.picturePixelSize.reset(); } },
        { "an empty picture", [](auto& inputs) { inputs.picturePixelSize = Size { 0, 1000 }; } },
        { "no style (cropping)", [](auto& inputs) { inputs.style = DeviceFrameStyle::none; } },
        { "no metrics: a browser without content", [](auto& inputs) {
             inputs.style = DeviceFrameStyle::browserDark;
             inputs.contentSize = { 0, 0 };
         } },
        { "an empty canvas", [](auto& inputs) { inputs.canvasSize = { 0, 700 }; } },
        { "a display scale that is no number", [](auto& inputs) { inputs.displayScale = notANumber; } },
    };
    ASSERT_TRUE(makeDeviceFrameResources(iPadInputs(), anyChrome));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto inputs = iPadInputs();
        c.change(inputs);
        EXPECT_FALSE(makeDeviceFrameResources(inputs, anyChrome));
    }
    // A missing chrome picture is no error: no resources.
    EXPECT_FALSE(makeDeviceFrameResources(iPadInputs(), [](auto, auto, auto) { return std::optional<QImage>(); }));
}

TEST(DeviceFrameResourcesTests, TheFrameIsCentredAtTheClampedCanvasScaleAndThePictureFillsOrFits)
{
    const auto full = makeDeviceFrameResources(iPadInputs(), anyChrome);
    ASSERT_TRUE(full);
    const Rect frame = full->geometry.layout.frameRect;
    EXPECT_NEAR(frame.x + frame.width / 2, 500, 1e-9);
    EXPECT_NEAR(frame.y + frame.height / 2, 350, 1e-9);
    EXPECT_NEAR(std::max(frame.width / 1000, frame.height / 700), 1, 1e-9);
    // The chrome is asked for at the frame's size in device pixels.
    EXPECT_EQ(full->chromeImage.size(), QSize(static_cast<int>(std::ceil(frame.width * 2)), static_cast<int>(std::ceil(frame.height * 2))));

    struct Scale {
        double canvasScale;
        double factor;
    };
    for (const auto& [canvasScale, factor] : { Scale { 1.5, 1 }, Scale { 0.5, 0.5 }, Scale { 0.01, 0.05 }, Scale { notANumber, 0.05 } }) {
        SCOPED_TRACE(canvasScale);
        auto inputs = iPadInputs();
        inputs.canvasScale = canvasScale;
        const auto scaled = makeDeviceFrameResources(inputs, anyChrome);
        ASSERT_TRUE(scaled);
        EXPECT_NEAR(scaled->geometry.layout.frameRect.width, frame.width * factor, 1e-9);
        EXPECT_NEAR(scaled->geometry.layout.frameRect.x + scaled->geometry.layout.frameRect.width / 2, 500, 1e-9);
    }

    // A landscape picture in a portrait screen overflows sideways: offsets beyond ±1 act as ±1 there,
    // and do nothing up and down.
    const Rect screen = full->geometry.layout.screenRect;
    const auto placed = [](double x, double y) {
        auto inputs = iPadInputs();
        inputs.contentOffsetX = x;
        inputs.contentOffsetY = y;
        return makeDeviceFrameResources(inputs, anyChrome)->geometry.contentRect;
    };
    EXPECT_NEAR(placed(0, 0).height, screen.height, 1e-9);
    EXPECT_EQ(placed(3, 0), placed(1, 0));
    EXPECT_EQ(placed(-3, 0), placed(-1, 0));
    EXPECT_NEAR(placed(1, 0).x + placed(1, 0).width, screen.x + screen.width, 1e-9);
    EXPECT_EQ(placed(0, 1), placed(0, 0));

    // Fit: the whole picture inside the screen; a browser asked to fit fills.
    auto fit = iPadInputs();
    fit.contentFit = DeviceFrameContentFit::fit;
    const auto fitted = makeDeviceFrameResources(fit, anyChrome);
    EXPECT_NEAR(fitted->geometry.contentRect.width, screen.width, 1e-9);
    EXPECT_LT(fitted->geometry.contentRect.height, screen.height);
    EXPECT_TRUE(isDeviceFrameFit(DeviceFrameStyle::iPad, DeviceFrameContentFit::fit));
    EXPECT_FALSE(isDeviceFrameFit(DeviceFrameStyle::browserLight, DeviceFrameContentFit::fit));
    EXPECT_FALSE(isDeviceFrameFit(DeviceFrameStyle::desktopDark, DeviceFrameContentFit::fit));

    // A surface covering the picture is as none; a surface outside the picture is ignored.
    for (const Rect surface : { Rect { 0, 0, 1, 1 }, Rect { 2, 2, 0.5, 0.5 } }) {
        auto inputs = iPadInputs();
        inputs.visibleSourceRect = surface;
        const auto made = makeDeviceFrameResources(inputs, anyChrome);
        EXPECT_FALSE(made->geometry.usesVisibleSourceRect);
        EXPECT_EQ(made->geometry.contentRect, full->geometry.contentRect);
    }
}

DeviceFrameScreenshotPreview::Inputs mockupOf(DeviceFrameScreenCorners corners, std::vector<Annotation> annotations = {})
{
    DeviceFrameScreenshotPreview::Inputs inputs;
    inputs.image = QImage(200, 100, QImage::Format_ARGB32_Premultiplied);
    inputs.image.fill(QColor(40, 120, 200));
    inputs.annotations = std::move(annotations);
    auto& layout = inputs.resources.geometry.layout;
    layout.frameRect = { 0, 0, 600, 450 };
    layout.screenRect = { 50, 50, 500, 350 };
    layout.screenCornerRadius = 40;
    layout.screenCorners = corners;
    inputs.resources.geometry.contentRect = { 25, 50, 550, 350 };
    inputs.resources.geometry.visibleContentRect = inputs.resources.geometry.contentRect;
    inputs.resources.chromeImage = QImage(600, 450, QImage::Format_ARGB32_Premultiplied);
    inputs.resources.chromeImage.fill(Qt::transparent);
    inputs.style = DeviceFrameStyle::iPad;
    return inputs;
}

TEST(DeviceFrameScreenshotPreviewTests, TheShadowClampsToItsLimitsInLookUnits)
{
    auto inputs = mockupOf(DeviceFrameScreenCorners::all);
    EXPECT_DOUBLE_EQ(DeviceFrameScreenshotPreview::lookScale(inputs.resources.geometry.layout.frameRect), 1.5);
    struct Case {
        double radius;
        double offset;
        double shownRadius;
        double shownOffset;
    };
    for (const auto& c : { Case { 120, -100, 120, -120 }, Case { 80, 80, 120, 120 }, Case { 10, 4, 15, 6 }, Case { -5, notANumber, 0, 0 } }) {
        SCOPED_TRACE(c.radius);
        inputs.contentShadowRadius = c.radius;
        inputs.contentShadowOffsetY = c.offset;
        EXPECT_DOUBLE_EQ(DeviceFrameScreenshotPreview::shadowRadius(inputs), c.shownRadius);
        EXPECT_DOUBLE_EQ(DeviceFrameScreenshotPreview::shadowOffsetY(inputs), c.shownOffset);
    }
    // The fill shift: the content's origin less the centred cover origin (the picture 2:1 covers the
    // 500 × 350 screen at 700 × 350, centred at x = 50 + 250 − 350).
    const Size shift = DeviceFrameScreenshotPreview::fillShift(inputs);
    EXPECT_NEAR(shift.width, 25 - (300 - 350), 1e-9);
    EXPECT_NEAR(shift.height, 0, 1e-9);
    EXPECT_EQ(DeviceFrameScreenshotPreview::screenBackdrop(DeviceFrameStyle::iPhone), (RGBAColor { 0, 0, 0, 1 }));
    EXPECT_EQ(DeviceFrameScreenshotPreview::screenBackdrop(DeviceFrameStyle::browserDark), (RGBAColor { 0.12, 0.12, 0.13, 1 }));
}

QImage painted(DeviceFrameScreenshotPreview& preview, double progress = 1)
{
    QImage target(600, 450, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::transparent);
    QPainter painter(&target);
    preview.paint(painter, progress);
    return target;
}

Annotation redBlock(Uuid id = Uuid::random())
{
    return { .id = id, .kind = Annotation::Rectangle { { 0, 0 }, { 1, 1 } }, .color = { 1, 0, 0, 1 }, .lineWidth = 0.5 };
}

// The screen's annotations are drawn by a canvas of an editor holding them.
struct CompositeTest : ::testing::Test {
    int argc = 1;
    char name[24] = "kv_ui_canvas_tests";
    char* argv[2] = { name, nullptr };
    QApplication application { argc, argv };
    std::vector<std::unique_ptr<test::VideoEditor>> editors;

    std::unique_ptr<DeviceFrameScreenshotPreview> previewOf(const DeviceFrameScreenshotPreview::Inputs& inputs)
    {
        editors.push_back(std::make_unique<test::VideoEditor>(inputs.annotations, std::vector<Clip> { test::clipOver(0, 60) }, MediaKind::screenshot));
        auto preview = std::make_unique<DeviceFrameScreenshotPreview>(editors.back()->editor);
        preview->setInputs(inputs);
        return preview;
    }
};

TEST_F(CompositeTest, TheScreenCornersShapeThePictureAndTheAnnotationsAlike)
{
    for (const auto corners : { DeviceFrameScreenCorners::all, DeviceFrameScreenCorners::bottomOnly }) {
        SCOPED_TRACE(corners == DeviceFrameScreenCorners::all ? "all" : "bottomOnly");
        const bool squareTop = corners == DeviceFrameScreenCorners::bottomOnly;
        const auto picture = previewOf(mockupOf(corners));
        const QImage plain = painted(*picture);
        EXPECT_EQ(qAlpha(plain.pixel(52, 52)) > 200, squareTop);
        EXPECT_LT(qAlpha(plain.pixel(52, 397)), 50);
        EXPECT_GT(qAlpha(plain.pixel(300, 200)), 250);

        const auto annotated = previewOf(mockupOf(corners, { redBlock() }));
        const QImage withAnnotation = painted(*annotated);
        const QColor topCorner = withAnnotation.pixelColor(52, 52);
        EXPECT_EQ(topCorner.alpha() > 200 && topCorner.red() > 200, squareTop);
        // Cut at the screen's edge.
        EXPECT_EQ(qAlpha(withAnnotation.pixel(30, 200)), 0);
    }
}

TEST_F(CompositeTest, TheExcludedAnnotationIsNotInTheFrameAndAStepOfTheTiltOnlyProjectsTheComposite)
{
    const Uuid edited = Uuid::random();
    auto inputs = mockupOf(DeviceFrameScreenCorners::all, { redBlock(edited) });
    inputs.excludedAnnotationId = edited;
    const auto made = previewOf(inputs);
    DeviceFrameScreenshotPreview& preview = *made;
    EXPECT_LT(painted(preview).pixelColor(300, 200).red(), 100);
    // The canvas in the screen shows committed annotations only, without the edited one.
    ASSERT_NE(preview.annotationCanvas(), nullptr);
    EXPECT_EQ(preview.annotationCanvas()->inputs().layerMode, AnnotationCanvasLayerMode::committedAnnotations);
    EXPECT_EQ(preview.annotationCanvas()->inputs().excludedAnnotationId, edited);
    // Its wide outline crosses x = 100.
    EXPECT_LT(painted(preview).pixelColor(100, 200).red(), 100);
    inputs.excludedAnnotationId.reset();
    preview.setInputs(inputs);
    EXPECT_GT(painted(preview).pixelColor(100, 200).red(), 200);
    inputs.excludedAnnotationId = edited;
    preview.setInputs(inputs);
    EXPECT_LT(painted(preview).pixelColor(100, 200).red(), 100);

    // Each of the three changes made the picture again.
    EXPECT_EQ(preview.compositesMade(), 3);

    inputs.tilt = DeviceFrameTilt::left;
    preview.setInputs(inputs);
    for (const double progress : { 1.0, 0.6, 0.2, 0.0 })
        painted(preview, progress);
    EXPECT_EQ(preview.compositesMade(), 3);
    inputs.transformAngle = 90;
    preview.setInputs(inputs);
    painted(preview);
    EXPECT_EQ(preview.compositesMade(), 4);
}

FrameOffsetDragInputs draggable()
{
    FrameOffsetDragInputs inputs;
    inputs.frameStyle = DeviceFrameStyle::iPad;
    inputs.picturePixelSize = Size { 1600, 1000 };
    inputs.contentSize = { 800, 500 };
    inputs.canvasSize = { 1000, 700 };
    return inputs;
}

TEST(FrameOffsetDragContextTests, EachConditionFailingAloneRemovesTheContext)
{
    using Change = std::function<void(FrameOffsetDragInputs&)>;
    struct Case {
        const char* name;
        Change change;
    };
    const std::vector<Case> cases {
        { "crop tool", [](auto& inputs) { inputs.isCropActive = true; } },
        { "a video", [](auto& inputs) { inputs.mediaKind = MediaKind::video; } },
        { "no frame", [](auto& inputs) { inputs.frameStyle = DeviceFrameStyle::none; } },
        { "tilted", [](auto& inputs) { inputs.tilt = DeviceFrameTilt::right; } },
        { "fit on a device", [](auto& inputs) { inputs.contentFit = DeviceFrameContentFit::fit; } },
        { "a drawing tool", [](auto& inputs) { inputs.activeDrawTool = DrawTool::arrow; } },
        { "no picture", [](auto& inputs) { inputs.picturePixelSize.reset(); } },
        { "an empty picture", [](auto& inputs) { inputs.picturePixelSize = Size { 1600, 0 }; } },
        { "no metrics", [](auto& inputs) {
             inputs.frameStyle = DeviceFrameStyle::browserLight;
             inputs.contentSize = {};
         } },
        { "an empty canvas", [](auto& inputs) { inputs.canvasSize = { 1000, 0 }; } },
    };
    const auto context = makeFrameOffsetDragContext(draggable());
    ASSERT_TRUE(context);
    EXPECT_GT(context->slackX, 0.5);
    EXPECT_EQ(context->slackY, 0);
    auto selecting = draggable();
    selecting.activeDrawTool = DrawTool::select;
    EXPECT_TRUE(makeFrameOffsetDragContext(selecting));
    // A browser fills whatever the fit says; with a picture of another shape than its content it
    // overhangs.
    auto browserFit = draggable();
    browserFit.frameStyle = DeviceFrameStyle::browserDark;
    browserFit.contentFit = DeviceFrameContentFit::fit;
    browserFit.picturePixelSize = Size { 1600, 700 };
    EXPECT_TRUE(makeFrameOffsetDragContext(browserFit));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto inputs = draggable();
        c.change(inputs);
        EXPECT_FALSE(makeFrameOffsetDragContext(inputs));
    }
}

TEST(FrameOffsetDragContextTests, ASlackOfHalfAPointIsNotEnough)
{
    auto inputs = draggable();
    const auto screen = makeFrameOffsetDragContext(inputs)->screenRect;
    // A picture whose cover overhangs the screen by 0.4 and then 0.6 points on each side.
    for (const auto& [overhang, exists] : { std::pair { 0.4, false }, std::pair { 0.6, true } }) {
        SCOPED_TRACE(overhang);
        inputs.picturePixelSize = Size { screen.width + 2 * overhang, screen.height };
        const auto context = makeFrameOffsetDragContext(inputs);
        EXPECT_EQ(context.has_value(), exists);
        if (context) {
            EXPECT_NEAR(context->slackX, overhang, 1e-9);
        }
    }
}

TEST_F(CompositeTest, AnnotationBoxesGrowBy12PointsAndTheFirstHitWins)
{
    const Rect content { 100, 100, 400, 200 };
    const auto with = [](Annotation::Kind kind, double lineWidth = 0.01, bool background = true) {
        return Annotation { .id = Uuid::random(), .kind = std::move(kind), .color = { 1, 0, 0, 1 }, .lineWidth = lineWidth, .textBackground = background };
    };
    struct Case {
        const char* name;
        Annotation annotation;
        Point inside;
        Point outside;
    };
    const std::vector<Case> cases {
        { "rectangle, 12 beyond its corner", with(Annotation::Rectangle { { 0.25, 0.25 }, { 0.5, 0.5 } }), { 200 - 11, 150 - 11 }, { 200 - 13, 150 } },
        { "ellipse", with(Annotation::Ellipse { { 0.5, 0.5 }, { 0.75, 0.75 } }), { 411, 250 }, { 413, 250 } },
        { "mosaic", with(Annotation::Mosaic { { 0, 0 }, { 0.1, 0.1 } }), { 151, 120 }, { 153, 120 } },
        // An arrow grows by 5 × its stroke (0.01 × 200 = 2 points) besides the 12.
        { "arrow", with(Annotation::Arrow { { 0.5, 0.5 }, { 0.75, 0.5 } }), { 300, 200 - 21 }, { 300, 200 - 23 } },
        { "line", with(Annotation::Line { { 0.5, 0.5 }, { 0.75, 0.5 } }), { 300, 200 - 15 }, { 300, 200 - 17 } },
        { "freehand", with(Annotation::Freehand { { { 0.5, 0.5 }, { 0.6, 0.7 } } }), { 300 + 40 + 11, 240 }, { 300 + 40 + 13, 240 } },
        { "number: a badge of at least 20", with(Annotation::Number { 3, { 0.5, 0.5 }, 0.01 }), { 300 + 10 + 11, 200 }, { 300 + 10 + 23, 200 } },
        { "text with its pill", with(Annotation::Text { "Hi", { 0.5, 0.5 }, 0.1 }), { 300 - 0.35 * 20 - 11, 201 }, { 300 - 0.35 * 20 - 13, 201 } },
        { "text without its pill", with(Annotation::Text { "Hi", { 0.5, 0.5 }, 0.1 }, 0.01, false), { 300 - 11, 205 }, { 300 - 13, 205 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(frameOffsetStartHitsAnnotation(c.inside, content, { c.annotation }));
        EXPECT_FALSE(frameOffsetStartHitsAnnotation(c.outside, content, { c.annotation }));
    }
    EXPECT_FALSE(frameOffsetStartHitsAnnotation({ 200, 150 }, content, {}));
    EXPECT_FALSE(frameOffsetStartHitsAnnotation({ 200, 150 }, { 100, 100, 0, 200 }, { cases[0].annotation }));
    // A freehand without points has no box.
    EXPECT_FALSE(frameOffsetStartHitsAnnotation({ 300, 200 }, content, { with(Annotation::Freehand {}) }));
}

}

namespace kestrovane::deviceFrameMockupTests {

QImage gradientPicture(QSize size)
{
    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    // A new picture's pixels are whatever its memory held: the translucent end of the gradient is drawn
    // over them, so they are cleared first.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, QColor(30, 120, 200));
    gradient.setColorAt(1, QColor(240, 200, 40, 200));
    painter.fillRect(picture.rect(), gradient);
    return picture;
}

TEST(ProjectedImageRendererTests, ItDrawsAsQtDrawsThroughTheSamePerspectiveAwayFromTheEdges)
{
    WorkerPool pool(3, "projection test");
    const QImage source = gradientPicture({ 400, 300 });
    const QTransform turn = DeviceFrameTiltEffect { DeviceFrameTilt::left, 1 }.effectValue(QSizeF(400, 300));
    const QImage ours = ProjectedImageRenderer::project(source, turn, { 400, 300 }, pool);
    QImage qts(400, 300, QImage::Format_ARGB32_Premultiplied);
    qts.fill(Qt::transparent);
    {
        QPainter painter(&qts);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setTransform(turn);
        painter.drawImage(QPointF(0, 0), source);
    }
    const QPainterPath outline = DeviceFrameTiltShadowShape { DeviceFrameTilt::left, 1 }.path(QRectF(0, 0, 400, 300));
    int compared = 0;
    for (int y = 0; y < 300; y += 3) {
        for (int x = 0; x < 400; x += 3) {
            const QPointF centre(x + 0.5, y + 0.5);
            const bool inside = outline.contains(centre);
            // Two pixels in from the outline both draw the picture; beyond it, ours is clear.
            QRectF near(centre - QPointF(2, 2), QSizeF(4, 4));
            if (inside && outline.contains(near)) {
                const QRgb a = ours.pixel(x, y);
                const QRgb b = qts.pixel(x, y);
                EXPECT_LE(std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) + std::abs(qAlpha(a) - qAlpha(b)), 12)
                    << x << "," << y;
                ++compared;
            } else if (!inside && !outline.intersects(near)) {
                EXPECT_EQ(qAlpha(ours.pixel(x, y)), 0) << x << "," << y;
            }
        }
    }
    EXPECT_GT(compared, 8000);

    // The identity copies; a transform that cannot be inverted draws nothing.
    EXPECT_EQ(ProjectedImageRenderer::project(source, QTransform(), source.size(), pool), source);
    const QImage flat = ProjectedImageRenderer::project(source, QTransform::fromScale(0, 1), source.size(), pool);
    EXPECT_EQ(flat.size(), source.size());
    EXPECT_EQ(qAlpha(flat.pixel(200, 150)), 0);
}

// The preview painted on white at pixel ratio 2, its frame placed off the pixel grid, into a picture of
// the format, cut by the clip (in device pixels) when there is one.
QImage paintedOffTheGrid(DeviceFrameScreenshotPreview& preview, double progress, QSize canvas,
    const std::optional<QRegion>& clip = std::nullopt, QImage::Format format = QImage::Format_ARGB32_Premultiplied)
{
    QImage target(canvas * 2, format);
    target.setDevicePixelRatio(2);
    target.fill(Qt::white);
    QPainter painter(&target);
    if (clip) {
        QPainterPath area;
        area.addRegion(*clip);
        painter.setClipPath(QTransform::fromScale(0.5, 0.5).map(area));
    }
    painter.translate(20.25, 30.75);
    preview.paint(painter, progress);
    return target;
}

TEST_F(CompositeTest, AStepOfTheTurnDrawsAsQtProjectsTheCompositeOverItsShadowAndAsTheTurnAtRest)
{
    auto inputs = mockupOf(DeviceFrameScreenCorners::all);
    inputs.image = gradientPicture({ 400, 200 });
    inputs.tilt = DeviceFrameTilt::right;
    const QSize canvas(700, 560);
    const auto paintAt = [&](DeviceFrameScreenshotPreview& preview, double progress) { return paintedOffTheGrid(preview, progress, canvas); };
    const auto differs = [](QRgb a, QRgb b) {
        return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) + std::abs(qAlpha(a) - qAlpha(b));
    };

    DeviceFrameScreenshotPreview plain;
    plain.setInputs(inputs);
    const QImage step = paintAt(plain, 0.7);
    QImage qts(canvas * 2, QImage::Format_ARGB32_Premultiplied);
    qts.fill(Qt::white);
    {
        QPainter painter(&qts);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The composite is drawn at its pixel ratio's size, in points.
        painter.setTransform(DeviceFrameTiltEffect { inputs.tilt, 0.7 }.effectValue(QSizeF(600, 450))
            * QTransform::fromTranslate(20.25, 30.75) * QTransform::fromScale(2, 2));
        painter.drawImage(QPointF(0, 0), plain.planarComposite());
    }
    const QRectF frame(20.25, 30.75, 600, 450);
    const QPainterPath outline = QTransform::fromScale(2, 2).map(DeviceFrameTiltShadowShape { inputs.tilt, 0.7 }.path(frame));
    int compared = 0;
    for (int y = 0; y < qts.height(); y += 5)
        for (int x = 0; x < qts.width(); x += 5) {
            const QPointF centre(x + 0.5, y + 0.5);
            if (!outline.intersects(QRectF(centre - QPointF(2, 2), QSizeF(4, 4))) || outline.contains(QRectF(centre - QPointF(2, 2), QSizeF(4, 4)))) {
                EXPECT_LE(differs(step.pixel(x, y), qts.pixel(x, y)), 12) << x << ", " << y;
                ++compared;
            }
        }
    EXPECT_GT(compared, 50000);
    EXPECT_EQ(paintAt(plain, 0.7), step) << "a repaint at rest draws the same turn";

    // With its shadow: lowered under the turned outline, clear far from it, and the same at rest.
    inputs.shadowEnabled = true;
    inputs.shadowColor = { 0, 0, 0, 0.5 };
    inputs.contentShadowRadius = 8;
    inputs.contentShadowOffsetY = 10;
    DeviceFrameScreenshotPreview shadowed;
    shadowed.setInputs(inputs);
    const QImage withShadow = paintAt(shadowed, 0.7);
    const QRectF bounds = outline.boundingRect();
    const QPoint below(static_cast<int>(bounds.center().x()), static_cast<int>(bounds.bottom()) + 12);
    EXPECT_LT(qRed(withShadow.pixel(below)), 235);
    EXPECT_EQ(withShadow.pixel(below.x(), qts.height() - 4), qRgb(255, 255, 255));
    // The picture is translucent towards its lower right: the shadow shows through it there.
    const QPoint centre = bounds.center().toPoint();
    EXPECT_LT(qGreen(withShadow.pixel(centre)) + 5, qGreen(step.pixel(centre)));
    EXPECT_EQ(paintAt(shadowed, 0.7), withShadow);
}

}

namespace kestrovane::deviceFrameMockupTests {

// The bands of a step are laid straight into the picture under the painter where every clip holds
// them, and drawn through the painter elsewhere: both land the same pixels, and nothing lands where a
// clip cuts.
TEST_F(CompositeTest, AStepOfTheTurnLandsTheSamePixelsLaidInPlaceOrDrawnAndKeepsToTheClip)
{
    auto inputs = mockupOf(DeviceFrameScreenCorners::all);
    inputs.image = gradientPicture({ 400, 200 });
    inputs.tilt = DeviceFrameTilt::left;
    inputs.shadowEnabled = true;
    inputs.shadowColor = { 0, 0, 0, 0.5 };
    inputs.contentShadowRadius = 8;
    inputs.contentShadowOffsetY = 10;
    const QSize canvas(700, 560);
    const QRect whole(QPoint(0, 0), canvas * 2);
    // A hole of a pixel inside the turned picture, and one in its shadow below it.
    const QRect holes[] = { QRect(640, 500, 1, 1), QRect(640, 985, 3, 2) };
    QRegion holed(whole);
    for (const QRect& hole : holes)
        holed -= hole;
    struct Case {
        const char* name;
        std::optional<QRegion> clip;
        QImage::Format format;
    };
    const Case cases[] = {
        { "a clip that holds the whole step", QRegion(whole), QImage::Format_ARGB32_Premultiplied },
        { "a clip with holes", holed, QImage::Format_ARGB32_Premultiplied },
        { "an opaque picture", std::nullopt, QImage::Format_RGB32 },
        { "an opaque picture with holes", holed, QImage::Format_RGB32 },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        DeviceFrameScreenshotPreview unclipped;
        unclipped.setInputs(inputs);
        QImage expected = paintedOffTheGrid(unclipped, 0.6, canvas, std::nullopt, test.format);
        DeviceFrameScreenshotPreview preview;
        preview.setInputs(inputs);
        const QImage step = paintedOffTheGrid(preview, 0.6, canvas, test.clip, test.format);
        if (test.clip && *test.clip != QRegion(whole))
            for (const QRect& hole : holes) {
                EXPECT_NE(expected.pixel(hole.topLeft()), qRgb(255, 255, 255)) << "the mockup covers the hole";
                for (int y = hole.top(); y <= hole.bottom(); ++y)
                    for (int x = hole.left(); x <= hole.right(); ++x)
                        expected.setPixel(x, y, qRgb(255, 255, 255));
            }
        int differing = 0;
        for (int y = 0; y < step.height(); ++y)
            for (int x = 0; x < step.width(); ++x)
                if (step.pixel(x, y) != expected.pixel(x, y) && ++differing < 5)
                    ADD_FAILURE() << "differs at " << x << ", " << y << ": " << std::hex << step.pixel(x, y) << " for " << expected.pixel(x, y);
        EXPECT_EQ(differing, 0);
        EXPECT_EQ(paintedOffTheGrid(preview, 0.6, canvas, test.clip, test.format), step) << "at rest";
    }
}

}

namespace kestrovane::deviceFrameMockupTests {

TEST_F(CompositeTest, TheStepsOfATurnCastTheirShadowIntoTheSamePicture)
{
    auto inputs = mockupOf(DeviceFrameScreenCorners::all);
    inputs.shadowEnabled = true;
    inputs.shadowColor = { 0, 0, 0, 0.5 };
    inputs.contentShadowRadius = 20;
    inputs.contentShadowOffsetY = 10;
    DeviceFrameScreenshotPreview preview;
    preview.setInputs(inputs);
    painted(preview);
    EXPECT_EQ(preview.shadowPicturesMade(), 1) << "the flat mockup's shadow";
    // Another colour is cast into the flat shadow's own picture.
    inputs.shadowColor = { 0.2, 0, 0, 0.6 };
    preview.setInputs(inputs);
    const QImage flat = painted(preview);
    EXPECT_EQ(preview.shadowPicturesMade(), 1);
    EXPECT_GT(qAlpha(flat.pixel(300, 446)), 0) << "the shadow is drawn below the frame";

    inputs.tilt = DeviceFrameTilt::left;
    preview.setInputs(inputs);
    QImage step;
    for (const double progress : { 0.1, 0.3, 0.5, 0.7, 0.9, 1.0 })
        step = painted(preview, progress);
    EXPECT_EQ(preview.shadowPicturesMade(), 2) << "one picture for every step of the turn";
    EXPECT_GT(qAlpha(step.pixel(300, 446)), 0) << "the turn's shadow is drawn";
    // Turning back through the steps still casts into the same picture.
    for (const double progress : { 0.8, 0.4, 0.0 })
        painted(preview, progress);
    EXPECT_EQ(preview.shadowPicturesMade(), 2);
}

}

namespace kestrovane::deviceFrameMockupTests {

TEST_F(CompositeTest, ATurnAtRestIsRepaintedAsItsStepFromPicturesNoLargerThanTheFrame)
{
    struct Case {
        const char* name;
        double radius;
        double offset;
    };
    // At pixel ratio 2 and off the pixel grid, the frame covers 1201 × 901 device pixels.
    const QSize framePixels = QRectF(40.5, 61.5, 1200, 900).toAlignedRect().size();
    for (const auto& c : { Case { "no shadow", 0, 0 }, Case { "a narrow shadow", 8, 10 }, Case { "the widest shadow, lowered", 80, 80 },
             Case { "the widest shadow, raised", 80, -80 } }) {
        SCOPED_TRACE(c.name);
        auto inputs = mockupOf(DeviceFrameScreenCorners::all);
        inputs.image = gradientPicture({ 400, 200 });
        inputs.tilt = DeviceFrameTilt::left;
        inputs.shadowEnabled = c.radius > 0;
        inputs.shadowColor = { 0, 0, 0, 0.5 };
        inputs.contentShadowRadius = c.radius;
        inputs.contentShadowOffsetY = c.offset;
        DeviceFrameScreenshotPreview preview;
        preview.setInputs(inputs);
        const auto paintAt = [&](double progress) { return paintedOffTheGrid(preview, progress, { 900, 800 }); };
        const QImage step = paintAt(0.6);
        EXPECT_TRUE(preview.restingPictureSizes().empty());
        EXPECT_EQ(paintAt(0.6), step);
        const auto sizes = preview.restingPictureSizes();
        ASSERT_FALSE(sizes.empty());
        EXPECT_EQ(sizes.size(), c.radius > 0 ? 9u : 1u);
        for (const QSize& size : sizes) {
            EXPECT_LE(size.width(), framePixels.width());
            EXPECT_LE(size.height(), framePixels.height());
        }
        // The shadow beyond the frame is repainted too: below it when lowered, above it when raised.
        const QRgb below = step.pixel(640, 61 + 900 + 8);
        const QRgb above = step.pixel(640, 61 - 8);
        EXPECT_EQ(qRed(below) < 250, c.offset > 0) << qRed(below);
        EXPECT_EQ(qRed(above) < 250, c.offset < 0) << qRed(above);
    }
}

}
