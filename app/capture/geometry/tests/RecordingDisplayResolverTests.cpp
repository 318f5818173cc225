#include "app/capture/geometry/RecordingDisplayResolver.h"
#include "app/capture/geometry/tests/TestScreens.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane::recordingDisplayResolverTests {

using namespace kestrovane;
using namespace kestrovane::test;

namespace {

using DisplayID = RecordingDisplayResolver::DisplayID;
using Candidates = std::vector<RecordingDisplayCandidate>;
using Style = CaptureFilterGeometry::Style;

const double notANumber = std::numeric_limits<double>::quiet_NaN();

CaptureFilterGeometry filterOf(Style style, std::vector<DisplayID> includedDisplayIDs)
{
    return { style, { 0, 0, 1920, 1080 }, 1, std::move(includedDisplayIDs) };
}

}

TEST(RecordingDisplayResolverTests, CandidatesAreTheScreensWithTheirBottomLeftFrames)
{
    EXPECT_EQ(RecordingDisplayResolver::candidates(sideBySideScreens()),
        (Candidates { { leftDisplay, { 0, 0, 1920, 1080 } }, { rightDisplay, { 1920, -360, 2560, 1440 } } }));
    EXPECT_TRUE(RecordingDisplayResolver::candidates({}).empty());
}

TEST(RecordingDisplayResolverTests, AnIncludedDisplayDecidesOnlyWhenItIsUnambiguous)
{
    struct Case {
        std::string name;
        CaptureFilterGeometry filter;
        std::optional<DisplayID> preferred;
        std::optional<DisplayID> displayID;
    };
    const std::vector<Case> cases {
        { "exactly one", filterOf(Style::display, { 7 }), std::nullopt, 7 },
        { "exactly one, another preferred", filterOf(Style::display, { 7 }), 8, 7 },
        { "two, the preferred among them", filterOf(Style::display, { 7, 8 }), 8, 8 },
        { "two, no preference", filterOf(Style::display, { 7, 8 }), std::nullopt, std::nullopt },
        { "two, the preferred not among them", filterOf(Style::display, { 7, 8 }), 9, std::nullopt },
        { "none", filterOf(Style::display, {}), 9, std::nullopt },
        { "a window filter", filterOf(Style::window, { 7 }), 7, std::nullopt },
        { "a filter of neither kind", filterOf(Style::none, { 7 }), 7, std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RecordingDisplayResolver::includedDisplayID(c.filter, c.preferred), c.displayID);
    }
}

TEST(RecordingDisplayResolverTests, AContentRectangleResolvesToTheDisplayItMatches)
{
    // Two equal displays side by side and a larger one above them.
    const Candidates equalPair { { 1, { 0, 0, 1920, 1080 } }, { 2, { 1920, 0, 1920, 1080 } }, { 3, { 0, 1080, 2560, 1440 } } };
    struct Case {
        std::string name;
        Candidates candidates;
        Rect rect;
        std::optional<DisplayID> preferred;
        std::optional<DisplayID> displayID;
    };
    const std::vector<Case> cases {
        { "no candidates, the preferred as given", {}, { 0, 0, 1920, 1080 }, 42, 42 },
        { "no candidates, none", {}, { 0, 0, 1920, 1080 }, std::nullopt, std::nullopt },
        { "a connected preferred display", equalPair, { 0, 0, 2560, 1440 }, 2, 2 },
        { "a preferred display that is gone is ignored", equalPair, { 0, 0, 2560, 1440 }, 42, 3 },
        { "a unique size", equalPair, { 0, 0, 2560, 1440 }, std::nullopt, 3 },
        { "a unique size, negative sides", equalPair, { 2560, 1440, -2560, -1440 }, std::nullopt, 3 },
        { "two equal sizes at the origin", equalPair, { 0, 0, 1920, 1080 }, std::nullopt, std::nullopt },
        { "two equal sizes, the origin decides", equalPair, { 1920, 0, 1920, 1080 }, std::nullopt, 2 },
        { "two equal sizes, an origin of neither", equalPair, { 100, 0, 1920, 1080 }, std::nullopt, std::nullopt },
        { "just inside half a point", equalPair, { 0, 0, 2560.49, 1439.51 }, std::nullopt, 3 },
        { "half a point off in width", equalPair, { 0, 0, 2560.5, 1440 }, std::nullopt, std::nullopt },
        { "half a point off in height", equalPair, { 0, 0, 2560, 1439.5 }, std::nullopt, std::nullopt },
        { "an origin just inside half a point", equalPair, { 1920.49, 0.49, 1920, 1080 }, std::nullopt, 2 },
        { "an origin half a point off", equalPair, { 1920.5, 0, 1920, 1080 }, std::nullopt, std::nullopt },
        { "not a number", equalPair, { notANumber, notANumber, notANumber, notANumber }, std::nullopt, std::nullopt },
        { "infinite", equalPair, { 0, 0, std::numeric_limits<double>::infinity(), 1080 }, std::nullopt, std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RecordingDisplayResolver::resolveDisplayID(c.rect, c.preferred, c.candidates), c.displayID);
    }
}

TEST(RecordingDisplayResolverTests, ADisplayFilterTakesItsIncludedDisplayBeforeItsSize)
{
    const Candidates candidates = RecordingDisplayResolver::candidates(sideBySideScreens());
    // The content rectangle has the right display's size, but the filter includes the left one.
    const CaptureFilterGeometry filter { Style::display, { 1920, 0, 2560, 1440 }, 1, { leftDisplay } };
    EXPECT_EQ(RecordingDisplayResolver::displayFilterDisplayID(filter, std::nullopt, candidates), leftDisplay);
    EXPECT_EQ(RecordingDisplayResolver::displayFilterDisplayID({ Style::display, { 1920, 0, 2560, 1440 }, 1, {} }, std::nullopt, candidates),
        rightDisplay);
    // Two included displays and no preference leave it to the content rectangle.
    EXPECT_EQ(RecordingDisplayResolver::displayFilterDisplayID({ Style::display, { 1920, 0, 2560, 1440 }, 1, { leftDisplay, rightDisplay } },
                  std::nullopt, candidates),
        rightDisplay);
}

TEST(RecordingDisplayResolverTests, AWindowFrameResolvesToTheScreenUnderItsCentre)
{
    const auto screens = sideBySideScreens();
    struct Case {
        std::string name;
        std::vector<ScreenCoordinateHelpers::Screen> screens;
        Rect quartzRect;
        std::optional<DisplayID> displayID;
    };
    const std::vector<Case> cases {
        { "on the primary", screens, { 100, 100, 800, 600 }, leftDisplay },
        // Below the primary's bottom edge, which only the right display reaches.
        { "low on the right display", screens, { 2000, 1200, 400, 200 }, rightDisplay },
        { "straddling, mostly right", screens, { 1800, 100, 800, 600 }, rightDisplay },
        // Overlapping nothing, it flips against the primary and falls back to the main screen.
        { "off every screen", screens, { -3000, -3000, 100, 100 }, leftDisplay },
        { "not a number", screens, { notANumber, 0, 100, 100 }, leftDisplay },
        { "no screens", {}, { 100, 100, 800, 600 }, std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RecordingDisplayResolver::displayID(c.quartzRect, c.screens), c.displayID);
    }
}

}
