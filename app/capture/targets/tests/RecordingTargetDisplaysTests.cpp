#include "app/capture/geometry/tests/TestScreens.h"
#include "app/capture/targets/RecordingTargetDisplays.h"
#include "app/capture/tests/support/ScreenRecorderFixture.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace kestrovane::recordingTargetDisplaysTests {

using namespace kestrovane;
using namespace kestrovane::test;

namespace {

using Style = CaptureFilterGeometry::Style;
using DisplayID = ScreenRecorder::DisplayID;

const std::string unresolvedLine = "Recording started without a resolved target display; recordingStartEvent will not be published";

// A recorder that sees the two side-by-side screens.
std::shared_ptr<ScreenRecorder> recorderWithScreens(ScreenRecorderFixture& fixture)
{
    auto services = fixture.services();
    services.screens = [] { return sideBySideScreens(); };
    return ScreenRecorder::make(std::move(services));
}

// A filter for the whole display on the right.
CaptureFilterGeometry rightDisplayFilter()
{
    return { Style::display, { 1920, 0, 2560, 1440 }, 1, { rightDisplay } };
}

}

TEST(RecordingTargetDisplaysTests, ThePendingDisplayBecomesActiveOnceAndLaterPublicationsReuseIt)
{
    ScreenRecorderFixture fixture;
    auto recorder = recorderWithScreens(fixture);
    recorder->captureTarget().setPendingRecordingTargetDisplayID(rightDisplay);

    const auto first = recorder->displays().publishRecordingStartEventIfPossible(leftDisplay);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->targetDisplayID, rightDisplay);
    EXPECT_EQ(recorder->displays().recordingStartEvent().get(), first);
    EXPECT_EQ(recorder->captureTarget().pendingRecordingTargetDisplayID(), std::nullopt);
    EXPECT_EQ(recorder->captureTarget().activeRecordingTargetDisplayID(), rightDisplay);

    // The same display again, announced as a new event.
    const auto second = recorder->displays().publishRecordingStartEventIfPossible(leftDisplay);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->targetDisplayID, rightDisplay);
    EXPECT_NE(second->token, first->token);
    EXPECT_NE(second, first);
    EXPECT_EQ(recorder->displays().recordingStartEvent().get(), second);
    EXPECT_TRUE(fixture.lines(LogLevel::error).empty());
}

TEST(RecordingTargetDisplaysTests, WithoutAnyDisplayNothingIsPublished)
{
    ScreenRecorderFixture fixture;
    auto services = fixture.services();
    services.screens = [] { return std::vector<ScreenCoordinateHelpers::Screen> {}; };
    auto recorder = ScreenRecorder::make(std::move(services));

    EXPECT_EQ(recorder->displays().publishRecordingStartEventIfPossible(std::nullopt), std::nullopt);
    // A filter whose display cannot be resolved, with no screens at all.
    EXPECT_EQ(recorder->displays().publishRecordingStartEventIfPossible(CaptureFilterGeometry { Style::window, { 0, 0, 800, 600 }, 1, {} }), std::nullopt);
    EXPECT_EQ(recorder->displays().recordingStartEvent().get(), std::nullopt);
    EXPECT_EQ(recorder->captureTarget().activeRecordingTargetDisplayID(), std::nullopt);
    EXPECT_EQ(fixture.lines(LogLevel::error), (std::vector<std::string> { unresolvedLine, unresolvedLine }));
}

TEST(RecordingTargetDisplaysTests, TheFilterOrTheAreaNamesTheDisplayWhenNothingIsPrepared)
{
    struct Case {
        std::string name;
        CaptureFilterGeometry filter;
        std::optional<Rect> areaCocoaRect;
        DisplayID displayID;
    };
    const std::vector<Case> cases {
        { "a display filter, by its included display", rightDisplayFilter(), std::nullopt, rightDisplay },
        // The content has the right display's size, yet the one included display wins.
        { "a display filter including the other display", { Style::display, { 1920, 0, 2560, 1440 }, 1, { leftDisplay } }, std::nullopt,
            leftDisplay },
        { "a display filter, by its size", { Style::display, { 1920, 0, 2560, 1440 }, 1, {} }, std::nullopt, rightDisplay },
        // Low on the right display in top-left points.
        { "a window filter, by its frame", { Style::window, { 2000, 1200, 400, 200 }, 1, {} }, std::nullopt, rightDisplay },
        { "an area, whatever the filter names", rightDisplayFilter(), Rect { 100, 100, 300, 200 }, leftDisplay },
        { "an area with a filter of neither kind", { Style::none, {}, 1, {} }, Rect { 2000, -300, 300, 200 }, rightDisplay },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScreenRecorderFixture fixture;
        auto recorder = recorderWithScreens(fixture);
        recorder->captureTarget().setAreaCocoaRect(c.areaCocoaRect);
        const auto event = recorder->displays().publishRecordingStartEventIfPossible(c.filter);
        ASSERT_TRUE(event);
        EXPECT_EQ(event->targetDisplayID, c.displayID);
        EXPECT_EQ(recorder->captureTarget().activeRecordingTargetDisplayID(), c.displayID);
    }
}

