#include "app/storage/history/ScreenshotError.h"
#include "app/storage/history/ScreenshotService.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace screenshotCaptureResultTests {

using namespace kestrovane;

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

}

TEST(ScreenshotCaptureResult, DerivedPixelScaleSnapsToWholesHalvesOrHundredthsAndIsAtLeastOne)
{
    struct Case {
        std::string name;
        int pixelWidth;
        int pixelHeight;
        Size points;
        double scale;
    };
    const Case cases[] = {
        { "retina", 2880, 1800, { 1440, 900 }, 2 },
        { "just below two", 1925, 1925, { 1000, 1000 }, 2 },
        { "within the tolerance of two", 1921, 1921, { 1000, 1000 }, 2 },
        { "at the tolerance of two", 1920, 1920, { 1000, 1000 }, 1.92 },
        { "a half", 1460, 1460, { 1000, 1000 }, 1.5 },
        { "just within a half", 1575, 1575, { 1000, 1000 }, 1.5 },
        { "at the tolerance of a half", 1580, 1580, { 1000, 1000 }, 1.58 },
        { "a half from below", 1450, 1450, { 1000, 1000 }, 1.5 },
        { "hundredths", 1234, 1234, { 1000, 1000 }, 1.23 },
        { "elsewhere", 1300, 1300, { 1000, 1000 }, 1.3 },
        { "near three", 3050, 3050, { 1000, 1000 }, 3 },
        { "unequal axes are averaged", 2000, 1000, { 1000, 1000 }, 1.5 },
        { "unequal axes to hundredths", 2200, 1000, { 1000, 1000 }, 1.6 },
        { "below one", 500, 500, { 1000, 1000 }, 1 },
        { "zero pixels", 0, 100, { 100, 100 }, 1 },
        { "negative pixels", 100, -5, { 100, 100 }, 1 },
        { "zero points", 100, 100, { 0, 100 }, 1 },
        { "negative points", 100, 100, { 100, -1 }, 1 },
        { "infinite points", 100, 100, { infinity, 100 }, 1 },
        { "undefined points", 100, 100, { 100, nan }, 1 },
        { "tiny points", 100, 100, { 1e-320, 1e-320 }, 1 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_DOUBLE_EQ(ScreenshotService::derivedPixelScale(testCase.pixelWidth, testCase.pixelHeight, testCase.points), testCase.scale);
    }
}

TEST(ScreenshotCaptureResult, HistoryResolutionIsSeventyTwoDotsPerInchTimesTheScale)
{
    const std::pair<double, double> cases[] = { { 0.5, 72 }, { 1, 72 }, { 1.5, 108 }, { 2, 144 }, { 3, 216 }, { -2, 72 }, { infinity, 72 },
        { -infinity, 72 }, { nan, 72 } };
    for (const auto& [scale, dpi] : cases) {
        SCOPED_TRACE(scale);
        EXPECT_EQ(ScreenshotService::historyDPI(scale), dpi);
    }
}

TEST(ScreenshotCaptureResult, ErrorsCarryTheirTextsAndCancellingHasNone)
{
    EXPECT_EQ(ScreenshotError::saveFailed().message(), "The screenshot couldn’t be saved");
    EXPECT_EQ(ScreenshotError::captureFailed().message(), "The screenshot couldn’t be captured");
    EXPECT_EQ(ScreenshotError::cancelled().message(), "");
    EXPECT_EQ(ScreenshotError::cancelled(), ScreenshotError::cancelled());
    EXPECT_FALSE(ScreenshotError::cancelled() == ScreenshotError::saveFailed());
    EXPECT_EQ(ScreenshotError::captureFailed().kind(), ScreenshotError::Kind::captureFailed);
}

}
