#include "services/ocr/service/OCRImageScaling.h"

#include <gtest/gtest.h>

namespace kestrovane::ocrImageScalingTests {

using Size = OCRImageScaling::PixelSize;

TEST(OCRImageScalingTests, TheLongerSideBecomesTheLimitAndNothingIsEnlarged)
{
    struct Case {
        const char* name;
        Size image;
        std::int64_t maxDimension;
        std::optional<Size> expected;
    };
    const Case cases[] = {
        { "4000 × 3000 to 1600", { 4000, 3000 }, 1600, Size { 1600, 1200 } },
        { "301 × 200 to 300", { 301, 200 }, 300, Size { 300, 199 } },
        { "a half rounds away from zero", { 1000, 25 }, 100, Size { 100, 3 } },
        { "the shorter side stays at least 1", { 1000, 3 }, 100, Size { 100, 1 } },
        { "a portrait image", { 25, 1000 }, 100, Size { 3, 100 } },
        { "at the limit", { 300, 200 }, 300, std::nullopt },
        { "below the limit", { 300, 200 }, 3000, std::nullopt },
        { "a limit of 0 acts as 1", { 1000, 25 }, 0, Size { 1, 1 } },
        { "a negative limit acts as 1", { 1000, 600 }, -5, Size { 1, 1 } },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(OCRImageScaling::scaledSize(entry.image, entry.maxDimension), entry.expected);
    }
}

}
