#include "app/render/ExportFrameCompositor.h"

#include "app/render/tests/RenderTestSupport.h"
#include "tests/support/NonFiniteNumbers.h"

#include <atomic>
#include <barrier>
#include <gtest/gtest.h>
#include <limits>
#include <thread>

namespace kestrovane::frameRenderResourcesTests {
namespace {

using ExportFrameCompositor::makeFrameRenderResources;
using ExportFrameCompositor::makePreviewBackgroundResources;
using ExportFrameCompositor::makePreviewLayoutResources;
using test::pixelAt;

using test::notANumber;
using test::infinity;

class FixedMachine final : public MachineResources {
public:
    explicit FixedMachine(bool lowPower)
        : m_lowPower(lowPower)
    {
    }
    bool isLowPowerModeEnabled() const override { return m_lowPower; }
    bool isThermalStateSerious() const override { return false; }
    unsigned activeProcessorCount() const override { return 16; }
    std::uint64_t physicalMemory() const override { return std::uint64_t { 64 } << 30; }

private:
    bool m_lowPower;
};

TEST(FrameRenderResourcesTests, CardScalesAboutTheCanvasCentreWithTheClampedCanvasScale)
{
    struct Case {
        double canvasScale;
        Rect card;
    };
    const Case cases[] = {
        { 1.7, { 0, 0, 200, 100 } },
        { 1, { 0, 0, 200, 100 } },
        { 0.2, { 50, 25, 100, 50 } },
        { notANumber, { 50, 25, 100, 50 } },
        { 0.75, { 25, 12.5, 150, 75 } },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.canvasScale);
        Project project = test::plainProject();
        project.look.canvasScale = test.canvasScale;
        auto layout = makePreviewLayoutResources(project, { 400, 200 }, { 400, 200 }, { 200, 100 }, std::nullopt, false);
        EXPECT_EQ(layout.renderRect, (Rect { 0, 0, 200, 100 }));
        EXPECT_EQ(layout.contentMaskRect, test.card);
        EXPECT_EQ(layout.zoomViewportRect, test.card);
        EXPECT_EQ(layout.contentVisibleRect, test.card);
        EXPECT_EQ(layout.contentRect, test.card);
        EXPECT_EQ(layout.contentCardRect, test.card);
        EXPECT_FALSE(layout.deviceFrameActive);
        // The raw 400 × 200 picture lands exactly on the card.
        Point low = layout.finalTransform.apply({ 0, 0 });
        Point high = layout.finalTransform.apply({ 400, 200 });
        EXPECT_DOUBLE_EQ(low.x, test.card.minX());
        EXPECT_DOUBLE_EQ(low.y, test.card.minY());
        EXPECT_DOUBLE_EQ(high.x, test.card.maxX());
        EXPECT_DOUBLE_EQ(high.y, test.card.maxY());
    }
}

TEST(FrameRenderResourcesTests, OnlyAnEffectiveCropMovesTheWholeContentRectangle)
{
    struct Case {
        CodableRect crop;
        bool crops;
    };
    const Case cases[] = {
        { { 0.0005, 0, 1, 0.9995 }, false },
        { { 0.2, 0.2, 0.005, 0.5 }, false },
        { { 0.5, 0, 0.5, 0.5 }, true },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::Message() << test.crop.x << "," << test.crop.y << "," << test.crop.width << "," << test.crop.height);
        Project project = test::plainProject();
        project.videoCropRect = test.crop;
        auto layout = makePreviewLayoutResources(project, { 400, 200 }, { 400, 200 }, { 200, 200 }, std::nullopt, false);
        if (test.crops) {
            // The kept quarter (200 × 100) fills the 200 × 200 canvas by width: card (0, 50, 200, 100).
            EXPECT_EQ(layout.contentMaskRect, (Rect { 0, 50, 200, 100 }));
            EXPECT_EQ(layout.contentRect, (Rect { -200, -50, 400, 200 }));
        } else {
            EXPECT_EQ(layout.contentRect, layout.contentMaskRect);
        }
    }
    EXPECT_EQ(ExportFrameCompositor::fullContentRect({ 100, 100, 400, 300 }, Rect { 0.5, 0, 0.5, 0.5 }), (Rect { -300, -200, 800, 600 }));
    EXPECT_EQ(ExportFrameCompositor::fullContentRect({ 100, 100, 400, 300 }, Rect { 0.5, 0, 0.0001, 0.5 }), (Rect { 100, 100, 400, 300 }));
}

