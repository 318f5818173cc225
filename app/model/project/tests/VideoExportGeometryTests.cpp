#include "app/model/tests/ProjectTestSupport.h"

#include "app/model/project/VideoExportGeometry.h"
#include "app/model/look/DeviceFrameMetrics.h"
#include "tests/support/NonFiniteNumbers.h"

#include <cmath>
#include <limits>

namespace kestrovane::videoExportGeometryTests {
namespace {

using test::notANumber;
using test::infinity;

TEST(VideoExportGeometryTests, AutoPaddingKeepsTheShorterSideAndPadsEquallyWithTheClampedCanvasScale)
{
    struct Case {
        Size source;
        double canvasScale;
        bool round;
        Size expectedOutput;
        double expectedScale;
    };
    const Case cases[] = {
        { { 1920, 1080 }, 0.8, true, { 1752, 1080 }, 0.8 },
        { { 1920, 1080 }, 0.2, false, { 1500, 1080 }, 0.5 },
        { { 1920, 1080 }, 1.7, false, { 1920, 1080 }, 1 },
        { { 1920, 1080 }, notANumber, false, { 1920, 1080 }, 1 },
        { { 1920, 1080 }, -infinity, false, { 1920, 1080 }, 1 },
        { { 0, 0 }, 1, true, { 2, 2 }, 1 },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::Message() << test.source.width << "x" << test.source.height << " at " << test.canvasScale);
        auto layout = VideoExportGeometry::calculateAutoPaddingLayout(test.source, test.canvasScale, test.round);
        EXPECT_DOUBLE_EQ(layout.outputSize.width, test.expectedOutput.width);
        EXPECT_DOUBLE_EQ(layout.outputSize.height, test.expectedOutput.height);
        EXPECT_DOUBLE_EQ(layout.effectiveCanvasScale, test.expectedScale);
    }
    auto example = VideoExportGeometry::calculateAutoPaddingLayout({ 1920, 1080 }, 0.8, true);
    EXPECT_EQ(example.scaledSourceSize, (Size { 1920, 1080 }));
    EXPECT_DOUBLE_EQ(example.outputScale, 1);
}

TEST(VideoExportGeometryTests, RoundingAnOddCanvasUpScalesTheSourceWithIt)
{
    auto layout = VideoExportGeometry::calculateAutoPaddingLayout({ 1001, 999 }, 1, true);
    EXPECT_EQ(layout.outputSize, (Size { 1002, 1000 }));
    // The smaller of the two axis ratios, so the scaled source fits the canvas on both axes.
    EXPECT_DOUBLE_EQ(layout.outputScale, 1002.0 / 1001);
    EXPECT_DOUBLE_EQ(layout.scaledSourceSize.width, 1002);
    EXPECT_LT(layout.scaledSourceSize.height, 1000);
    EXPECT_GT(layout.scaledSourceSize.height, 999);
}

TEST(VideoExportGeometryTests, BlurDownsampleTargetsALongSideByRadiusAndNeverGoesBelowAQuarter)
{
    struct Case {
        Size render;
        double radius;
        double expected;
    };
    const Case cases[] = {
        { { 3840, 2160 }, 15, 1 },
        { { 3840, 2160 }, 16, 1600.0 / 3840 },
        { { 3000, 1000 }, 40, 0.32 },
        { { 1280, 720 }, 24, 1 },
        { { 8000, 100 }, 60, 0.25 },
        { { 3840, 2160 }, notANumber, 1 },
        { { 0, 0 }, 60, 1 },
        { { notANumber, notANumber }, 60, 1 },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::Message() << test.render.width << " radius " << test.radius);
        EXPECT_DOUBLE_EQ(VideoExportGeometry::blurBackgroundDownsampleScale(test.render, test.radius), test.expected);
    }
}

