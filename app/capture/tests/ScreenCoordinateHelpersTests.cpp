#include "app/capture/ScreenCoordinateHelpers.h"
#include "app/capture/tests/TestScreens.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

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

TEST(ScreenCoordinateHelpersTests, TheScreencaptureRectangleTextWritesWholeNumbersAsIntegersAndOthersWithTwoDecimals)
{
    struct Case {
        Rect rect;
        std::string text;
    };
    const Case cases[] = {
        { { 10, 20.5, 300, 200.25 }, "10,20.5,300,200.25" },
        { { 10.0004, 19.9996, 300, 200 }, "10,20,300,200" },
        { { 12.3456, 12.5, 1.005, 0.1 }, "12.35,12.5,1,0.1" },
        { { -4.25, -0.0004, 8, 8 }, "-4.25,0,8,8" },
        // Standardised first: a negative size moves the origin.
        { { 100, 50, -40, -10.5 }, "60,39.5,40,10.5" },
        { { 2e15, 0, 1, 1 }, "2000000000000000,0,1,1" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.text);
        EXPECT_EQ(ScreenCoordinateHelpers::screencaptureRectArgument(testCase.rect), testCase.text);
    }
}
