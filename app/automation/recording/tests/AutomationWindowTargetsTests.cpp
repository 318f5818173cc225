#include "app/automation/recording/AutomationWindowTargets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrovane::automationWindowTargetsTests {

using namespace kestrovane;

namespace {

using Owner = AutomationWindowDescriptor::Owner;
using Listing = AutomationRecordingTargets::WindowListing;

constexpr std::int32_t ownProcess = 4242;
const std::string ownIdentifier = "kestrovane";

AutomationWindowDescriptor window(std::uint32_t id, Rect frame, bool onScreen = true, std::optional<Owner> owner = Owner { "Notes", "notes", 100 },
    std::optional<std::string> title = "Window", std::int64_t layer = 0)
{
    return { id, layer, onScreen, frame, std::move(title), std::move(owner) };
}

// The display left of x = 1000 is 1, the one right of it 2; nothing lies below y = 0.
std::optional<std::uint32_t> resolver(const Rect& frame)
{
    if (frame.midY() < 0)
        return std::nullopt;
    return frame.midX() < 1000 ? 1u : 2u;
}

std::vector<std::uint32_t> ids(const Listing& listing)
{
    std::vector<std::uint32_t> found;
    for (const auto& target : listing.windows)
        found.push_back(target.windowID);
    return found;
}

Listing targets(const std::vector<AutomationWindowDescriptor>& windows, const AutomationTargetFilter& filter, bool includesOwnWindows = false)
{
    return automationWindowTargets(windows, includesOwnWindows, ownProcess, ownIdentifier, filter, resolver);
}

}

TEST(AutomationWindowTargets, FiltersCountEachOmissionOnceUnderItsFirstReasonAndSkipsUncounted)
{
    struct Case {
        const char* name;
        std::vector<AutomationWindowDescriptor> windows;
        AutomationTargetFilter filter;
        std::vector<std::uint32_t> kept;
        AutomationRecordingTargets::OmissionBreakdown omitted;
    };
    const Case cases[] = {
        { "a minimum of 0 omits nothing for size", { window(1, { 0, 0, 1, 1 }), window(2, { 0, 0, 0.5, 500 }) }, { .minimumSize = 0 }, { 2, 1 }, {} },
        { "below the minimum in one dimension only, and exactly at it", { window(1, { 0, 0, 79, 500 }), window(2, { 0, 0, 80, 80 }), window(3, { 0, 0, 500, 79.5 }) },
            { .minimumSize = 80 }, { 2 }, { .minSize = 2 } },
        { "off screen and too small counts under on-screen only", { window(1, { 0, 0, 10, 10 }, false) }, { .onScreenOnly = true, .app = "mail", .minimumSize = 80 },
            {}, { .onScreenOnly = 1 } },
        { "too small and of another app counts under minimum size", { window(1, { 0, 0, 10, 10 }) }, { .app = "mail", .minimumSize = 80 }, {}, { .minSize = 1 } },
        { "off-screen windows are kept unless on-screen only", { window(1, { 0, 0, 100, 100 }, false) }, { .minimumSize = 80 }, { 1 }, {} },
        { "skipped windows appear nowhere",
            { window(1, { 0, 0, 100, 100 }, true, Owner { "Dock", "dock", 5 }, "Dock", 1), window(2, { 0, 0, 0, 100 }), window(3, { 0, 0, 100, -0.0 }),
                window(4, { 0, 0, 100, 100 }, true, Owner { "Kestrovane", "other", ownProcess }), window(5, { 0, 0, 100, 100 }, true, Owner { "Helper", ownIdentifier, 77 }),
                window(6, { 0, 0, 100, 100 }, false, Owner { "Hidden", "hidden", ownProcess }) },
            { .onScreenOnly = true, .minimumSize = 80 }, {}, {} },
        { "a window without owner is never our own", { window(1, { 0, 0, 100, 100 }, true, std::nullopt) }, { .minimumSize = 80 }, { 1 }, {} },
        { "the app text matches the name, the identifier or unknown, ignoring case",
            { window(1, { 0, 0, 100, 100 }, true, Owner { "MAIL Client", "org.example", 10 }), window(2, { 0, 0, 100, 100 }, true, Owner { "Post", "com.Mail.app", 11 }),
                window(3, { 0, 0, 100, 100 }, true, Owner { "Notes", "notes", 12 }), window(4, { 0, 0, 100, 100 }, true, std::nullopt) },
            { .app = "mail", .minimumSize = 0 }, { 1, 2 }, { .app = 2 } },
        { "a window without owner matches only through unknown",
            { window(1, { 0, 0, 100, 100 }, true, std::nullopt), window(2, { 0, 0, 100, 100 }, true, Owner { "", "", 13 }) }, { .app = "UNKNOWN", .minimumSize = 0 },
            { 1, 2 }, {} },
        { "the untrimmed identifier is searched", { window(1, { 0, 0, 100, 100 }, true, Owner { "Name", "org.x ", 14 }) }, { .app = "X ", .minimumSize = 0 },
            { 1 }, {} },
        { "an empty app text filters nothing", { window(1, { 0, 0, 100, 100 }) }, { .app = "", .minimumSize = 0 }, { 1 }, {} },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const auto listing = targets(testCase.windows, testCase.filter);
        EXPECT_EQ(ids(listing), testCase.kept);
        EXPECT_EQ(listing.omittedBy, testCase.omitted);
        EXPECT_EQ(listing.omitted, testCase.omitted.minSize + testCase.omitted.onScreenOnly + testCase.omitted.app);
    }
}

