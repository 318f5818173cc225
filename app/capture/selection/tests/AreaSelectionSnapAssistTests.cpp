#include "app/capture/selection/AreaSelectionSnapAssist.h"
#include "app/capture/selection/tests/SelectionTestScreens.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace areaSelectionSnapAssistTests {

using namespace kestrovane;
using namespace kestrovane::test;

namespace {

using Assist = AreaSelectionSnapAssist;
using Candidate = AreaSelectionSnapCandidate;

constexpr std::int64_t ownProcess = 4242;
constexpr std::uint32_t ownWindow = 0x3a00007;

// An entry as the X11 window list writes it: top-left points.
nlohmann::json window(double x, double y, double width, double height, std::int64_t pid = 100)
{
    return { { "number", 7 }, { "bounds", { { "X", x }, { "Y", y }, { "Width", width }, { "Height", height } } }, { "layer", 0 },
        { "onScreen", true }, { "pid", pid }, { "owner", "Editor" } };
}

nlohmann::json with(nlohmann::json entry, const std::string& key, nlohmann::json value)
{
    entry[key] = std::move(value);
    return entry;
}

nlohmann::json without(nlohmann::json entry, const std::string& key)
{
    entry.erase(key);
    return entry;
}

}

TEST(AreaSelectionSnapAssistTests, AnAreaSnapsToTheWindowItMatches)
{
    const Rect windowFrame { 100, 100, 400, 300 };
    const std::vector<Candidate> one { { windowFrame } };
    struct Case {
        std::string name;
        Rect area;
        std::optional<Candidate> snapped;
    };
    const std::vector<Case> cases {
        { "the window's exact frame", windowFrame, Candidate { windowFrame } },
        { "drawn from the other corner", { 500, 400, -400, -300 }, Candidate { windowFrame } },
        // Every edge within 8 points snaps whatever the coverage or size ratio say.
        { "every edge within 8 points", { 108, 92, 384, 316 }, Candidate { windowFrame } },
        { "covering, sized and centred within the limits", { 105, 104, 405, 298 }, Candidate { windowFrame } },
        { "a size ratio beyond 1.04", { 90, 100, 420, 300 }, std::nullopt },
        { "a coverage under 0.9", { 150, 100, 400, 300 }, std::nullopt },
        { "nowhere near", { 1000, 700, 400, 300 }, std::nullopt },
        { "narrower than 50 points", { 100, 100, 49, 300 }, std::nullopt },
        { "lower than 36 points", { 100, 100, 400, 35 }, std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Assist::snapCandidate(c.area, one, std::nullopt, std::nullopt), c.snapped);
    }
    // Small windows snap too, but never a drawn area under the smallest snapping size.
    const std::vector<Candidate> small { { { 100, 100, 49, 300 } } };
    EXPECT_EQ(Assist::snapCandidate({ 100, 100, 49, 300 }, small, std::nullopt, std::nullopt), std::nullopt);
}

TEST(AreaSelectionSnapAssistTests, TheBestScoreWinsTheFrontMostOnATieAndOnlyOnTheScreen)
{
    const Candidate front { { 100, 100, 400, 300 } };
    const Candidate behind { { 104, 100, 400, 300 } };
    const Candidate elsewhere { { 2100, 100, 400, 300 } };
    const Rect primary = primaryScreen().frame;

    EXPECT_EQ(Assist::snapCandidate({ 104, 100, 400, 300 }, { front, behind }, primary, std::nullopt), behind);
    // Two centred 2 points either side score alike: the front-most wins.
    EXPECT_EQ(Assist::snapCandidate({ 102, 100, 400, 300 }, { front, behind }, primary, std::nullopt), front);
    EXPECT_EQ(Assist::snapCandidate({ 102, 100, 400, 300 }, { behind, front }, primary, std::nullopt), behind);

    // A candidate off the screen is not considered; without a screen every one is.
    const Rect offScreenArea { 2100, 100, 400, 300 };
    EXPECT_EQ(Assist::snapCandidate(offScreenArea, { elsewhere }, primary, std::nullopt), std::nullopt);
    EXPECT_EQ(Assist::snapCandidate(offScreenArea, { elsewhere }, retinaScreen().frame, std::nullopt), elsewhere);
    EXPECT_EQ(Assist::snapCandidate(offScreenArea, { elsewhere }, std::nullopt, std::nullopt), elsewhere);
    EXPECT_EQ(Assist::snapCandidate(offScreenArea, {}, std::nullopt, elsewhere), elsewhere);
    EXPECT_EQ(Assist::snapCandidate(offScreenArea, {}, primary, elsewhere), std::nullopt);
}