TEST(RecordingTargetDisplaysTests, TheOverlayFollowsTheActiveDisplayElseTheFilter)
{
    struct Case {
        std::string name;
        std::optional<DisplayID> active;
        std::optional<CaptureFilterGeometry> filter;
        std::optional<Rect> areaCocoaRect;
        std::optional<DisplayID> fallback;
        std::optional<DisplayID> displayID;
    };
    const std::vector<Case> cases {
        { "the active display, whatever the filter says", leftDisplay, rightDisplayFilter(), std::nullopt, 0x99, leftDisplay },
        { "no filter, the fallback", std::nullopt, std::nullopt, Rect { 100, 100, 10, 10 }, 0x99, 0x99 },
        { "no filter and no fallback", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt },
        { "a display filter", std::nullopt, rightDisplayFilter(), std::nullopt, 0x99, rightDisplay },
        // The area is not consulted for a display filter.
        { "a display filter with an area elsewhere", std::nullopt, rightDisplayFilter(), Rect { 100, 100, 10, 10 }, 0x99, rightDisplay },
        { "a display filter matching no display", std::nullopt, CaptureFilterGeometry { Style::display, { 5, 5, 640, 480 }, 1, {} },
            std::nullopt, 0x99, 0x99 },
        { "a window filter", std::nullopt, CaptureFilterGeometry { Style::window, { 100, 100, 800, 600 }, 1, {} }, std::nullopt, 0x99, leftDisplay },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScreenRecorderFixture fixture;
        auto recorder = recorderWithScreens(fixture);
        recorder->captureTarget().setActiveRecordingTargetDisplayID(c.active);
        std::optional<CaptureContentFilter> filter;
        if (c.filter) {
            filter = CaptureContentFilter { .style = c.filter->style == Style::window ? CaptureContentFilter::Style::window : CaptureContentFilter::Style::display,
                .contentRect = c.filter->contentRect,
                .pointPixelScale = c.filter->pointPixelScale,
                .includedDisplayIDs = { c.filter->includedDisplayIDs.begin(), c.filter->includedDisplayIDs.end() } };
        }
        recorder->captureTarget().setContentFilter(filter);
        recorder->captureTarget().setAreaCocoaRect(c.areaCocoaRect);
        EXPECT_EQ(recorder->displays().recordingOverlayTargetDisplayID(c.fallback), c.displayID);
    }
}

TEST(RecordingTargetDisplaysTests, ClearingTheTargetForgetsBothDisplaysAndTheStartEvent)
{
    ScreenRecorderFixture fixture;
    auto recorder = recorderWithScreens(fixture);
    recorder->captureTarget().setPendingRecordingTargetDisplayID(rightDisplay);
    ASSERT_TRUE(recorder->displays().publishRecordingStartEventIfPossible(leftDisplay));
    recorder->captureTarget().setPendingRecordingTargetDisplayID(leftDisplay);
    int announcements = 0;
    auto connection = recorder->objectWillChange().connect([&] { ++announcements; });

    recorder->displays().clearRecordingTarget();

    EXPECT_EQ(recorder->captureTarget().pendingRecordingTargetDisplayID(), std::nullopt);
    EXPECT_EQ(recorder->captureTarget().activeRecordingTargetDisplayID(), std::nullopt);
    EXPECT_EQ(recorder->displays().recordingStartEvent().get(), std::nullopt);
    EXPECT_GE(announcements, 1);
    // The next recording goes where its own start says, not to a display of the last one.
    const auto next = recorder->displays().publishRecordingStartEventIfPossible(leftDisplay);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->targetDisplayID, leftDisplay);
}

}
