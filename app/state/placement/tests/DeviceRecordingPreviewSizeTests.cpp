#include "app/state/placement/DeviceRecordingPreviewSize.h"

#include <gtest/gtest.h>

namespace kestrovane::deviceRecordingPreviewSizeTests {

using namespace kestrovane;

TEST(DeviceRecordingPreviewSizeTest, ThePreviewIs320PointsHighWithItsWidthClamped)
{
    struct Case {
        double width;
        double height;
        std::optional<double> previewWidth;
    };
    const Case cases[] = {
        { 1170, 2532, 1170.0 / 2532.0 * 320 },
        { 1920, 1080, 480 },
        { 100, 1000, 120 },
        { 1000, 1000, 320 },
        { 0, 1000, std::nullopt },
        { 1000, 0.5, std::nullopt },
        { -4, -4, std::nullopt },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.width);
        const auto size = DeviceRecordingPreviewSize::fitting(testCase.width, testCase.height);
        ASSERT_EQ(size.has_value(), testCase.previewWidth.has_value());
        if (size) {
            EXPECT_NEAR(size->width, *testCase.previewWidth, 1e-9);
            EXPECT_EQ(size->height, 320);
        }
    }
    EXPECT_NEAR(DeviceRecordingPreviewSize::fitting(1170, 2532)->width, 147.87, 0.01);
}

}
