#include "app/ui/editor/canvas/PreviewCanvas.h"
#include "app/ui/editor/canvas/tests/PreviewCanvasFixture.h"

#include "app/editor/media/EditorSourceMediaProbe.h"
#include "app/editor/look/EditorLook.h"
#include "app/editor/tests/VideoAnnotationTestSupport.h"
#include "app/model/project/VideoExportGeometry.h"
#include "app/render/export/image/ScreenshotRender.h"
#include "app/ui/editor/annotation-canvas/AnnotationCanvasView.h"
#include "app/ui/editor/annotation-canvas/VideoAnnotationCanvas.h"
#include "app/ui/editor/preview/VideoPreviewHostView.h"
#include "app/ui/kit/DesignSystem/Components/DSSpinner.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSShadowCache.h"
#include "platform/media/tests/GeneratedClip.h"
#include "tests/support/ScreenshotFolder.h"
#include "tests/support/TemporaryDirectory.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

namespace kestrovane::previewCanvasTests {

using namespace kestrovane::test;
using namespace kestrovane::previewCanvasFixture;

// The canvas aspect of the automatic preset: the content of aspect a with the padding of the project's
// canvas scale on every side.
double paddedAspect(const EditorViewModel& editor, double a)
{
    const Size canvas = VideoExportGeometry::calculateAutoPaddingLayout({ a, 1 }, editor.project->look.canvasScale, false).outputSize;
    return canvas.width / canvas.height;
}

int redPixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor colour = image.pixelColor(x, y);
            count += colour.alpha() > 200 && colour.red() > 200 && colour.green() < 80 && colour.blue() < 80;
        }
    return count;
}

struct PreviewCanvasTest : PreviewCanvasFixture {
    // A video editor sized from a generated clip, as its media probe reads it.
    std::shared_ptr<EditorViewModel> videoEditor(std::optional<CodableRect> crop = std::nullopt)
    {
        const auto path = folder / "clip.mov";
        writeClip(path, { .width = 320, .height = 180, .frameTimes = evenFrameTimes(0.5, 10), .paint = [](std::size_t, RgbaPicture&) {} });
        const auto metrics = EditorSourceMediaProbe::load(Url::fileUrl(path.string()), true).loadMetrics();
        EXPECT_TRUE(metrics);
        Project video = project(MediaKind::video);
        video.videoCropRect = crop;
        video.look.contentShadowEnabled = true;
        video.look.contentShadowOpacity = 0.5;
        video.look.contentShadowRadius = 12;
        video.look.contentBorderEnabled = true;
        auto editor = surroundings.open(std::move(video));
        editor->sourcePixelSize.set(metrics ? std::optional(metrics->size) : std::nullopt);
        editor->sourceAspectRatio.set(metrics ? std::optional(metrics->aspectRatio) : std::nullopt);
        return editor;
    }

};