TEST(FrameRenderResourcesTests, CroppedSourceStartsAtTheOriginWithTheKeptPixels)
{
    QImage pixels(40, 20, imagePixelFormat);
    pixels.fill(Qt::blue);
    pixels.setPixel(30, 2, qRgb(255, 0, 0));
    ExtentImage frame(pixels);
    ExtentImage cropped = ExportFrameCompositor::croppedSourceImage(frame, Rect { 0.5, 0, 0.5, 0.5 });
    EXPECT_EQ(cropped.extent(), (Rect { 0, 0, 20, 10 }));
    EXPECT_EQ(cropped.pixels().pixel(10, 2), qRgb(255, 0, 0));
    EXPECT_EQ(ExportFrameCompositor::croppedSourceImage(frame, Rect { 0, 0, 1, 0.9995 }).pixels(), frame.pixels());
}

TEST(FrameRenderResourcesTests, AutoPaddedContentLargerThanTheRenderMakesTheCardTheRender)
{
    Project project = test::plainProject();
    auto padding = VideoExportGeometry::calculateAutoPaddingLayout({ 400, 200 }, 1, true);
    auto layout = makePreviewLayoutResources(project, { 400, 200 }, { 400, 200 }, { 300, 200 }, padding, false);
    EXPECT_EQ(layout.contentMaskRect, (Rect { 0, 0, 300, 200 }));
    EXPECT_EQ(layout.contentRect, (Rect { 0, 0, 300, 200 }));

    // At canvas scale 0.8 the padded canvas holds the 320 × 160 card with 20 pixels on every side.
    auto padded = VideoExportGeometry::calculateAutoPaddingLayout({ 400, 200 }, 0.8, true);
    auto fitting = makePreviewLayoutResources(project, { 400, 200 }, { 400, 200 }, padded.outputSize, padded, false);
    EXPECT_EQ(padded.outputSize, (Size { 360, 200 }));
    EXPECT_EQ(fitting.contentMaskRect, (Rect { 20, 20, 320, 160 }));
    EXPECT_EQ(fitting.finalTransform.apply({ 400, 200 }), (Point { 340, 180 }));
}

TEST(FrameRenderResourcesTests, ShadowIsStoredInThreeHundredthsOfTheCardsShorterSide)
{
    Project project = test::plainProject();
    project.look.contentShadowEnabled = true;
    project.look.contentShadowOpacity = 1.4;
    project.look.contentShadowRadius = 100;
    project.look.contentShadowOffsetY = -200;
    auto layout = makePreviewLayoutResources(project, { 1000, 600 }, { 1000, 600 }, { 1000, 600 }, std::nullopt, false);
    EXPECT_DOUBLE_EQ(layout.shadowOpacity, 1);
    EXPECT_DOUBLE_EQ(layout.shadowRadius, 160);
    EXPECT_DOUBLE_EQ(layout.shadowOffsetY, -160);
    EXPECT_TRUE(layout.precomputedShadowCI.isNull());

    project.look.contentShadowEnabled = false;
    auto off = makePreviewLayoutResources(project, { 1000, 600 }, { 1000, 600 }, { 1000, 600 }, std::nullopt, true);
    EXPECT_DOUBLE_EQ(off.shadowOpacity, 0);
    EXPECT_TRUE(off.precomputedShadowCI.isNull());
}

