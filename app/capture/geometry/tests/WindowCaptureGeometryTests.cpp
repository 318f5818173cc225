#include "app/capture/geometry/ScreenCoordinateHelpers.h"
#include "app/capture/geometry/WindowCaptureGeometry.h"

#include <gtest/gtest.h>

#include <limits>
#include <variant>

namespace kestrovane::windowCaptureGeometryTests {

using namespace kestrovane;

namespace {

using Failure = WindowCaptureGeometry::Failure;
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

std::variant<Rect, Failure> sourceRect(const WindowCaptureCrop& crop, Size windowSize, double scale)
{
    try {
        return WindowCaptureGeometry::sourceRect(crop, windowSize, scale);
    } catch (const Failure& failure) {
        return failure;
    }
}

const std::string outsideText = "windowArea must lie inside the window's frame from list_capture_targets (record targets): the window is ";

}

TEST(WindowCaptureGeometryTests, CropsGiveAlignedSourceRectanglesOrTheFirstFailureWithItsText)
{
    const auto area = WindowCaptureCrop::windowArea;
    const auto titleBar = WindowCaptureCrop::excludeTitleBar();
    const struct {
        const char* name;
        WindowCaptureCrop crop;
        Size window;
        double scale;
        std::variant<Rect, Failure> expected;
        const char* text;
    } cases[] = {
        { "the whole window less its title bar", titleBar, { 400, 300 }, 2, Rect { 0, 28, 400, 272 }, "" },
        { "a window just tall enough", titleBar, { 400, 29 }, 1, Rect { 0, 28, 400, 1 }, "" },
        { "a window shorter than the cut", titleBar, { 400, 28.5 }, 1, Failure::windowShorterThanTitleBar(28.5),
            "excludeTitleBar needs a window taller than the 28-point title bar; this window is 28.50 points tall" },
        { "a window of height not a number", titleBar, { 400, notANumber }, 1, Failure::windowSizeUnavailable(),
            "the window's size could not be measured, so a window crop cannot be applied" },
        { "a window too narrow, before the crop is looked at", area({ notANumber, 0, 1, 1 }), { 0.5, 300 }, 1, Failure::windowSizeUnavailable(), "" },
        { "an infinite window", titleBar, { infinity, 300 }, 1, Failure::windowSizeUnavailable(), "" },
        { "an overhang within the tolerance is trimmed, then aligned at scale 1", area({ -0.5, -0.5, 100, 100 }), { 200, 200 }, 1, Rect { 0, 0, 100, 100 }, "" },
        { "the trimmed overhang keeps its alignment at scale 2", area({ -0.5, -0.5, 100, 100 }), { 200, 200 }, 2, Rect { 0, 0, 99.5, 99.5 }, "" },
        { "an overhang beyond the tolerance", area({ -2, 0, 100, 100 }), { 200, 200 }, 1, Failure::rectOutsideWindow({ -2, 0, 100, 100 }, { 200, 200 }),
            "x=-2 y=0 w=100 h=100" },
        { "a negative width is standardised first", area({ 110, 10, -100, 50 }), { 200, 200 }, 1, Rect { 10, 10, 100, 50 }, "" },
        { "a negative width reaching outside", area({ 50, 10, -100.25, 50 }), { 200, 200 }, 1,
            Failure::rectOutsideWindow({ -50.25, 10, 100.25, 50 }, { 200, 200 }), "x=-50.25 y=10 w=100.25 h=50" },
        { "an area beside the window", area({ 250, 0, 10, 10 }), { 200, 200 }, 1, Failure::rectOutsideWindow({ 250, 0, 10, 10 }, { 200, 200 }), "" },
        { "an area touching only the tolerated edge", area({ 200, 0, 0.5, 10 }), { 200, 200 }, 1,
            Failure::rectOutsideWindow({ 200, 0, 0.5, 10 }, { 200, 200 }), "" },
        { "an area widened to the pixel grid at scale 2", area({ 10.3, 10.3, 20, 20 }), { 200, 200 }, 2, Rect { 10, 10, 20.5, 20.5 }, "" },
        { "scale 0 acts as 1", area({ 10.3, 10.3, 20, 20 }), { 200, 200 }, 0, Rect { 10, 10, 21, 21 }, "" },
        { "a negative scale acts as 1", area({ 10.3, 10.3, 20, 20 }), { 200, 200 }, -2, Rect { 10, 10, 21, 21 }, "" },
        { "a scale not a number acts as 1", area({ 10.3, 10.3, 20, 20 }), { 200, 200 }, notANumber, Rect { 10, 10, 21, 21 }, "" },
        { "an area of zero width", area({ 10, 10, 0, 20 }), { 200, 200 }, 1, Failure::unusableRect(),
            "windowArea must be a finite rect with width and height greater than 0" },
        { "an area holding not a number", area({ 10, notANumber, 10, 20 }), { 200, 200 }, 1, Failure::unusableRect(), "" },
        { "an infinite area", area(Rect::infinite()), { 200, 200 }, 1, Failure::unusableRect(), "" },
        { "the null area", area(Rect::null()), { 200, 200 }, 1, Failure::unusableRect(), "" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const auto result = sourceRect(testCase.crop, testCase.window, testCase.scale);
        if (const auto* expectedRect = std::get_if<Rect>(&testCase.expected)) {
            ASSERT_TRUE(std::holds_alternative<Rect>(result)) << std::get<Failure>(result).description();
            EXPECT_EQ(std::get<Rect>(result), *expectedRect);
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<Failure>(result));
        const auto& failure = std::get<Failure>(result);
        EXPECT_EQ(failure, std::get<Failure>(testCase.expected));
        EXPECT_NE(failure.description().find(testCase.text), std::string::npos) << failure.description();
    }
}

TEST(WindowCaptureGeometryTests, TheOutsideMessageWritesWholeNumbersAsIntegersAndOthersWithTwoDecimals)
{
    const struct {
        Rect requested;
        Size window;
        std::string text;
    } cases[] = {
        { { -2, 0, 100, 100 }, { 200, 200 }, "200x200 points and the requested rect is x=-2 y=0 w=100 h=100" },
        { { -0.004, 1.995, 10.126, 3 }, { 200.5, 1e15 }, "200.50x1000000000000000.00 points and the requested rect is x=0 y=2 w=10.13 h=3" },
        { { notANumber, 0, 1, 1 }, { 1, 1 }, "1x1 points and the requested rect is x=nan y=0 w=1 h=1" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.text);
        EXPECT_EQ(Failure::rectOutsideWindow(testCase.requested, testCase.window).description(), outsideText + testCase.text);
    }
    EXPECT_NE(Failure::rectOutsideWindow({ 0, 0, 1, 1 }, { 2, 2 }), Failure::rectOutsideWindow({ 0, 0, 1, 2 }, { 2, 2 }));
    EXPECT_NE(Failure::windowShorterThanTitleBar(10), Failure::windowShorterThanTitleBar(11));
    EXPECT_NE(Failure::unusableRect(), Failure::windowSizeUnavailable());
}

TEST(WindowCaptureGeometryTests, PixelAlignmentCoversTheRectangleOnTheGridOfItsScale)
{
    const struct {
        Rect rect;
        double scale;
        Rect expected;
    } cases[] = {
        { { 10.3, 10.3, 20, 20 }, 2, { 10, 10, 20.5, 20.5 } },
        { { 30.3, 10.2, -20, 0.1 }, 1, { 10, 10, 21, 1 } },
        { { 0.1, 0.1, 0.2, 0.2 }, 3, { 0, 0, 1.0 / 3, 1.0 / 3 } },
        { { 10.3, 10.3, -20, 20 }, 0, { -9.7, 10.3, 20, 20 } },
        { { 10.3, 10.3, 20, 20 }, notANumber, { 10.3, 10.3, 20, 20 } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.scale);
        const Rect aligned = ScreenCoordinateHelpers::pixelAlignedRect(testCase.rect, testCase.scale);
        EXPECT_DOUBLE_EQ(aligned.x, testCase.expected.x);
        EXPECT_DOUBLE_EQ(aligned.y, testCase.expected.y);
        EXPECT_DOUBLE_EQ(aligned.width, testCase.expected.width);
        EXPECT_DOUBLE_EQ(aligned.height, testCase.expected.height);
    }
}

}