TEST_F(PreviewCanvasTest, aScreenshotCardFollowsTheExportAspect)
{
    auto editor = screenshotEditor(0.85);
    auto canvas = show(editor);
    EXPECT_EQ(canvas->objectName(), "editorPreview_canvas");
    // auto: the padded canvas, (2 × 0.85 + 0.15) : 1, across the whole width.
    const auto& layout = canvas->canvasLayout();
    EXPECT_NEAR(layout.canvasSize.width, 1000, 1e-9);
    EXPECT_NEAR(layout.canvasSize.width / layout.canvasSize.height, 1.85, 1e-9);
    EXPECT_FALSE(child(*canvas, "editorPreview_videoHost").isVisible());
    EXPECT_FALSE(child(*canvas, "editorPreview_loadingOverlay").isVisible());
    auto& annotations = child<AnnotationCanvasView>(*canvas, "editorPreview_annotationCanvas");
    EXPECT_TRUE(annotations.isVisible());
    EXPECT_EQ(annotations.inputs().layerMode, AnnotationCanvasLayerMode::combined);
    saveScreenshot(*canvas, "preview-canvas-screenshot-auto.png");

    QImage shown = canvas->grab().toImage();
    const QPointF centre = canvas->presentedCanvasRect().center();
    EXPECT_TRUE(isNear(shown.pixelColor(QPoint(centre.x() - 100, centre.y() + 80)), bluish));
    EXPECT_TRUE(isNear(shown.pixelColor(QPoint(centre.x() + 100, centre.y() + 100)), orange)) << shown.pixelColor(QPoint(centre.x() + 100, centre.y() + 100)).name().toStdString();

    editor->look().exportPreset().set(ExportPreset::square1x1);
    settle();
    EXPECT_EQ(canvas->presentedCanvasRect(), QRectF(200, 0, 600, 600));
    EXPECT_NEAR(canvas->canvasLayout().contentSize.width, 600, 1e-9);
    EXPECT_NEAR(canvas->canvasLayout().contentSize.height, 300, 1e-9);
    EXPECT_EQ(annotations.geometry(), QRect(200, 0, 600, 600));
    EXPECT_EQ(canvas->objectName(), "editorPreview_canvas");
    shown = canvas->grab().toImage();
    // Outside the card the canvas paints nothing of the picture.
    EXPECT_FALSE(isNear(shown.pixelColor(QPoint(100, 300)), bluish));
    EXPECT_TRUE(isNear(shown.pixelColor(QPoint(500 - 100, 300)), bluish));
    saveScreenshot(*canvas, "preview-canvas-screenshot-square.png");

    // The annotation canvas paints the committed rectangle inside the picture, and nothing as an
    // editing overlay or when that annotation is left out.
    QImage layer = annotations.grab().toImage();
    EXPECT_GT(redPixels(layer), 100);
    const QRectF picture = QRectF(canvas->presentedContentRect().translated(-canvas->presentedCanvasRect().topLeft()));
    EXPECT_TRUE(isNear(layer.pixelColor(QPoint(picture.x() + picture.width() * 0.5, picture.y() + picture.height() * 0.65)), Qt::red, 60));
    auto inputs = annotations.inputs();
    inputs.layerMode = AnnotationCanvasLayerMode::editingOverlay;
    annotations.setInputs(inputs);
    EXPECT_EQ(redPixels(annotations.grab().toImage()), 0);
    inputs.layerMode = AnnotationCanvasLayerMode::committedAnnotations;
    inputs.excludedAnnotationId = editor->project->annotations.front().id;
    annotations.setInputs(inputs);
    EXPECT_EQ(redPixels(annotations.grab().toImage()), 0);
}

// Around a padded screenshot the card shows the background the exported picture has at the same place,
// for the colour and picture kinds.
TEST_F(PreviewCanvasTest, aScreenshotCardShowsTheExportedBackgroundAroundThePicture)
{
    const QColor green(40, 170, 90);
    const Url picture = plainPicture("background.png", green);
    struct Case {
        const char* name;
        std::function<void(EditorLook&)> choose;
        // The colour the padding has throughout, where the background is one colour.
        std::optional<QColor> padding;
    };
    const std::vector<Case> cases {
        { "colour", [](EditorLook& look) {
             look.setCanvasBackgroundMode(CanvasBackgroundMode::solid);
             look.setCanvasBackground({ 0.9, 0.2, 0.3, 1 });
         },
            QColor(230, 51, 77) },
        { "own picture", [&](EditorLook& look) {
             look.setCanvasBackgroundMode(CanvasBackgroundMode::preset);
             look.setCanvasCustomBackgroundURL(picture);
         },
            green },
        { "preset picture", [](EditorLook& look) {
             look.setCanvasBackgroundMode(CanvasBackgroundMode::preset);
             look.setCanvasBackgroundPreset(CanvasBackgroundPreset::shadow6);
         } },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        auto editor = screenshotEditor(0.7);
        test.choose(editor->look());
        auto canvas = show(editor);
        const QImage shown = canvas->grab().toImage();
        const auto exported = ScreenshotRender::renderCGImage(*editor->project, **editor->sourceImage, {}, 10, MosaicStyle::pixelate,
            ExportPreset::automatic, 1, false);
        ASSERT_TRUE(exported);
        const QRectF card = canvas->presentedCanvasRect();
        if (test.padding) {
            EXPECT_TRUE(isNear(shown.pixelColor(QPoint(card.x() + 8, card.center().y())), *test.padding));
        }
        // Points in the padding: the middle of the left side, above the left half and below the right
        // half of the picture.
        for (const QPointF unit : { QPointF(0.04, 0.5), QPointF(0.25, 0.1), QPointF(0.75, 0.9) }) {
            const QColor onCanvas = shown.pixelColor(QPoint(card.x() + unit.x() * card.width(), card.y() + unit.y() * card.height()));
            const QColor inExport = exported->pixelColor(QPoint(unit.x() * exported->width(), unit.y() * exported->height()));
            EXPECT_TRUE(isNear(onCanvas, inExport, 20)) << unit.x() << "," << unit.y() << ": " << onCanvas.name().toStdString() << " against "
                                                        << inExport.name().toStdString();
        }
    }
}