TEST(FrameRenderResourcesTests, DecorationsBuildTheMaskBorderAndShadowOfTheCard)
{
    Project project = test::plainProject();
    project.look.canvasScale = 0.5;
    project.look.contentCornerRadius = 30;
    project.look.contentShadowEnabled = true;
    project.look.contentShadowOpacity = 0.5;
    project.look.contentShadowRadius = 20;
    project.look.contentBorderEnabled = true;
    project.look.contentBorderColor = { 1, 0, 0, 1 };
    auto layout = makePreviewLayoutResources(project, { 120, 60 }, { 120, 60 }, { 120, 60 }, std::nullopt, true);
    const Rect card { 30, 15, 60, 30 };
    EXPECT_EQ(layout.contentMaskRect, card);
    EXPECT_DOUBLE_EQ(layout.cornerRadius, 3);
    ASSERT_FALSE(layout.contentMaskCI.isNull());
    EXPECT_EQ(qAlpha(pixelAt(layout.contentMaskCI, 60, 30)), 255);
    EXPECT_LT(qAlpha(pixelAt(layout.contentMaskCI, 30.2, 15.2)), 16);
    EXPECT_GT(layout.borderWidth, 0);
    EXPECT_TRUE(layout.contentCardRect.width > card.width);
    EXPECT_FALSE(layout.borderCI.isNull() && layout.borderUnderlayCI.isNull());
    ASSERT_FALSE(layout.precomputedShadowCI.isNull());
    // The shadow is dark under the card and fades out past it.
    EXPECT_GT(qAlpha(pixelAt(layout.precomputedShadowCI, 60, 30)), 100);
    EXPECT_EQ(qAlpha(pixelAt(layout.precomputedShadowCI, 1, 59)), 0);

    auto plain = makePreviewLayoutResources(project, { 120, 60 }, { 120, 60 }, { 120, 60 }, std::nullopt, false);
    EXPECT_TRUE(plain.borderCI.isNull() && plain.borderUnderlayCI.isNull() && plain.precomputedShadowCI.isNull());
    EXPECT_FALSE(plain.contentMaskCI.isNull());
}

TEST(FrameRenderResourcesTests, BlurModeFollowsTheRadiusAndTheMachine)
{
    struct Case {
        CanvasBackgroundMode mode;
        double radius;
        bool lowPower;
        std::optional<double> blurRadius;
        BlurBackgroundExportMode expected;
    };
    const Case cases[] = {
        { CanvasBackgroundMode::image, 30, false, 30, BlurBackgroundExportMode::followStandard },
        { CanvasBackgroundMode::image, 30, true, 30, BlurBackgroundExportMode::followReduced },
        { CanvasBackgroundMode::image, 48, false, 48, BlurBackgroundExportMode::followStandard },
        { CanvasBackgroundMode::image, 60, false, 60, BlurBackgroundExportMode::followReduced },
        { CanvasBackgroundMode::image, 500, false, 120, BlurBackgroundExportMode::followReduced },
        { CanvasBackgroundMode::image, notANumber, false, 0, BlurBackgroundExportMode::followReduced },
        { CanvasBackgroundMode::image, -5, false, 0, BlurBackgroundExportMode::followStandard },
        { CanvasBackgroundMode::gradient, 30, false, std::nullopt, BlurBackgroundExportMode::followStandard },
    };
    const Rect render { 0, 0, 16, 8 };
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::Message() << test.radius << (test.lowPower ? " low power" : ""));
        Project project = test::plainProject();
        project.look.canvasBackgroundMode = test.mode;
        project.look.canvasBackgroundBlurRadius = test.radius;
        auto background = makePreviewBackgroundResources(project, render, std::nullopt, FixedMachine(test.lowPower));
        EXPECT_EQ(background.blurRadius, test.blurRadius);
        EXPECT_EQ(background.mode, test.expected);
        EXPECT_EQ(background.baseBackground.extent(), render);
    }
    Project project = test::plainProject();
    project.look.canvasBackgroundMode = CanvasBackgroundMode::image;
    project.look.canvasBackgroundBlurRadius = 500;
    EXPECT_EQ(makePreviewBackgroundResources(project, render, BlurBackgroundExportMode::frozen, FixedMachine(false)).mode, BlurBackgroundExportMode::frozen);
}

TEST(FrameRenderResourcesTests, ResourcesCopyTheProjectsOverlayAndZoomInputs)
{
    struct Case {
        double scale;
        double stored;
    };
    for (const Case& test : { Case { 3, 2 }, Case { 0.1, 0.5 }, Case { infinity, 1 }, Case { notANumber, 1 }, Case { 1.25, 1.25 } }) {
        SCOPED_TRACE(test.scale);
        Project project = test::plainProject();
        project.keystrokeOverlayScale = test.scale;
        auto resources = makeFrameRenderResources(project, { 64, 32 }, { 64, 32 }, { 64, 32 }, std::nullopt, std::nullopt, 0.5, FixedMachine(false));
        EXPECT_DOUBLE_EQ(resources->keystrokeOverlayScale, test.stored);
    }
    Project project = test::plainProject();
    project.videoCropRect = CodableRect { 0.25, 0.25, 0.5, 0.5 };
    project.zoomSpringResponse = 0.7;
    project.keystrokeRecording = KeystrokeRecording {};
    project.keystrokeRecording->events = { KeystrokeEvent { 1, 0, 0x100, "K" } };
    auto resources = makeFrameRenderResources(project, { 64, 32 }, { 64, 32 }, { 64, 32 }, std::nullopt, std::nullopt, 0.5, FixedMachine(false));
    EXPECT_EQ(resources->sourceCropRect, (Rect { 0.25, 0.25, 0.5, 0.5 }));
    EXPECT_EQ(resources->renderSize, (Size { 64, 32 }));
    EXPECT_DOUBLE_EQ(resources->zoomSpringResponse, 0.7);
    EXPECT_DOUBLE_EQ(resources->motionBlurAmount, 0.5);
    ASSERT_EQ(resources->keystrokeEvents.size(), 1u);
    EXPECT_EQ(resources->keystrokeEvents[0].keyLabel, "K");
    EXPECT_EQ(resources->layout.renderRect, (Rect { 0, 0, 64, 32 }));
}