TEST(AreaSelectionSnapAssistTests, AWindowTakenIsKeptWithinTheLooserLimits)
{
    const Candidate taken { { 100, 100, 400, 300 } };
    struct Case {
        std::string name;
        Rect area;
        bool acquired;
        bool retained;
    };
    // The centre tolerance of a 300-point side is 22.5 points, 25.2 while keeping.
    const std::vector<Case> cases {
        { "a size ratio of 1.075", { 100, 100, 430, 300 }, false, true },
        { "a size ratio of 1.15", { 100, 100, 460, 300 }, false, false },
        { "shifted by 80 points", { 180, 100, 400, 300 }, false, false },
        { "a height ratio of 0.9, centred", { 100, 115, 400, 270 }, false, true },
        { "centres 24 points apart", { 100, 124, 400, 300 }, false, true },
        { "centres 26 points apart", { 100, 126, 400, 300 }, false, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Assist::snapCandidate(c.area, { taken }, std::nullopt, std::nullopt).has_value(), c.acquired);
        EXPECT_EQ(Assist::snapCandidate(c.area, {}, std::nullopt, taken).has_value(), c.retained);
    }
}

TEST(AreaSelectionSnapAssistTests, TheCentreToleranceIsHeldBetween16And36Points)
{
    // Each area is its window's frame moved sideways, so coverage and size pass and only the centres'
    // distance decides: 7.5 % of the shorter side would be 7.5 points for the small window and 60 for
    // the large one.
    const Rect small { 0, 0, 200, 100 };
    const Rect large { 0, 0, 1000, 800 };
    struct Case {
        std::string name;
        Rect window;
        double shift;
        bool acquired;
        bool retained;
    };
    const std::vector<Case> cases {
        { "a small window, 16 points off", small, 16, true, true },
        { "a small window, 16.5 points off", small, 16.5, false, true },
        { "a small window, 17.9 points off, kept within 16 × 1.12", small, 17.9, false, true },
        { "a small window, 18 points off", small, 18, false, false },
        { "a large window, 36 points off", large, 36, true, true },
        { "a large window, 36.5 points off", large, 36.5, false, true },
        { "a large window, 40.3 points off, kept within 36 × 1.12", large, 40.3, false, true },
        { "a large window, 40.4 points off", large, 40.4, false, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Rect area { c.window.x + c.shift, c.window.y, c.window.width, c.window.height };
        const Candidate window { c.window };
        EXPECT_EQ(Assist::snapCandidate(area, { window }, std::nullopt, std::nullopt).has_value(), c.acquired);
        EXPECT_EQ(Assist::snapCandidate(area, {}, std::nullopt, window).has_value(), c.retained);
    }
}

TEST(AreaSelectionSnapAssistTests, EdgesWithin8PointsSnapWhateverTheCoverageAndSize)
{
    // Covering under three fifths of the window, at size ratios near 0.8 and 0.7.
    const Candidate window { { 0, 0, 90, 56 } };
    struct Case {
        std::string name;
        Rect area;
        bool snaps;
    };
    const std::vector<Case> cases {
        { "every edge 8 points inside", { 8, 8, 74, 40 }, true },
        { "every edge 8.5 points inside", { 8.5, 8.5, 73, 39 }, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Assist::snapCandidate(c.area, { window }, std::nullopt, std::nullopt).has_value(), c.snaps);
        EXPECT_EQ(Assist::snapCandidate(c.area, {}, std::nullopt, window).has_value(), c.snaps);
    }
}

TEST(AreaSelectionSnapAssistTests, CandidatesAreOtherProgramsNormalWindowsOnTheScreenHoldingMostOfThem)
{
    const auto screens = bothScreens();
    struct Case {
        std::string name;
        nlohmann::json entry;
        std::optional<Rect> candidate;
    };
    const std::vector<Case> cases {
        // Top-left points turned into bottom-left ones: 1080 − (100 + 600).
        { "a window on the primary", window(100, 100, 800, 600), Rect { 100, 380, 800, 600 } },
        // The display's top lies 180 points down; its frame is 900 high.
        { "a window on the other display", window(2000, 280, 800, 400), Rect { 2000, 400, 800, 400 } },
        { "spanning both, on the one holding most, clipped", window(1800, 200, 600, 400), Rect { 1920, 480, 480, 400 } },
        { "an even split goes to the first screen, where it is too narrow", window(1840, 200, 160, 400), std::nullopt },
        { "an even split, clipped to exactly 90 points on the first screen", window(1830, 200, 180, 400), Rect { 1830, 480, 90, 400 } },
        { "this program's own", window(100, 100, 800, 600, ownProcess), std::nullopt },
        { "another program's without an owner process", without(window(100, 100, 800, 600), "pid"), Rect { 100, 380, 800, 600 } },
        { "this program's own by its window, without an owner process", with(without(window(100, 100, 800, 600), "pid"), "number", ownWindow),
            std::nullopt },
        { "this program's own by its window, under another process", with(window(100, 100, 800, 600), "number", ownWindow), std::nullopt },
        { "an owner process read from a fraction", with(window(100, 100, 800, 600), "pid", 4242.7), std::nullopt },
        { "off the normal layer", with(window(100, 100, 800, 600), "layer", 25), std::nullopt },
        { "a layer that is no whole number counts as normal", with(window(100, 100, 800, 600), "layer", "top"), Rect { 100, 380, 800, 600 } },
        { "nearly transparent", with(window(100, 100, 800, 600), "alpha", 0.05), std::nullopt },
        { "faint but visible", with(window(100, 100, 800, 600), "alpha", 0.06), Rect { 100, 380, 800, 600 } },
        { "narrower than 90", window(100, 100, 89, 600), std::nullopt },
        { "lower than 56", window(100, 100, 800, 55), std::nullopt },
        { "off every display", window(-2000, 100, 800, 600), std::nullopt },
        { "bounds missing a height", with(window(0, 0, 1, 1), "bounds", { { "X", 0 }, { "Y", 0 }, { "Width", 800 } }), std::nullopt },
        { "bounds with text", with(window(0, 0, 1, 1), "bounds", { { "X", "0" }, { "Y", 0 }, { "Width", 800 }, { "Height", 600 } }), std::nullopt },
        { "not an object", nlohmann::json::array({ 1, 2 }), std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto candidates = Assist::windowCandidates({ c.entry }, screens, ownProcess, { ownWindow });
        if (c.candidate)
            EXPECT_EQ(candidates, (std::vector<Candidate> { { *c.candidate } }));
        else
            EXPECT_TRUE(candidates.empty());
    }

    // The list's order is kept, and a malformed entry does not stop the walk.
    const auto candidates = Assist::windowCandidates({ window(2000, 280, 800, 400), "junk", window(100, 100, 800, 600) }, screens, ownProcess);
    EXPECT_EQ(candidates, (std::vector<Candidate> { { { 2000, 400, 800, 400 } }, { { 100, 380, 800, 600 } } }));
    EXPECT_TRUE(Assist::windowCandidates({ window(100, 100, 800, 600) }, {}, ownProcess).empty());
}

}