// A picture background follows each choice in the same update, the picture read once per choice.
TEST_F(PreviewCanvasTest, aScreenshotCardShowsTheBackgroundOfTheLatestChoice)
{
    const QColor green(40, 170, 90);
    const QColor violet(150, 60, 200);
    const Url greenPicture = plainPicture("green.png", green);
    const Url violetPicture = plainPicture("violet.png", violet);
    auto editor = screenshotEditor(0.7);
    editor->look().setCanvasBackgroundMode(CanvasBackgroundMode::solid);
    editor->look().setCanvasBackground({ 0.9, 0.2, 0.3, 1 });
    auto canvas = show(editor);
    const auto padding = [&] {
        const QRectF card = canvas->presentedCanvasRect();
        return canvas->grab().toImage().pixelColor(QPoint(card.x() + 8, card.center().y()));
    };
    EXPECT_TRUE(isNear(padding(), QColor(230, 51, 77)));
    editor->look().setCanvasBackgroundMode(CanvasBackgroundMode::preset);
    editor->look().setCanvasCustomBackgroundURL(greenPicture);
    settle();
    EXPECT_TRUE(isNear(padding(), green)) << padding().name().toStdString();
    editor->look().setCanvasCustomBackgroundURL(violetPicture);
    settle();
    EXPECT_TRUE(isNear(padding(), violet)) << padding().name().toStdString();
    editor->look().setCanvasCustomBackgroundURL(greenPicture);
    settle();
    EXPECT_TRUE(isNear(padding(), green)) << padding().name().toStdString();
    EXPECT_TRUE(surroundings.backgroundWork.empty());
}

TEST_F(PreviewCanvasTest, aLoadingScreenshotShowsNoVideoOverlay)
{
    auto editor = surroundings.open(project(MediaKind::screenshot));
    ASSERT_TRUE(editor->isPreviewMediaLoading());
    auto canvas = show(editor);
    EXPECT_FALSE(canvas->shouldShowVideoPreviewLoadingOverlay());
    EXPECT_FALSE(child(*canvas, "editorPreview_loadingOverlay").isVisible());
    // Without a picture there is no annotation canvas, and a 16:9 card.
    EXPECT_FALSE(child(*canvas, "editorPreview_annotationCanvas").isVisible());
    EXPECT_NEAR(canvas->canvasLayout().canvasSize.height, 562.5, 1e-9);
    EXPECT_EQ(canvas->objectName(), "editorPreview_canvas");
}

