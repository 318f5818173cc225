#include "app/ui/kit/Utilities/PixelSnapping.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace kestrovane::pixelSnappingTests {

TEST(PixelSnapping, RoundsToTheDeviceGridWithHalvesAwayFromZero)
{
    struct Case {
        double value;
        double scale;
        double snapped;
    };
    const std::vector<Case> cases {
        { 95.5, 1, 96 }, { -95.5, 1, -96 }, { 95.5, 2, 95.5 }, { 100.25, 2, 100.5 }, { -100.25, 2, -100.5 }, { 35.9, 2, 36 },
        { 35.25, 2, 35.5 }, { 1.0 / 3, 3, 1.0 / 3 }, { 10.2, 0, 10.2 }, { 10.2, -2, 10.2 },
        { 10.2, std::numeric_limits<double>::quiet_NaN(), 10.2 }, { 10.2, std::numeric_limits<double>::infinity(), 10.2 },
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(std::to_string(item.value) + " at " + std::to_string(item.scale));
        EXPECT_DOUBLE_EQ(snappedToPixel(item.value, item.scale), item.snapped);
    }
}

}
