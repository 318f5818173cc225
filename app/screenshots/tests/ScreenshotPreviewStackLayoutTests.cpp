#include "app/screenshots/ScreenshotPreviewStackLayout.h"

#include <gtest/gtest.h>

#include <vector>

namespace kestrovane::screenshotPreviewStackLayoutTests {

TEST(ScreenshotPreviewStackLayout, CanvasSizeForCountsAndTheBanner)
{
    struct Case {
        const char* name;
        std::size_t count;
        bool banner;
        double bannerWidth;
        Size size;
    };
    const std::vector<Case> cases {
        { "no card counts as one", 0, false, 540, { 321, 226 } },
        { "one card", 1, false, 540, { 321, 226 } },
        { "two cards fan out", 2, false, 540, { 321, 247 } },
        { "three cards", 3, false, 540, { 321, 268 } },
        { "more than three stack behind", 7, false, 540, { 321, 268 } },
        { "the banner widens the canvas", 1, true, 540, { 576, 226 } },
        { "a banner narrower than it can be drawn keeps the card width", 2, true, 284, { 321, 247 } },
        { "the narrowest banner", 1, true, 285, { 321, 226 } },
        { "without the banner its width does not count", 1, false, 900, { 321, 226 } },
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        const ScreenshotPreviewStackLayout layout { .entryCount = item.count, .showsPermissionBanner = item.banner };
        EXPECT_EQ(layout.canvasSize(item.bannerWidth), item.size);
    }
}

}