TEST(VideoExportGeometryTests, CornerRadiusIsInThreeHundredthsOfTheCardOrScalesTheWindowsOwnCorner)
{
    TestPreferences preferences;
    Project project = makeProject(preferences.defaults);
    project.look.contentCornerRadius = 30;
    EXPECT_DOUBLE_EQ(VideoExportGeometry::computeContentCornerRadius(project, { 1920, 1080 }, 1080), 108);
    EXPECT_DOUBLE_EQ(VideoExportGeometry::computeContentCornerRadius(project, { 1920, 1080 }, 0), 0);
    EXPECT_DOUBLE_EQ(VideoExportGeometry::computeContentCornerRadius(project, { 1920, 1080 }, notANumber), 0);

    project.isWindowCapture = true;
    project.windowCornerRadius = 10;
    project.recordingPixelScale = 2;
    EXPECT_DOUBLE_EQ(VideoExportGeometry::computeContentCornerRadius(project, { 1000, 800 }, 400), 10);
    EXPECT_DOUBLE_EQ(VideoExportGeometry::computeContentCornerRadius(project, { 1000, 0 }, 400), 0);
    project.windowCornerRadius = -5;
    EXPECT_DOUBLE_EQ(VideoExportGeometry::computeContentCornerRadius(project, { 1000, 800 }, 400), 0);
}

TEST(VideoExportGeometryTests, SourcePixelSizeAppliesOnlyAnEffectiveCrop)
{
    struct Case {
        std::optional<Rect> crop;
        Size expected;
    };
    const Case cases[] = {
        { std::nullopt, { 1920, 1080 } },
        { Rect { 0.25, 0.25, 0.5, 0.5 }, { 960, 540 } },
        { Rect { 0.75, 0.75, -0.5, -0.5 }, { 960, 540 } },
        { Rect { 0.25, 0.25, 0.0001, 0.5 }, { 1920, 1080 } },
        { Rect { 0.25, 0.25, 0.005, 0.5 }, { 1920, 1080 } },
        { Rect { 0.0005, 0, 1, 0.9995 }, { 1920, 1080 } },
        { Rect { 0.5, 0.5, 2, 2 }, { 960, 540 } },
        { Rect { notANumber, 0, 0.5, 0.5 }, { 1920, 1080 } },
        { Rect { 0, 0, 0.0001, 0.5 }, { 1920, 1080 } },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.crop ? testing::Message() << test.crop->x << "," << test.crop->y << "," << test.crop->width << "," << test.crop->height
                               : testing::Message() << "no crop");
        EXPECT_EQ(VideoExportGeometry::sourcePixelSize({ 1920, 1080 }, test.crop), test.expected);
    }
    // A tiny picture keeps at least one pixel on each side.
    EXPECT_EQ(VideoExportGeometry::sourcePixelSize({ 10, 10 }, Rect { 0, 0, 0.05, 0.05 }), (Size { 1, 1 }));
}


TEST(VideoExportGeometryTests, RenderSizeIsTheLargestRectangleOfThePresetsAspectInEvenPixels)
{
    struct Case {
        const char* name;
        Size source;
        ExportPreset preset;
        Size expected;
    };
    const std::vector<Case> cases {
        { "wide from a square", { 1000, 1000 }, ExportPreset::wide16x9, { 1000, 564 } },
        { "vertical from wide", { 1920, 1080 }, ExportPreset::vertical9x16, { 608, 1080 } },
        { "square takes the shorter side", { 1920, 1080 }, ExportPreset::square1x1, { 1080, 1080 } },
        { "auto keeps the source", { 1001, 999 }, ExportPreset::automatic, { 1002, 1000 } },
        { "empty source", { 0, 0 }, ExportPreset::wide16x9, { 2, 2 } },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(VideoExportGeometry::calculateRenderSize(test.source, test.preset), test.expected);
    }
}

