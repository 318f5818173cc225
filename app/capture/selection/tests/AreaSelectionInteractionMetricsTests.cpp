#include "app/capture/selection/AreaSelectionInteractionMetrics.h"
#include "app/capture/selection/tests/SelectionTestScreens.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace areaSelectionInteractionMetricsTests {

using namespace kestrovane;
using namespace kestrovane::test;

namespace {

using Metrics = AreaSelectionInteractionMetrics;
using Handle = AreaSelectionHandle;

}

TEST(AreaSelectionInteractionMetricsTests, TheEstimatedBarFitsTheConfirmTitleAndTheFixedParts)
{
    std::vector<std::string> measured;
    auto measuring = [&](double width) {
        return [&measured, width](std::string_view title) {
            measured.emplace_back(title);
            return width;
        };
    };
    struct Case {
        std::string name;
        AreaSelectionMode mode;
        double titleWidth;
        Size size;
    };
    // 189 + 12 + 16 points of fixed parts around a button of the title plus 24, at least 88.
    const std::vector<Case> cases {
        { "a short title takes the narrowest button", AreaSelectionMode::screenshot, 40, { 305, 52 } },
        { "a long title widens the button", AreaSelectionMode::recording, 70, { 311, 52 } },
        { "a fractional title width is rounded up", AreaSelectionMode::screenshot, 70.2, { 312, 52 } },
        { "a measure that fails counts as no width", AreaSelectionMode::recording, std::numeric_limits<double>::quiet_NaN(), { 305, 52 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Metrics::estimatedActionBarSize(c.mode, measuring(c.titleWidth)), c.size);
    }
    EXPECT_EQ(measured, (std::vector<std::string> { "Capture", "Record", "Capture", "Record" }));
    EXPECT_EQ(localizedActionTitle(AreaSelectionMode::screenshot), "Capture");
    EXPECT_EQ(localizedActionTitle(AreaSelectionMode::recording), "Record");
}

TEST(AreaSelectionInteractionMetricsTests, TheBarGoesUnderAboveOrInsideTheSelectionWithinTheScreensMargins)
{
    const Rect screen { 0, 0, 1920, 1080 };
    const Size bar { 305, 52 };
    struct Case {
        std::string name;
        Rect selection;
        std::optional<Rect> frame;
        std::vector<ScreenCoordinateHelpers::Screen> screens;
        Rect placed;
    };
    const std::vector<Case> cases {
        { "18 points under, centred", { 500, 400, 400, 300 }, screen, {}, { 547.5, 330, 305, 52 } },
        // 18 + 52 + 14 points are needed under the selection.
        { "just enough room under", { 500, 84, 400, 300 }, screen, {}, { 547.5, 14, 305, 52 } },
        { "no room under, 18 points above", { 500, 83, 400, 300 }, screen, {}, { 547.5, 401, 305, 52 } },
        { "no room either way, 14 points under the top", { 500, 0, 400, 1080 }, screen, {}, { 547.5, 1014, 305, 52 } },
        { "at the left edge, 14 points in", { 0, 400, 100, 100 }, screen, {}, { 14, 330, 305, 52 } },
        { "at the right edge, 14 points in", { 1850, 400, 70, 100 }, screen, {}, { 1601, 330, 305, 52 } },
        { "wider than the screen, the right margin wins", { 100, 400, 100, 100 }, Rect { 0, 0, 300, 1080 }, {}, { -19, 330, 305, 52 } },
        { "a negative selection, standardised", { 900, 700, -400, -300 }, screen, {}, { 547.5, 330, 305, 52 } },
        { "without a frame, the main screen's", { 2000, 50, 400, 300 }, std::nullopt, bothScreens(), { 1601, 368, 305, 52 } },
        { "without any screen, the selection grown by 400", { 0, 0, 100, 100 }, std::nullopt, {}, { -102.5, -70, 305, 52 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Metrics::actionBarRect(c.selection, c.frame, bar, c.screens), c.placed);
    }
}

TEST(AreaSelectionInteractionMetricsTests, HandlesSitOnTheCornersAndEdgeMidpointsInPressOrder)
{
    const Rect selection { 100, 100, 200, 100 };
    const std::vector<std::pair<Handle, Point>> anchors {
        { Handle::topLeft, { 100, 200 } },
        { Handle::top, { 200, 200 } },
        { Handle::topRight, { 300, 200 } },
        { Handle::right, { 300, 150 } },
        { Handle::bottomRight, { 300, 100 } },
        { Handle::bottom, { 200, 100 } },
        { Handle::bottomLeft, { 100, 100 } },
        { Handle::left, { 100, 150 } },
    };
    ASSERT_EQ(allAreaSelectionHandles.size(), anchors.size());
    for (std::size_t index = 0; index < anchors.size(); ++index) {
        const auto& [handle, anchor] = anchors[index];
        SCOPED_TRACE(static_cast<int>(handle));
        EXPECT_EQ(allAreaSelectionHandles[index], handle);
        EXPECT_EQ(AreaSelectionHandlePlacement::anchor(handle, selection), anchor);
        EXPECT_EQ(Metrics::handleHitRect(handle, selection), (Rect { anchor.x - 16, anchor.y - 16, 32, 32 }));
    }
}

}