TEST_F(PreviewCanvasTest, theVideoHostReceivesTheConfigurationOfEachUpdate)
{
    auto editor = videoEditor();
    auto canvas = show(editor);
    auto& host = child<VideoPreviewHostView>(*canvas, "editorPreview_videoHost");
    ASSERT_TRUE(canvas->canvasLayout().hostConfiguration);
    EXPECT_EQ(host.configuration(), *canvas->canvasLayout().hostConfiguration);
    EXPECT_NEAR(host.configuration().canvasSize.width / host.configuration().canvasSize.height, paddedAspect(*editor, 16.0 / 9), 1e-9);
    EXPECT_EQ(host.geometry(), canvas->presentedCanvasRect().toAlignedRect());
    EXPECT_TRUE(host.isVisible());
    // An update that changes nothing hands over an equal configuration, which the host lets pass.
    const int applied = host.appliedConfigurationCount();
    canvas->refresh();
    EXPECT_EQ(host.appliedConfigurationCount(), applied);
    VideoPreviewHostConfiguration unknown = host.configuration();
    unknown.deviceFrameContentOffsetX = std::nan("");
    const VideoPreviewHostConfiguration copy = unknown;
    EXPECT_FALSE(unknown == copy);
    EXPECT_TRUE(child(*canvas, "editorPreview_videoAnnotationCanvas").isVisible());
    EXPECT_FALSE(child(*canvas, "editorPreview_annotationCanvas").isVisible());

    // The loading overlay covers the host until the preview is up.
    ASSERT_TRUE(editor->isPreviewMediaLoading());
    EXPECT_TRUE(child(*canvas, "editorPreview_loadingOverlay").isVisible());
    saveScreenshot(*canvas, "preview-canvas-video-loading.png");
    EXPECT_TRUE(child(*canvas, "editorPreview_loadingOverlay").findChild<DSSpinner*>()->isVisible());
    EXPECT_FALSE(child(*canvas, "editorPreview_mediaFailure").isVisible());
    // A movie that cannot be shown says why in place of the spinner, as plain text.
    editor->previewMediaFailure.set("“<b>clip</b>.mov” is a damaged movie.");
    settle();
    auto& failure = child<QLabel>(*canvas, "editorPreview_mediaFailure");
    EXPECT_TRUE(failure.isVisible());
    EXPECT_EQ(failure.text().toStdString(), "“<b>clip</b>.mov” is a damaged movie.");
    EXPECT_EQ(failure.textFormat(), Qt::PlainText);
    EXPECT_FALSE(child(*canvas, "editorPreview_loadingOverlay").findChild<DSSpinner*>()->isVisible());
    saveScreenshot(*canvas, "preview-canvas-video-failure.png");
    editor->previewMediaFailure.set(std::nullopt);
    settle();
    EXPECT_FALSE(failure.isVisible());
    editor->hasCompletedInitialPreviewBootstrap.set(true);
    settle();
    EXPECT_FALSE(child(*canvas, "editorPreview_loadingOverlay").isVisible());

    editor->look().exportPreset().set(ExportPreset::vertical9x16);
    settle();
    EXPECT_NEAR(host.configuration().canvasSize.width, 600 * 0.5625, 1e-9);
    EXPECT_NEAR(host.configuration().canvasSize.height, 600, 1e-9);
    EXPECT_EQ(host.geometry(), QRect(331, 0, 338, 600));
    EXPECT_EQ(canvas->objectName(), "editorPreview_canvas");
    saveScreenshot(*canvas, "preview-canvas-video-vertical.png");
}