TEST(AutomationWindowTargets, OwnWindowsAreListedWhenIncluded)
{
    const auto listing = targets({ window(1, { 0, 0, 100, 100 }, true, Owner { "Kestrovane", ownIdentifier, ownProcess }) }, { .minimumSize = 0 }, true);
    EXPECT_EQ(ids(listing), (std::vector<std::uint32_t> { 1 }));
}

TEST(AutomationWindowTargets, KeptWindowsCarryTheirLabelTrimmedTitleStandardisedFrameAndDisplay)
{
    struct Case {
        const char* name;
        AutomationWindowDescriptor window;
        AutomationRecordingTargets::WindowTarget expected;
    };
    const Case cases[] = {
        { "names and title trimmed", window(1, { 10, 20, 300, 200 }, true, Owner { "  Notes \n", "notes", 1 }, "\t Draft  "),
            { 1, "Notes", "Draft", { 10, 20, 300, 200 }, 1u, true } },
        { "a blank name falls back to the trimmed identifier", window(2, { 0, 0, 100, 100 }, false, Owner { "   ", " org.example.notes ", 1 }, "   "),
            { 2, "org.example.notes", std::nullopt, { 0, 0, 100, 100 }, 1u, false } },
        { "a blank name and identifier give unknown", window(3, { 0, 0, 100, 100 }, true, Owner { " ", "\n", 1 }, std::nullopt),
            { 3, "unknown", std::nullopt, { 0, 0, 100, 100 }, 1u, true } },
        { "no owner gives unknown", window(4, { 0, 0, 100, 100 }, true, std::nullopt), { 4, "unknown", "Window", { 0, 0, 100, 100 }, 1u, true } },
        { "a negative size is standardised, the display read at its centre", window(5, { 1300, 400, -400, -300 }),
            { 5, "Notes", "Window", { 900, 100, 400, 300 }, 2u, true } },
        { "a frame on no display has none", window(6, { 0, -500, 100, 100 }), { 6, "Notes", "Window", { 0, -500, 100, 100 }, std::nullopt, true } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const auto listing = targets({ testCase.window }, { .minimumSize = 0 });
        ASSERT_EQ(listing.windows.size(), 1u);
        EXPECT_EQ(listing.windows.front(), testCase.expected);
    }
}

TEST(AutomationWindowTargets, OnScreenComeFirstThenLargerThenInListingOrder)
{
    const auto listing = targets({ window(1, { 0, 0, 100, 100 }, false), window(2, { 0, 0, 100, 100 }), window(3, { 0, 0, 200, 50 }), window(4, { 0, 0, 300, 300 }, false),
                                     window(5, { 0, 0, 150, 150 }), window(6, { 0, 0, 50, 200 }) },
        { .minimumSize = 0 });
    // 2, 3 and 6 share an area of 10 000 and keep their order.
    EXPECT_EQ(ids(listing), (std::vector<std::uint32_t> { 5, 2, 3, 6, 4, 1 }));
}

}
