#include "app/capture/geometry/ScreenCoordinateHelpers.h"
#include "app/capture/geometry/tests/TestScreens.h"
#include "tests/support/CommaDecimalLocale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane::screenCoordinateHelpersTests {

using namespace kestrovane;
using namespace kestrovane::test;

namespace {

using Screen = ScreenCoordinateHelpers::Screen;
using DisplayID = ScreenCoordinateHelpers::DisplayID;

const double notANumber = std::numeric_limits<double>::quiet_NaN();

std::optional<DisplayID> idOf(const std::optional<Screen>& screen)
{
    return ScreenCoordinateHelpers::displayID(screen);
}

constexpr DisplayID primaryDisplay = 0x51;
constexpr DisplayID aboveDisplay = 0x52;
constexpr DisplayID besideDisplay = 0x53;

// A 1920 × 1080 primary with a 1280 × 800 display above its left part and a 1280 × 1024 display to
// its left, listed with the primary last: RandR's root space starts at the left display's top, so the
// primary lies at (1280, 800) there.
std::vector<Screen> threeScreens()
{
    return ScreenCoordinateHelpers::screens({ { aboveDisplay, { 1280, 0, 1280, 800 }, false }, { besideDisplay, { 0, 800, 1280, 1024 }, false },
                                                { primaryDisplay, { 1280, 800, 1920, 1080 }, true } },
        1);
}

}

TEST(ScreenCoordinateHelpersTests, ScreensComeFromTheListingInItsOrder)
{
    const auto screens = sideBySideScreens(2);
    ASSERT_EQ(screens.size(), 2u);
    EXPECT_EQ(screens[0], (Screen { leftDisplay, { 0, 0, 1920, 1080 }, { 0, 0, 1920, 1080 }, 2, true }));
    EXPECT_EQ(screens[1], (Screen { rightDisplay, { 1920, -360, 2560, 1440 }, { 1920, 0, 2560, 1440 }, 2, false }));

    struct Case {
        std::string name;
        double scale;
        double backingScaleFactor;
    };
    const std::vector<Case> cases {
        { "below one", 0.5, 1 },
        { "zero", 0, 1 },
        { "not a number", notANumber, 1 },
        { "infinite", std::numeric_limits<double>::infinity(), 1 },
        { "fractional", 1.5, 1.5 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sideBySideScreens(c.scale)[1].backingScaleFactor, c.backingScaleFactor);
    }
    EXPECT_TRUE(ScreenCoordinateHelpers::screens({}, 1).empty());

    const auto candidates = ScreenCoordinateHelpers::cursorReferenceCandidates(screens);
    ASSERT_EQ(candidates.size(), 2u);
    EXPECT_EQ(candidates[1], (CursorReferenceDisplayCandidate { rightDisplay, { 1920, -360, 2560, 1440 }, { 1920, 0, 2560, 1440 }, 1440 }));
}

