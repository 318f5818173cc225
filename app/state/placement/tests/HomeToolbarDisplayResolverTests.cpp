#include "app/state/placement/HomeToolbarDisplayResolver.h"
#include "app/state/windows/tests/ScriptedWindowSystem.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <unistd.h>

namespace kestrovane::homeToolbarDisplayResolverTests {

using namespace kestrovane;
using nlohmann::json;

namespace {

// The primary display, a larger one to its right with the tops aligned, and one to the left that the
// system names the main screen. In the display space (y down) they are A (0, 0, 1440, 900), B (1440, 0,
// 1920, 1080) and C (-1280, 0, 1280, 900).
const DisplayScreen screenA { 1, { 0, 0, 1440, 900 }, { 0, 25, 1440, 875 } };
const DisplayScreen screenB { 2, { 1440, -180, 1920, 1080 }, { 1440, -180, 1920, 1080 } };
const DisplayScreen screenC { 3, { -1280, 0, 1280, 900 }, { -1280, 0, 1280, 900 } };
const DisplayScreen unnumbered { std::nullopt, { 0, 0, 1440, 900 }, { 0, 0, 1440, 900 } };

constexpr std::int32_t otherApplication = 4242;

json window(json bounds, json pid = otherApplication)
{
    return { { "number", 77 }, { "pid", std::move(pid) }, { "layer", 0 }, { "bounds", std::move(bounds) } };
}

json bounds(double x, double y, double width, double height)
{
    return { { "X", x }, { "Y", y }, { "Width", width }, { "Height", height } };
}

json with(json entry, const char* key, json value)
{
    entry[key] = std::move(value);
    return entry;
}

struct Topology {
    test::ScriptedWindowSystem system;
    std::shared_ptr<test::TestWindow> fallbackWindow = std::make_shared<test::TestWindow>("toolbar");
    std::shared_ptr<test::TestWindow> namedWindow = std::make_shared<test::TestWindow>("editor");

