#include "app/state/imports/MediaImportFiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace kestrovane::mediaImportFilesTests {

TEST(ImportedImageSize, TheDecodeSizeKeepsWithinThePixelAndSideLimitsWithoutEnlarging)
{
    struct Case {
        const char* name;
        std::int64_t width;
        std::int64_t height;
        std::optional<int> size;
    };
    const std::vector<Case> cases {
        { "pixel limit binds", 10'000, 10'000, 6928 },
        { "side limit binds", 20'000, 1'000, 8192 },
        { "side limit binds upright", 1'000, 20'000, 8192 },
        { "smaller than both", 4'000, 3'000, 4000 },
        { "exactly the pixel limit", 8'000, 6'000, 8000 },
        { "one pixel", 1, 1, 1 },
        { "a line far over the limits stays at least 1", 1, std::numeric_limits<std::int32_t>::max(), 8192 },
        { "zero width", 0, 100, std::nullopt },
        { "zero height", 100, 0, std::nullopt },
        { "negative", -5, 100, std::nullopt },
        { "both negative", -5, -5, std::nullopt },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(MediaImportFiles::importedImageThumbnailMaxPixelSize(testCase.width, testCase.height), testCase.size);
    }
}

}