TEST(ScreenCoordinateHelpersTests, ScreensAreFoundByPointAndByIdentifier)
{
    const auto screens = sideBySideScreens();
    // The same two with the primary listed second.
    const std::vector<Screen> primaryLast { screens[1], screens[0] };
    struct Case {
        std::string name;
        std::vector<Screen> screens;
        Point point;
        std::optional<DisplayID> displayID;
    };
    const std::vector<Case> cases {
        { "on the primary", screens, { 100, 100 }, leftDisplay },
        { "on the right display, below the primary", screens, { 2000, -300 }, rightDisplay },
        { "on the seam", screens, { 1920, 500 }, rightDisplay },
        { "on the primary's top edge, which it does not hold", screens, { 100, 1080 }, leftDisplay },
        { "outside every screen, the main one", primaryLast, { -500, -500 }, leftDisplay },
        { "outside, without a main screen, the first", { screens[1] }, { -500, -500 }, rightDisplay },
        { "not a number, the main one", primaryLast, { notANumber, 0 }, leftDisplay },
        { "no screens", {}, { 0, 0 }, std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(idOf(ScreenCoordinateHelpers::screenContaining(c.point, c.screens)), c.displayID);
    }

    EXPECT_EQ(ScreenCoordinateHelpers::screen(rightDisplay, screens), screens[1]);
    EXPECT_EQ(ScreenCoordinateHelpers::screen(0x99, screens), std::nullopt);
    EXPECT_EQ(ScreenCoordinateHelpers::displayID(std::nullopt), std::nullopt);
    EXPECT_EQ(ScreenCoordinateHelpers::primaryScreenHeight(primaryLast), 1080);
    EXPECT_EQ(ScreenCoordinateHelpers::primaryScreenHeight({ screens[1] }), 1440);
    EXPECT_EQ(ScreenCoordinateHelpers::primaryScreenHeight({}), 0);
}

TEST(ScreenCoordinateHelpersTests, ASelectionGoesToTheScreenItOverlapsMost)
{
    const auto screens = sideBySideScreens();
    struct Case {
        std::string name;
        Rect rect;
        std::optional<DisplayID> preferred;
        std::optional<DisplayID> displayID;
    };
    const std::vector<Case> cases {
        { "inside the primary", { 100, 100, 200, 200 }, std::nullopt, leftDisplay },
        { "mostly on the right display", { 1820, 100, 400, 200 }, std::nullopt, rightDisplay },
        { "mostly on the right display, the primary preferred", { 1820, 100, 400, 200 }, leftDisplay, rightDisplay },
        { "an exact tie, the first screen", { 1820, 100, 200, 200 }, std::nullopt, leftDisplay },
        { "an exact tie, the preferred display", { 1820, 100, 200, 200 }, rightDisplay, rightDisplay },
        { "an exact tie, a preferred display that is gone", { 1820, 100, 200, 200 }, 0x99, leftDisplay },
        { "negative sides are standardised", { 2220, 300, -400, -200 }, std::nullopt, rightDisplay },
        // Below the primary and left of the right display: no overlap, so the centre's screen decides,
        // which is none, and then the main screen.
        { "between the screens", { 1800, -300, 100, 100 }, rightDisplay, leftDisplay },
        { "without area, the screen of its centre", { 2000, -300, 0, 0 }, std::nullopt, rightDisplay },
        { "not a number", { notANumber, 0, 10, 10 }, rightDisplay, leftDisplay },
        { "without area", { 100, 100, 0, 0 }, rightDisplay, leftDisplay },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(idOf(ScreenCoordinateHelpers::screenForSelectionRect(c.rect, c.preferred, screens)), c.displayID);
    }
    EXPECT_EQ(ScreenCoordinateHelpers::screenForSelectionRect({ 0, 0, 10, 10 }, leftDisplay, {}), std::nullopt);
}

TEST(ScreenCoordinateHelpersTests, AnAreaIsAlignedAndExpressedOnItsDisplay)
{
    struct Case {
        std::string name;
        double scale;
        Rect rect;
        std::optional<DisplayID> preferred;
        std::optional<ScreenCoordinateHelpers::ResolvedAreaCaptureRect> resolved;
    };
    const std::vector<Case> cases {
        { "on the primary, whole points", 1, { 100, 80, 640, 360 }, std::nullopt,
            ScreenCoordinateHelpers::ResolvedAreaCaptureRect { sideBySideScreens()[0], leftDisplay,
                { { 100, 80, 640, 360 }, { 100, 640, 640, 360 }, { 100, 640, 640, 360 } } } },
        // At two pixels per point the edges widen outward to half points.
        { "at scale 2, outward to half points", 2, { 100.3, 80.7, 640.1, 359.6 }, std::nullopt,
            ScreenCoordinateHelpers::ResolvedAreaCaptureRect { sideBySideScreens(2)[0], leftDisplay,
                { { 100, 80.5, 640.5, 360 }, { 100, 639.5, 640.5, 360 }, { 100, 639.5, 640.5, 360 } } } },
        { "at scale 1, outward to whole points", 1, { 100.3, 80.7, 640.1, 359.6 }, std::nullopt,
            ScreenCoordinateHelpers::ResolvedAreaCaptureRect { sideBySideScreens()[0], leftDisplay,
                { { 100, 80, 641, 361 }, { 100, 639, 641, 361 }, { 100, 639, 641, 361 } } } },
        // On the right display, whose top is level with the primary's: local y runs from its top.
        { "on the right display", 1, { 2020, 0, 400, 300 }, std::nullopt,
            ScreenCoordinateHelpers::ResolvedAreaCaptureRect { sideBySideScreens()[1], rightDisplay,
                { { 2020, 0, 400, 300 }, { 100, 780, 400, 300 }, { 2020, 780, 400, 300 } } } },
        // Nothing is clamped: the part past the primary's right edge stays.
        { "reaching past the edge keeps its size", 1, { 1800, 100, 200, 100 }, leftDisplay,
            ScreenCoordinateHelpers::ResolvedAreaCaptureRect { sideBySideScreens()[0], leftDisplay,
                { { 1800, 100, 200, 100 }, { 1800, 880, 200, 100 }, { 1800, 880, 200, 100 } } } },
        { "negative sides", 1, { 300, 300, -200, -100 }, std::nullopt,
            ScreenCoordinateHelpers::ResolvedAreaCaptureRect { sideBySideScreens()[0], leftDisplay,
                { { 100, 200, 200, 100 }, { 100, 780, 200, 100 }, { 100, 780, 200, 100 } } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ScreenCoordinateHelpers::resolvedAreaCaptureRect(c.rect, c.preferred, sideBySideScreens(c.scale)), c.resolved);
    }
    EXPECT_EQ(ScreenCoordinateHelpers::resolvedAreaCaptureRect({ 0, 0, 10, 10 }, std::nullopt, {}), std::nullopt);
}

TEST(ScreenCoordinateHelpersTests, TheMainScreenFrameIsThePrimarysElseTheFirstsElseTheEmptyDesktop)
{
    const auto rightPrimary = ScreenCoordinateHelpers::screens({ { leftDisplay, { 0, 0, 1920, 1080 }, false }, { rightDisplay, { 1920, 0, 2560, 1440 }, true } }, 1);
    const auto nonePrimary = ScreenCoordinateHelpers::screens({ { leftDisplay, { 0, 0, 1920, 1080 }, false }, { rightDisplay, { 1920, 0, 2560, 1440 }, false } }, 1);
    struct Case {
        std::string name;
        std::vector<Screen> screens;
        Rect mainFrame;
        Rect desktop;
    };
    const std::vector<Case> cases {
        { "the primary listed first", sideBySideScreens(), { 0, 0, 1920, 1080 }, { 0, -360, 4480, 1440 } },
        { "the primary listed second", rightPrimary, rightPrimary[1].frame, rightPrimary[0].frame.united(rightPrimary[1].frame) },
        { "no primary", nonePrimary, nonePrimary[0].frame, nonePrimary[0].frame.united(nonePrimary[1].frame) },
        { "no screens", {}, {}, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ScreenCoordinateHelpers::mainScreenFrameInGlobalNS(c.screens), c.mainFrame);
        EXPECT_EQ(ScreenCoordinateHelpers::desktopFrameInGlobalNS(c.screens), c.desktop);
    }
}

TEST(ScreenCoordinateHelpersTests, ThreeScreensAroundThePrimaryKeepEverySpaceApart)
{
    const auto screens = threeScreens();
    ASSERT_EQ(screens.size(), 3u);
    // Above the primary in bottom-left space, left of it reaching 56 points above its bottom.
    EXPECT_EQ(screens[0].frame, (Rect { 0, 1080, 1280, 800 }));
    EXPECT_EQ(screens[0].displayBounds, (Rect { 0, -800, 1280, 800 }));
    EXPECT_EQ(screens[1].frame, (Rect { -1280, 56, 1280, 1024 }));
    EXPECT_EQ(screens[1].displayBounds, (Rect { -1280, 0, 1280, 1024 }));

    struct PointCase {
        std::string name;
        Point point;
        std::optional<DisplayID> displayID;
    };
    const std::vector<PointCase> points {
        { "the seam between the primary and the screen above", { 100, 1080 }, aboveDisplay },
        { "just below that seam", { 100, 1079.5 }, primaryDisplay },
        { "the seam between the left screen and the primary", { 0, 500 }, primaryDisplay },
        { "just left of that seam", { -0.5, 500 }, besideDisplay },
        { "under the left screen, the main one", { -100, 10 }, primaryDisplay },
    };
    for (const auto& c : points) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(idOf(ScreenCoordinateHelpers::screenContaining(c.point, screens)), c.displayID);
    }

    struct SelectionCase {
        std::string name;
        Rect rect;
        std::optional<DisplayID> preferred;
        std::optional<DisplayID> displayID;
    };
    const std::vector<SelectionCase> selections {
        // 100 × 100 points on each of the three.
        { "a three-way tie, the first listed", { -100, 980, 200, 200 }, std::nullopt, aboveDisplay },
        { "a three-way tie, the preferred primary", { -100, 980, 200, 200 }, primaryDisplay, primaryDisplay },
        { "a three-way tie, the preferred left screen", { -100, 980, 200, 200 }, besideDisplay, besideDisplay },
        { "mostly on the primary, the screen above preferred", { -10, 900, 200, 200 }, aboveDisplay, primaryDisplay },
        { "off every screen, right of the screen above", { 1500, 1500, 100, 100 }, aboveDisplay, primaryDisplay },
    };
    for (const auto& c : selections) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(idOf(ScreenCoordinateHelpers::screenForSelectionRect(c.rect, c.preferred, screens)), c.displayID);
    }

    // Local space runs from each screen's own top-left corner, top-left space from the primary's.
    struct AreaCase {
        std::string name;
        Rect rect;
        AreaCaptureGeometry geometry;
    };
    const std::vector<AreaCase> areas {
        { "on the screen above", { 100, 1280, 400, 300 }, { { 100, 1280, 400, 300 }, { 100, 300, 400, 300 }, { 100, -500, 400, 300 } } },
        { "on the left screen", { -1180, 100, 400, 300 }, { { -1180, 100, 400, 300 }, { 100, 680, 400, 300 }, { -1180, 680, 400, 300 } } },
    };
    for (const auto& c : areas) {
        SCOPED_TRACE(c.name);
        const auto resolved = ScreenCoordinateHelpers::resolvedAreaCaptureRect(c.rect, std::nullopt, screens);
        ASSERT_TRUE(resolved);
        EXPECT_EQ(resolved->geometry, c.geometry);
    }
    EXPECT_EQ(ScreenCoordinateHelpers::desktopFrameInGlobalNS(screens), (Rect { -1280, 0, 3200, 1880 }));
}