TEST(VideoExportGeometryTests, ResolutionScaleIsClampedSoTheRenderFitsTheEncoder)
{
    struct Case {
        const char* name;
        Size source;
        ExportPreset preset;
        double requested;
        double expected;
    };
    const std::vector<Case> cases {
        { "8K source", { 7680, 4320 }, ExportPreset::automatic, 1, 0.5 },
        { "twice a 4K source", { 3840, 2160 }, ExportPreset::automatic, 2, 1 },
        { "small source keeps its scale", { 100, 100 }, ExportPreset::automatic, 2, 2 },
        { "zero means 1", { 100, 100 }, ExportPreset::automatic, 0, 1 },
        { "not a number means 1", { 100, 100 }, ExportPreset::automatic, notANumber, 1 },
        { "never below a hundredth", { 1'000'000, 1 }, ExportPreset::automatic, 1, 0.01 },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_DOUBLE_EQ(VideoExportGeometry::clampedVideoExportResolutionScale(test.source, test.preset, test.requested, 1, DeviceFrameStyle::none,
                             DeviceFrameOrientation::automatic),
            test.expected);
    }
    // A device frame grows the render beyond the content: the scale comes down until the framed render fits.
    const double framed = VideoExportGeometry::clampedVideoExportResolutionScale({ 3840, 2160 }, ExportPreset::automatic, 1, 0.8,
        DeviceFrameStyle::macBook, DeviceFrameOrientation::automatic);
    EXPECT_LT(framed, 1);
    const auto frame = nativeFrameSize(DeviceFrameStyle::macBook, { 3840 * framed, 2160 * framed }, DeviceFrameOrientation::automatic);
    ASSERT_TRUE(frame);
    const Size output = VideoExportGeometry::calculateAutoPaddingLayout(*frame, 1, true).outputSize;
    EXPECT_LE(output.width, 3840);
    EXPECT_LE(output.height, 3840);
}

TEST(VideoExportGeometryTests, FittedScaleApproachesARenderThatDoesNotGrowInProportionInBoundedPasses)
{
    // A fixed margin around the content: each pass overshoots a little less.
    auto margined = [](double scale) { return Size { 1000 * scale + 10, 100 }; };
    const double fitted = VideoExportGeometry::fittedScale(1, { 500, 500 }, margined);
    EXPECT_LE(margined(fitted).width, 500);
    EXPECT_GT(margined(fitted).width, 499.99);
    // A wider margin is still a hair over after eight passes: the passes are bounded, not the error.
    auto wideMargin = [](double scale) { return Size { 1000 * scale + 100, 100 }; };
    const double bounded = VideoExportGeometry::fittedScale(1, { 500, 500 }, wideMargin);
    EXPECT_GT(wideMargin(bounded).width, 500);
    EXPECT_NEAR(wideMargin(bounded).width, 500, 0.001);

    // A render that never fits stops after eight passes, each halving and shrinking by the step.
    auto neverFits = [](double) { return Size { 1000, 1000 }; };
    EXPECT_NEAR(VideoExportGeometry::fittedScale(1, { 500, 500 }, neverFits), std::pow(0.5 * 0.999999, 8), 1e-12);

    struct Case {
        const char* name;
        Size size;
    };
    const Case stops[] = {
        { "already fits", { 400, 300 } },
        { "not a number", { notANumber, 300 } },
        { "infinite", { infinity, 300 } },
        { "empty", { 0, 300 } },
    };
    for (const Case& test : stops) {
        SCOPED_TRACE(test.name);
        EXPECT_DOUBLE_EQ(VideoExportGeometry::fittedScale(0.75, { 500, 500 }, [&](double) { return test.size; }), 0.75);
    }
}

TEST(VideoExportGeometryTests, ExportOutputSizeLaysTheAutoCanvasAroundANativeDeviceFrame)
{
    const Size content { 1920, 1080 };
    EXPECT_EQ(VideoExportGeometry::exportOutputSize(content, ExportPreset::square1x1, 0.8, DeviceFrameStyle::macBook, DeviceFrameOrientation::automatic),
        (Size { 1080, 1080 }));
    EXPECT_EQ(VideoExportGeometry::exportOutputSize(content, ExportPreset::automatic, 0.8, DeviceFrameStyle::none, DeviceFrameOrientation::automatic),
        (Size { 1752, 1080 }));
    const auto frame = nativeFrameSize(DeviceFrameStyle::macBook, content, DeviceFrameOrientation::automatic);
    ASSERT_TRUE(frame);
    EXPECT_EQ(VideoExportGeometry::exportOutputSize(content, ExportPreset::automatic, 0.8, DeviceFrameStyle::macBook, DeviceFrameOrientation::automatic),
        VideoExportGeometry::calculateAutoPaddingLayout(*frame, 1, true).outputSize);
}

}
}
