#include "app/state/placement/FloatingWindowReposition.h"
#include "app/state/placement/HomeToolbarPlacement.h"

#include <gtest/gtest.h>

#include <limits>

namespace kestrovane::homeToolbarPlacementTests {

using namespace kestrovane;

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

// A laptop screen whose bottom 25 points a panel takes.
const Rect laptopFrame { 0, 0, 1440, 900 };
const Rect laptopVisible { 0, 25, 1440, 850 };

}

TEST(HomeToolbarPlacementFrame, TheOriginIsTheDefaultOrGivenAndKeptInsideTheVisibleFrame)
{
    struct Case {
        const char* name;
        Rect frame;
        Rect visible;
        Size size;
        std::optional<double> originX;
        std::optional<double> originY;
        Rect expected;
    };
    const Case cases[] = {
        { "default: centred, 128 above the bottom", laptopFrame, laptopVisible, { 802, 66 }, {}, {}, { 319, 153, 802, 66 } },
        { "visible frame narrower than the toolbar", { 0, 0, 600, 900 }, { 10, 0, 590, 900 }, { 802, 66 }, {}, {}, { 10, 128, 802, 66 } },
        { "visible frame lower than the toolbar", { 0, 0, 1000, 100 }, { 0, 40, 1000, 60 }, { 802, 66 }, {}, {}, { 99, 40, 802, 66 } },
        { "too low for the distance: at the top", { 0, 0, 1000, 150 }, { 0, 0, 1000, 150 }, { 802, 66 }, {}, {}, { 99, 84, 802, 66 } },
        { "anchor below the visible frame raised to it", laptopFrame, laptopVisible, { 802, 66 }, 100, 3, { 100, 25, 802, 66 } },
        { "anchor too far right pulled to the right edge", laptopFrame, laptopVisible, { 802, 66 }, 1000, 400, { 638, 400, 802, 66 } },
        { "anchor left of the visible frame", { 1440, 0, 1920, 1080 }, { 1440, 0, 1920, 1080 }, { 660, 66 }, 12, {}, { 1440, 128, 660, 66 } },
        { "no screen: the origin", {}, {}, { 802, 66 }, {}, {}, { 0, 0, 802, 66 } },
        { "visible frame not finite: the whole frame", { 0, 0, 1000, 800 }, { nan, 0, 10, 10 }, { 802, 66 }, {}, {}, { 99, 128, 802, 66 } },
        { "frames given upside down are standardized", { 1000, 800, -1000, -800 }, { 1000, 800, -1000, -800 }, { 802, 66 }, {}, {}, { 99, 128, 802, 66 } },
        { "screen frame infinite, visible frame empty", { 0, 0, infinity, 10 }, { 5, 5, 0, 0 }, { 100, 10 }, 50, 50, { 0, 0, 100, 10 } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(HomeToolbarPlacement::toolbarFrame(testCase.frame, testCase.visible, testCase.size, testCase.originX, testCase.originY),
            testCase.expected);
    }
}

TEST(HomeToolbarPlacementFrame, ARelayoutKeepsTheAnchorOrTheLeftEdgeOnlyOnItsOwnScreen)
{
    using HomeToolbarPlacement::Anchors;
    using HomeToolbarPlacement::Origin;
    const Anchors none;
    const Anchors xOnly { 300, std::nullopt };
    const Anchors both { 300, HomeToolbarPlacement::PositionAnchor { 200, 500 } };
    const Rect onScreen { 400, 153, 802, 66 };
    struct Case {
        const char* name;
        std::optional<Rect> current;
        Anchors anchors;
        Origin expected;
    };
    const Case cases[] = {
        { "hidden: centred at the default height", std::nullopt, both, {} },
        { "on this screen, the position anchor wins", onScreen, both, { 200, 500 } },
        { "on this screen, the x anchor", onScreen, xOnly, { 300, std::nullopt } },
        { "on this screen, no anchor: the current left edge", onScreen, none, { 400, std::nullopt } },
        { "upside-down frame read by its centre", Rect { 1202, 219, -802, -66 }, none, { 400, std::nullopt } },
        { "centre on another screen", Rect { 1500, 153, 802, 66 }, both, {} },
        { "centre on the far edge belongs to the next screen", Rect { 1040, 100, 800, 66 }, both, {} },
        { "a frame without area", Rect { 400, 153, 0, 66 }, both, {} },
        { "a frame that is not finite", Rect { nan, 153, 802, 66 }, both, {} },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(HomeToolbarPlacement::relayoutOrigin(laptopFrame, testCase.current, testCase.anchors), testCase.expected);
    }
}

TEST(HomeToolbarPlacementFrame, UsableRectStandardizesOrFallsBack)
{
    const Rect fallback { 1, 2, 3, 4 };
    struct Case {
        const char* name;
        Rect rect;
        Rect expected;
    };
    const Case cases[] = {
        { "a usable rectangle", { 5, 6, 7, 8 }, { 5, 6, 7, 8 } },
        { "negative sides turned round", { 12, 14, -7, -8 }, { 5, 6, 7, 8 } },
        { "empty", { 0, 0, 0, 10 }, fallback },
        { "infinite side", { 0, 0, infinity, 10 }, fallback },
        { "not a number", { 0, nan, 10, 10 }, fallback },
        { "null", Rect::null(), fallback },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(HomeToolbarPlacement::usableRect(testCase.rect, fallback), testCase.expected);
    }
}

TEST(FloatingWindowRepositionSnap, OnlyAWindowOverlappingNoScreenIsCentredOnTheFirst)
{
    using FloatingWindowReposition::ScreenInfo;
    const std::vector<ScreenInfo> screens { { laptopFrame, laptopVisible }, { { 1440, 0, 1920, 1080 }, { 1440, 0, 1920, 1050 } } };
    struct Case {
        const char* name;
        Rect current;
        std::vector<ScreenInfo> screens;
        std::optional<Rect> expected;
    };
    const Case cases[] = {
        { "no screens", { 5000, 10, 200, 100 }, {}, std::nullopt },
        { "overlapping the second screen stays", { 3300, 10, 200, 100 }, screens, std::nullopt },
        { "far away: centred on the first visible frame", { 5000, 10, 200, 100 }, screens, Rect { 620, 400, 200, 100 } },
        { "touching the right edge only", { 3360, 10, 200, 100 }, screens, Rect { 620, 400, 200, 100 } },
        { "touching the bottom edge only", { 100, -100, 200, 100 }, screens, Rect { 620, 400, 200, 100 } },
        { "upside-down frame keeps its size", { 5200, 110, -200, -100 }, screens, Rect { 620, 400, 200, 100 } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(FloatingWindowReposition::snapTargetFrame(testCase.current, testCase.screens), testCase.expected);
    }
}

}
