#include "app/capture/filters/RecordingContentFilters.h"
#include "app/capture/tests/support/CaptureTargetsFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <unistd.h>

namespace kestrovane::recordingContentFiltersTests {

using namespace kestrovane;
using namespace kestrovane::test;

TEST(RecordingContentFiltersTests, WithoutOurApplicationListedOurWindowsAreExcludedOneByOne)
{
    TargetsFixture fixture;
    X11ShareableContent content = smallContent();
    content.applications = { X11Application { otherProcess, "Editor", "editor" } };
    content.windows = { windowEntry(0x10, otherProcess, { 0, 0, 10, 10 }), windowEntry(0x11, getpid(), { 0, 0, 10, 10 }),
        windowEntry(0x12, std::nullopt, { 0, 0, 10, 10 }), windowEntry(0x13, getpid(), { 0, 0, 10, 10 }) };
    const auto filter = fixture.recorder->filters().makeDisplayCaptureFilter(content.displays[0], content);
    EXPECT_TRUE(filter.excludedApplications.empty());
    EXPECT_EQ(filter.excludedWindows, (std::vector<std::uint64_t> { 0x11, 0x13 }));
    EXPECT_EQ(fixture.errors(), std::vector<std::string> { "Shareable content omitted Kestrovane application; falling back to visible-window exclusion" });

    // Listed, by its process or by its application id, the application goes as a whole.
    content.applications.push_back(X11Application { 9001, "Kestrovane", "kestrovane-tests" });
    const auto whole = fixture.recorder->filters().makeDisplayCaptureFilter(content.displays[0], content);
    EXPECT_EQ(whole.excludedApplications, std::vector<std::int64_t> { 9001 });
    EXPECT_TRUE(whole.excludedWindows.empty());
    EXPECT_EQ(fixture.errors().size(), 1u);
}

TEST(RecordingContentFiltersTests, TheRebuiltDisplayFilterLeavesOutOurWindowsOrKeepsTheFilterGiven)
{
    struct Case {
        std::string name;
        bool fetchFails;
        bool displayListed;
        std::vector<std::uint64_t> excluded;
        std::string errorLine;
    };
    const std::vector<Case> cases {
        { "rebuilt", false, true, { 0x21 }, "" },
        { "a failing fetch", true, true, {}, "Failed to create excluded filter: <private>" },
        { "a display missing from the content", false, false, {}, "Could not find matching shareable display " + std::to_string(smallDisplay) + ", using original filter" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TargetsFixture fixture;
        if (c.fetchFails)
            fixture.contentError = std::make_exception_ptr(CaptureStreamError(CaptureStreamError::captureDomain, CaptureStreamError::displayUnavailable, "x"));
        if (!c.displayListed)
            fixture.content.displays.clear();
        fixture.content.applications = { X11Application { 9001, "Kestrovane", "kestrovane-tests" }, X11Application { otherProcess, "Editor", "editor" } };
        fixture.content.windows = { windowEntry(0x20, otherProcess, { 0, 0, 10, 10 }), windowEntry(0x21, 9001, { 0, 0, 10, 10 }) };
        auto given = smallDisplayFilter();
        given.excludedApplications = { 5 };
        bool done = false;
        CaptureContentFilter rebuilt;
        std::optional<ScreenRecorder::DisplayID> displayID;
        fixture.recorder->filters().resolvedDisplayFilterExcludingKestrovaneWindows(given, std::nullopt, [&](CaptureContentFilter filter, auto id) {
            rebuilt = std::move(filter);
            displayID = id;
            done = true;
        });
        fixture.waitFor(done);
        EXPECT_EQ(displayID, smallDisplay);
        if (c.errorLine.empty()) {
            EXPECT_EQ(rebuilt.displayID, smallDisplay);
            EXPECT_TRUE(rebuilt.excludedApplications.empty());
            EXPECT_EQ(rebuilt.excludedWindows, c.excluded);
        } else {
            EXPECT_EQ(rebuilt, given);
            const auto errors = fixture.errors();
            EXPECT_NE(std::find(errors.begin(), errors.end(), c.errorLine), errors.end());
        }
    }

    // A filter no display matches is returned without a display.
    TargetsFixture fixture;
    auto unmatched = smallDisplayFilter();
    unmatched.includedDisplayIDs.clear();
    unmatched.contentRect = { 5, 5, 100, 100 };
    bool done = false;
    std::optional<ScreenRecorder::DisplayID> displayID = 1;
    fixture.recorder->filters().resolvedDisplayFilterExcludingKestrovaneWindows(unmatched, std::nullopt, [&](CaptureContentFilter filter, auto id) {
        EXPECT_EQ(filter, unmatched);
        displayID = id;
        done = true;
    });
    fixture.waitFor(done);
    EXPECT_EQ(displayID, std::nullopt);
    EXPECT_EQ(fixture.contentRequests, 0);
}

}