TEST(ScreenCoordinateHelpersTests, PixelAlignmentWidensToWholeDevicePixels)
{
    const Rect fractional { 10.3, 20.7, 5.1, 5.1 };
    struct Case {
        std::string name;
        Rect rect;
        double scale;
        Rect aligned;
    };
    const std::vector<Case> cases {
        { "scale 2, outward to half points", fractional, 2, { 10, 20.5, 5.5, 5.5 } },
        { "scale 1, outward to whole points", fractional, 1, { 10, 20, 6, 6 } },
        { "scale 2, already aligned", { 10.5, 20, 100, 50.5 }, 2, { 10.5, 20, 100, 50.5 } },
        { "negative sides, standardised first", { 20, 30, -10, -5 }, 1, { 10, 25, 10, 5 } },
        { "scale 0, unchanged", fractional, 0, fractional },
        { "a negative scale, unchanged", fractional, -2, fractional },
        { "scale not a number, unchanged", fractional, notANumber, fractional },
        { "an infinite scale, unchanged", fractional, std::numeric_limits<double>::infinity(), fractional },
        { "scale not a number, still standardised", { 20, 30, -10, -5 }, notANumber, { 10, 25, 10, 5 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ScreenCoordinateHelpers::pixelAlignedRect(c.rect, c.scale), c.aligned);
    }
}

TEST(ScreenCoordinateHelpersTests, TheScreenshotToolArgumentWritesEveryFieldWithADecimalPoint)
{
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        std::string name;
        Rect rect;
        std::optional<std::string> argument;
    };
    const std::vector<Case> cases {
        { "whole numbers", { 0, 0, 1920, 1080 }, "0,0,1920,1080" },
        { "a half and a quarter", { 0.5, 0.25, 100, 100 }, "0.5,0.25,100,100" },
        { "just under and just over a whole number, within a thousandth", { 11.9996, 12.0004, 99.9995, 7 }, "12,12,100,7" },
        { "more than a thousandth off, two decimals", { 11.998, 11.994, 3.14159, 7.126 }, "12,11.99,3.14,7.13" },
        { "a thousandth off rounds to the whole number in two decimals", { 100.004, 10, 10, 10 }, "100,10,10,10" },
        { "negatives", { -1920, -360.5, 640, 480 }, "-1920,-360.5,640,480" },
        { "a negative quarter", { -0.25, 0, 1, 1 }, "-0.25,0,1,1" },
        { "no sign on a zero", { -0.0, -0.0004, 1, 1 }, "0,0,1,1" },
        { "negative sides, standardised first", { 100, 50, -40, -20.5 }, "60,29.5,40,20.5" },
        { "beyond the whole-number range, fixed decimals", { 1e15 + 0.5, 0, 1, 1 }, "1000000000000000.5,0,1,1" },
        { "an origin that is not a number", { notANumber, 0, 10, 10 }, std::nullopt },
        { "an infinite width", { 0, 0, infinity, 10 }, std::nullopt },
        { "a negative infinite height", { 0, 0, 10, -infinity }, std::nullopt },
        { "the null rectangle", Rect::null(), std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ScreenCoordinateHelpers::screencaptureRectArgument(c.rect), c.argument);
    }

    // The application runs in the user's locale; a decimal comma there must not add fields.
    CommaDecimalLocale comma;
    if (!comma.active())
        GTEST_SKIP() << "no locale with a decimal comma could be installed here";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name + ", under a decimal comma");
        EXPECT_EQ(ScreenCoordinateHelpers::screencaptureRectArgument(c.rect), c.argument);
    }
}

}