TEST_F(PreviewCanvasTest, theCropToolTurnsTheLookOffAndBackInOneUpdate)
{
    auto editor = videoEditor(CodableRect { 0, 0, 0.5, 1 });
    auto canvas = show(editor);
    auto& host = child<VideoPreviewHostView>(*canvas, "editorPreview_videoHost");
    EXPECT_EQ(canvas->presentedCardCornerRadius(), 12);
    EXPECT_TRUE(host.configuration().sourceCropRect);
    EXPECT_GT(host.configuration().borderWidth, 0);
    EXPECT_GT(host.configuration().shadowRadius, 0);
    // The cropped half of 16:9, padded.
    EXPECT_NEAR(host.configuration().canvasSize.width / host.configuration().canvasSize.height, paddedAspect(*editor, 8.0 / 9), 1e-9);

    editor->activeDrawTool.set(DrawTool::crop);
    settle();
    EXPECT_FALSE(canvas->isTransitionRunning());
    EXPECT_EQ(canvas->presentedCardCornerRadius(), 0);
    EXPECT_FALSE(host.configuration().sourceCropRect);
    EXPECT_EQ(host.configuration().borderWidth, 0);
    EXPECT_FALSE(host.configuration().shadowEnabled);
    EXPECT_EQ(host.configuration().shadowRadius, 0);
    EXPECT_EQ(host.configuration().deviceFrameStyle, DeviceFrameStyle::none);
    EXPECT_NEAR(host.configuration().canvasSize.width / host.configuration().canvasSize.height, 16.0 / 9, 1e-9);
    EXPECT_TRUE(host.testAttribute(Qt::WA_TransparentForMouseEvents));
    auto& cropCanvas = child<AnnotationCanvasView>(*canvas, "editorPreview_annotationCanvas");
    EXPECT_TRUE(cropCanvas.isVisible());
    EXPECT_EQ(cropCanvas.inputs().layerMode, AnnotationCanvasLayerMode::combined);
    EXPECT_EQ(cropCanvas.inputs().pendingInputCommit, editor->pendingInputCommit());
    EXPECT_FALSE(cropCanvas.inputs().contentOrigin);
    EXPECT_FALSE(child(*canvas, "editorPreview_videoAnnotationCanvas").isVisible());
    EXPECT_EQ(canvas->objectName(), "editorPreview_canvas");

    editor->activeDrawTool.set(std::nullopt);
    settle();
    EXPECT_EQ(canvas->presentedCardCornerRadius(), 12);
    EXPECT_TRUE(host.configuration().sourceCropRect);
    EXPECT_GT(host.configuration().borderWidth, 0);
    EXPECT_TRUE(host.configuration().shadowEnabled);
    EXPECT_FALSE(host.testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(child(*canvas, "editorPreview_videoAnnotationCanvas").isVisible());
}

TEST_F(PreviewCanvasTest, enteringTheCropToolMovesTheCardAlongTheCanvasTransition)
{
    auto editor = videoEditor(CodableRect { 0, 0, 0.5, 1 });
    auto canvas = show(editor);
    canvas->setReduceMotionOverride(false);
    const QRectF cropped = canvas->presentedCanvasRect();
    canvas->repaint();
    const std::size_t shadowRenders = DSShadowCache::shared().renderCount();
    editor->activeDrawTool.set(DrawTool::crop);
    settle();
    EXPECT_TRUE(canvas->isTransitionRunning());
    EXPECT_GT(canvas->presentedCardCornerRadius(), 0);
    QTest::qWait(120);
    canvas->repaint();
    EXPECT_LT(canvas->presentedCardCornerRadius(), 12);
    EXPECT_GT(canvas->presentedCanvasRect().width(), cropped.width());
    QTest::qWait(300);
    EXPECT_FALSE(canvas->isTransitionRunning());
    EXPECT_EQ(canvas->presentedCardCornerRadius(), 0);
    EXPECT_EQ(canvas->presentedCanvasRect().width(), 1000);
    // Every step drew the shadow of the size the transition ends at: at most one new rendering.
    canvas->repaint();
    EXPECT_LE(DSShadowCache::shared().renderCount(), shadowRenders + 1);
    EXPECT_EQ(child(*canvas, "editorPreview_videoHost").geometry(), canvas->presentedCanvasRect().toAlignedRect());
}

TEST_F(PreviewCanvasTest, theLoadingColourIsTheControlBackgroundWashedWithTheAccent)
{
    const RGBAColor control = DS::Colors::resolveForDarkAppearance(DS::Colors::System::controlBackground);
    const RGBAColor accent = DS::Colors::catalogue("AccentColor");
    const RGBAColor colour = PreviewCanvas::loadingColor();
    EXPECT_NEAR(colour.r, control.r + (accent.r - control.r) * 0.01, 1e-12);
    EXPECT_NEAR(colour.g, control.g + (accent.g - control.g) * 0.01, 1e-12);
    EXPECT_NEAR(colour.b, control.b + (accent.b - control.b) * 0.01, 1e-12);
}

}