    Topology()
    {
        system.displays = { screenA, screenB, screenC };
        system.mainIndex = 2;
    }
};

}

TEST(HomeToolbarDisplayResolverIntent, EachIntentTriesItsCandidatesInOrderDownToTheFallbackScreen)
{
    using Intent = HomeToolbarDisplayIntent;
    const json onB = window(bounds(1600, 100, 400, 300));
    struct Case {
        const char* name;
        std::function<Intent(Topology&)> intent;
        bool givesFallbackWindow;
        std::optional<DisplayScreen> fallbackWindowScreen;
        std::optional<DisplayScreen> pointerScreen;
        std::optional<DisplayScreen> namedWindowScreen;
        std::optional<std::int32_t> frontmost;
        std::optional<DisplayScreen> expected;
    };
    auto current = [](Topology&) { return Intent::current(); };
    auto mouse = [](Topology&) { return Intent::mouse(); };
    auto active = [](Topology&) { return Intent::activeApplication(); };
    auto named = [](Topology& topology) { return Intent::onWindow(topology.namedWindow); };
    auto gone = [](Topology&) { return Intent::onWindow(std::make_shared<test::TestWindow>("closed")); };
    auto display = [](std::optional<std::uint32_t> id) { return [id](Topology&) { return Intent::onDisplay(id); }; };
    const std::int32_t ourselves = static_cast<std::int32_t>(::getpid());
    const Case cases[] = {
        { "current: the fallback window's", current, true, screenA, screenB, {}, {}, screenA },
        { "current: the pointer's", current, true, std::nullopt, screenB, {}, {}, screenB },
        { "current: without a fallback window, the pointer's", current, false, screenA, screenB, {}, {}, screenB },
        { "current: the main screen", current, true, std::nullopt, std::nullopt, {}, {}, screenC },
        { "mouse: the pointer's", mouse, true, screenA, screenB, {}, {}, screenB },
        { "mouse: the fallback window's", mouse, true, screenA, std::nullopt, {}, {}, screenA },
        { "mouse: the main screen", mouse, false, screenA, std::nullopt, {}, {}, screenC },
        { "active application: its window's", active, true, screenA, screenC, {}, otherApplication, screenB },
        { "active application: ourselves, the pointer's", active, true, screenA, screenC, {}, ourselves, screenC },
        { "active application: none, the pointer's", active, true, screenA, screenC, {}, std::nullopt, screenC },
        { "active application: the fallback window's", active, true, screenA, std::nullopt, {}, ourselves, screenA },
        { "active application: the main screen", active, false, screenA, std::nullopt, {}, ourselves, screenC },
        { "window: its own", named, true, screenA, screenC, screenB, {}, screenB },
        { "window: off every screen, the fallback window's", named, true, screenA, screenC, std::nullopt, {}, screenA },
        { "window: gone, the fallback window's", gone, true, screenA, screenC, screenB, {}, screenA },
        { "window: the pointer's", named, true, std::nullopt, screenC, std::nullopt, {}, screenC },
        { "window: the main screen", named, false, screenA, std::nullopt, std::nullopt, {}, screenC },
        { "display: the one with the identifier", display(2), true, screenA, screenC, {}, {}, screenB },
        { "display: an unknown identifier, the fallback window's", display(99), true, screenA, screenC, {}, {}, screenA },
        { "display: none given, the pointer's", display(std::nullopt), false, screenA, screenC, {}, {}, screenC },
        { "display: the main screen", display(99), true, std::nullopt, std::nullopt, {}, {}, screenC },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        Topology topology;
        topology.fallbackWindow->onScreen = testCase.fallbackWindowScreen;
        topology.namedWindow->onScreen = testCase.namedWindowScreen;
        topology.system.mouse = testCase.pointerScreen;
        topology.system.frontmostPid = testCase.frontmost;
        topology.system.windowList = { with(onB, "pid", ourselves), onB };
        const auto fallbackWindow = testCase.givesFallbackWindow ? topology.fallbackWindow : nullptr;
        EXPECT_EQ(HomeToolbarDisplayResolver::screen(testCase.intent(topology), fallbackWindow, topology.system), testCase.expected);
    }
}

TEST(HomeToolbarDisplayResolverIntent, WithoutScreensThereIsNoScreenAndTheWindowScreenFunctionIsAsked)
{
    test::ScriptedWindowSystem empty;
    EXPECT_EQ(HomeToolbarDisplayResolver::screen(HomeToolbarDisplayIntent::current(), nullptr, empty), std::nullopt);

    Topology topology;
    topology.fallbackWindow->onScreen = screenA;
    std::vector<std::string> asked;
    auto windowScreen = [&](const AppWindow& window) -> std::optional<DisplayScreen> {
        asked.push_back(window.identifier());
        return screenB;
    };
    EXPECT_EQ(HomeToolbarDisplayResolver::screen(HomeToolbarDisplayIntent::current(), topology.fallbackWindow, topology.system, windowScreen), screenB);
    EXPECT_EQ(asked, std::vector<std::string> { "toolbar" });
}

TEST(HomeToolbarDisplayResolverWindowList, TheFirstQualifyingWindowOfTheFrontmostApplicationNamesTheScreen)
{
    const json onA = window(bounds(100, 100, 400, 300));
    struct Case {
        const char* name;
        std::vector<json> list;
        std::optional<DisplayScreen> expected;
    };
    const Case cases[] = {
        { "the front-most window's screen", { window(bounds(1600, 100, 400, 300)), onA }, screenB },
        { "another application's window is passed over", { window(bounds(1600, 100, 400, 300), 17), onA }, screenA },
        { "a window in another layer", { with(window(bounds(1600, 100, 400, 300)), "layer", 25) }, std::nullopt },
        { "an unreadable layer counts as the ordinary one", { with(window(bounds(1600, 100, 400, 300)), "layer", "top") }, screenB },
        { "a fully transparent window", { with(window(bounds(1600, 100, 400, 300)), "alpha", 0.0), onA }, screenA },
        { "a translucent window counts", { with(window(bounds(1600, 100, 400, 300)), "alpha", 0.25) }, screenB },
        { "a window without size", { window(bounds(1600, 100, 0, 300)) }, std::nullopt },
        { "bounds without Height", { window({ { "X", 1600 }, { "Y", 100 }, { "Width", 400 } }), onA }, screenA },
        { "a Width given as text", { window({ { "X", 1600 }, { "Y", 100 }, { "Width", "400" }, { "Height", 300 } }), onA }, screenA },
        { "bounds of mixed number kinds", { window({ { "X", 1600u }, { "Y", -5 }, { "Width", 400.5 }, { "Height", std::int64_t { 300 } } }) }, screenB },
        { "bounds that are not a dictionary", { window(json::array({ 1600, 100, 400, 300 })), onA }, screenA },
        { "a process identifier given as a fraction", { window(bounds(1600, 100, 400, 300), 4242.0) }, screenB },
        { "an entry without a process identifier", { json { { "bounds", bounds(1600, 100, 400, 300) } }, onA }, screenA },
        { "an entry that is not a dictionary", { json("window"), onA }, screenA },
        { "a window overlapping no display: the next one", { window(bounds(10000, 10000, 100, 100)), onA }, screenA },
        { "a window straddling two displays: the larger part", { window(bounds(1340, 100, 300, 100)) }, screenB },
        { "equal parts: the screen listed first", { window(bounds(1390, 100, 100, 100)) }, screenA },
        { "only unqualified windows", { with(onA, "layer", 3), with(onA, "alpha", 0) }, std::nullopt },
        { "an empty list", {}, std::nullopt },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        Topology topology;
        topology.system.frontmostPid = otherApplication;
        topology.system.windowList = testCase.list;
        EXPECT_EQ(HomeToolbarDisplayResolver::activeApplicationWindowScreen(topology.system), testCase.expected);
    }
}

TEST(HomeToolbarDisplayResolverWindowList, AFrameMeetingNoDisplayTakesTheScreenHoldingItsCentreAndUnnumberedScreensAreIgnored)
{
    // Display bounds come from the bottom-left frames flipped about the first screen's top.
    const std::vector<DisplayScreen> screens { screenA, screenB, screenC };
    EXPECT_EQ(HomeToolbarDisplayResolver::displayBounds(screenB, screens), (Rect { 1440, 0, 1920, 1080 }));
    EXPECT_EQ(HomeToolbarDisplayResolver::displayBounds(screenC, screens), (Rect { -1280, 0, 1280, 900 }));

    struct Case {
        const char* name;
        Rect bounds;
        std::vector<DisplayScreen> screens;
        std::optional<DisplayScreen> expected;
    };
    const Case cases[] = {
        { "inside the third display", { -600, 10, 100, 100 }, screens, screenC },
        { "a frame without area inside a display: its centre", { 1600, 100, 0, 50 }, screens, screenB },
        { "a frame without area between displays", { 1400, 950, 0, 50 }, screens, std::nullopt },
        { "a display without identifier is never chosen", { 100, 100, 100, 100 }, { unnumbered, screenB }, std::nullopt },
        { "nowhere", { 9000, 9000, 10, 10 }, screens, std::nullopt },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(HomeToolbarDisplayResolver::screenForWindowListFrame(testCase.bounds, testCase.screens), testCase.expected);
    }
}

TEST(HomeToolbarDisplayResolverWindowList, NumbersAndBoundsAreReadOnlyWhenWellFormed)
{
    struct NumberCase {
        const char* name;
        std::optional<json> value;
        std::optional<double> expected;
    };
    const NumberCase numbers[] = {
        { "a double", json(2.5), 2.5 },
        { "a negative whole number", json(-3), -3.0 },
        { "an unsigned whole number", json(std::uint64_t { 1 } << 40), 1099511627776.0 },
        { "text", json("2"), std::nullopt },
        { "a truth value", json(true), std::nullopt },
        { "null", json(nullptr), std::nullopt },
        { "no value", std::nullopt, std::nullopt },
    };
    for (const auto& testCase : numbers) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(HomeToolbarDisplayResolver::cgFloatValue(testCase.value ? &*testCase.value : nullptr), testCase.expected);
    }

    struct FrameCase {
        const char* name;
        json entry;
        std::optional<Rect> expected;
    };
    const FrameCase frames[] = {
        { "standardized", window(bounds(500, 400, -100, -50)), Rect { 400, 350, 100, 50 } },
        { "an infinite side", window(bounds(0, 0, std::numeric_limits<double>::infinity(), 10)), std::nullopt },
        { "without area", window(bounds(0, 0, 10, 0)), std::nullopt },
        { "no bounds", json { { "pid", 1 } }, std::nullopt },
    };
    for (const auto& testCase : frames) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(HomeToolbarDisplayResolver::windowFrame(testCase.entry), testCase.expected);
    }
}

}