TEST(FrameRenderResourcesTests, AFixedBackgroundIsTheBaseImageEveryFrame)
{
    Project project = test::plainProject();
    project.look.canvasBackgroundMode = CanvasBackgroundMode::gradient;
    project.look.canvasBackgroundBlurRadius = 60;
    auto resources = makeFrameRenderResources(project, { 32, 16 }, { 32, 16 }, { 32, 16 }, std::nullopt, std::nullopt, 0, FixedMachine(false));
    ExtentImage frame = test::filledImage(32, 16, Qt::red);
    for (int index = 0; index < 2; ++index)
        EXPECT_EQ(resources->backgroundCI(frame).pixels().cacheKey(), resources->baseBackgroundCI.pixels().cacheKey());
}

TEST(FrameRenderResourcesTests, FollowingBackgroundsBlurEachFrame)
{
    Project project = test::plainProject();
    project.look.canvasBackgroundMode = CanvasBackgroundMode::image;
    project.look.canvasBackgroundBlurRadius = 4;
    auto resources = makeFrameRenderResources(project, { 32, 16 }, { 32, 16 }, { 32, 16 }, std::nullopt, std::nullopt, 0, FixedMachine(false));
    ASSERT_EQ(resources->blurBackgroundMode, BlurBackgroundExportMode::followStandard);
    // Taller than the canvas, so the cover overflows and the middle is the frame's colour, dimmed.
    ExtentImage red = resources->backgroundCI(test::filledImage(32, 64, Qt::red));
    ExtentImage green = resources->backgroundCI(test::filledImage(32, 64, Qt::green));
    EXPECT_NEAR(qRed(pixelAt(red, 16, 8)), 178, 2);
    EXPECT_NEAR(qGreen(pixelAt(green, 16, 8)), 178, 2);
}

TEST(FrameRenderResourcesTests, FrozenBackgroundIsBuiltOnceForFramesComposedAtOnce)
{
    Project project = test::plainProject();
    project.look.canvasBackgroundMode = CanvasBackgroundMode::image;
    project.look.canvasBackgroundBlurRadius = 2;
    auto resources = makeFrameRenderResources(project, { 32, 16 }, { 32, 16 }, { 32, 16 }, std::nullopt, BlurBackgroundExportMode::frozen, 0, FixedMachine(false));
    std::atomic<int> builds = 0;
    auto frozenSource = [&] {
        ++builds;
        return test::filledImage(32, 64, Qt::blue);
    };
    std::barrier start(2);
    ExtentImage first;
    ExtentImage second;
    std::thread one([&] {
        start.arrive_and_wait();
        first = resources->backgroundCI(test::filledImage(32, 16, Qt::red), frozenSource);
    });
    std::thread two([&] {
        start.arrive_and_wait();
        second = resources->backgroundCI(test::filledImage(32, 16, Qt::green), frozenSource);
    });
    one.join();
    two.join();
    EXPECT_EQ(builds.load(), 1);
    EXPECT_EQ(first.pixels().cacheKey(), second.pixels().cacheKey());
    // Made from the frozen source, not from either frame.
    EXPECT_NEAR(qBlue(pixelAt(first, 16, 8)), 178, 2);
    EXPECT_EQ(qRed(pixelAt(first, 16, 8)), 0);
    EXPECT_EQ(resources->backgroundCI(test::filledImage(32, 16, Qt::red), frozenSource).pixels().cacheKey(), first.pixels().cacheKey());
    EXPECT_EQ(builds.load(), 1);
}

}
}
