#include "app/capture/tests/support/CaptureTargetsFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <unistd.h>

namespace kestrovane::screenRecorderTargetsTests {

using namespace kestrovane;
using namespace kestrovane::test;

namespace {

using Kind = ScreenRecordingLifecycle::Phase::Kind;
using Event = ScreenRecordingLifecycle::Event;

const std::string invalidAreaText = "The recording area must be a finite rectangle within the connected displays.";

std::string text(const std::exception_ptr& error)
{
    return error ? errorDescription(error) : std::string();
}

}

TEST(ScreenRecorderTargetsTests, TheMainDisplayComesFirstAndTheOthersKeepTheirOrder)
{
    struct Case {
        std::string name;
        std::vector<X11Monitor> displays;
        std::vector<std::uint32_t> ids;
        std::vector<std::string> names;
    };
    const std::vector<Case> cases {
        { "the main display listed last",
            { X11Monitor { 42, { 1920, 0, 800, 600 }, false }, X11Monitor { 7, { 2720, 0, 800, 600 }, false }, X11Monitor { 3, { 0, 0, 1920, 1080 }, true } },
            { 3, 42, 7 }, { "Main Screen", "Screen 42", "Screen 7" } },
        { "the main display in the middle",
            { X11Monitor { 9, { 1920, 0, 800, 600 }, false }, X11Monitor { 3, { 0, 0, 1920, 1080 }, true }, X11Monitor { 8, { 2720, 0, 800, 600 }, false } },
            { 3, 9, 8 }, { "Main Screen", "Screen 9", "Screen 8" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TargetsFixture fixture;
        fixture.content.displays = c.displays;
        bool done = false;
        std::optional<std::vector<ScreenRecorder::DisplayInfo>> displays;
        fixture.recorder->getAvailableDisplays([&](auto listed, std::exception_ptr error) {
            EXPECT_FALSE(error);
            displays = std::move(listed);
            done = true;
        });
        fixture.waitFor(done);
        ASSERT_TRUE(displays);
        std::vector<std::uint32_t> ids;
        std::vector<std::string> names;
        for (const auto& display : *displays) {
            ids.push_back(display.id);
            names.push_back(display.name);
            EXPECT_EQ(display.isMain, display.id == 3);
        }
        EXPECT_EQ(ids, c.ids);
        EXPECT_EQ(names, c.names);
    }
}

TEST(ScreenRecorderTargetsTests, ARefusedListingIsAPermissionErrorForADisplayStart)
{
    TargetsFixture fixture;
    fixture.contentError = std::make_exception_ptr(CaptureStreamError(CaptureStreamError::captureDomain, CaptureStreamError::noPermission, "no"));
    const auto error = fixture.run([&](auto completion) { fixture.recorder->startRecordingDisplay(smallDisplay, std::nullopt, std::nullopt, std::move(completion)); });
    EXPECT_EQ(text(error), RecordingError::permissionDenied().errorDescription());
    EXPECT_EQ(fixture.recorder->lifecycle().current.kind, Kind::idle);
    EXPECT_FALSE(fixture.recorder->captureTarget().contentFilter());
}

TEST(ScreenRecorderTargetsTests, ADisplayStartWritesItsTargetAndNamesTheDisplayWhenLive)
{
    TargetsFixture fixture;
    fixture.content.applications = { X11Application { getpid(), "Kestrovane", "kestrovane-tests" } };
    auto missing = fixture.run([&](auto completion) { fixture.recorder->startRecordingDisplay(0x99, std::nullopt, std::nullopt, std::move(completion)); });
    EXPECT_EQ(text(missing), "Display not found");
    EXPECT_EQ(fixture.recorder->lifecycle().current.kind, Kind::idle);

    // A failed display start leaves its target as written and the area of an earlier recording where it was.
    fixture.recorder->activeAreaRect.set(Rect { 1, 2, 3, 4 });
    fixture.freeBytes = 10;
    auto refused = fixture.run([&](auto completion) { fixture.recorder->startRecordingDisplay(smallDisplay, std::nullopt, std::nullopt, std::move(completion)); });
    EXPECT_EQ(text(refused), RecordingError::lowDiskSpace(10).errorDescription());
    EXPECT_EQ(fixture.recorder->recordingStateStore().activeAreaRect, (Rect { 1, 2, 3, 4 }));
    EXPECT_TRUE(fixture.recorder->hasContentFilter.get());
    EXPECT_EQ(fixture.recorder->captureTarget().pendingRecordingTargetDisplayID(), smallDisplay);

    fixture.freeBytes = std::int64_t { 50'000'000'000 };
    const auto error = fixture.run([&](auto completion) { fixture.recorder->startRecordingDisplay(smallDisplay, std::nullopt, std::nullopt, std::move(completion)); });
    ASSERT_FALSE(error) << text(error);
    EXPECT_TRUE(fixture.recorder->isRecording.get());
    EXPECT_TRUE(fixture.recorder->hasContentFilter.get());
    ASSERT_TRUE(fixture.recorder->captureTarget().contentFilter());
    EXPECT_EQ(fixture.recorder->captureTarget().contentFilter()->excludedApplications, std::vector<std::int64_t> { getpid() });
    EXPECT_EQ(fixture.recorder->captureTarget().contentFilter()->includedDisplayIDs, std::vector<std::uint64_t> { smallDisplay });
    // Live, the recording publishes its own area: none.
    EXPECT_EQ(fixture.recorder->recordingStateStore().activeAreaRect, std::nullopt);
    EXPECT_EQ(fixture.recorder->captureTarget().activeRecordingTargetDisplayID(), smallDisplay);
    const auto infos = fixture.lines(LogLevel::info);
    EXPECT_NE(std::find(infos.begin(), infos.end(), "Started recording display: Main Screen"), infos.end());
    fixture.stopAndClean();
}

TEST(ScreenRecorderTargetsTests, AWindowIsRecordedOnlyWhileItsListedOwnerStillOwnsIt)
{
    struct Case {
        std::string name;
        std::vector<nlohmann::json> windows;
        std::optional<std::int64_t> liveOwner;
        bool starts;
        std::string errorLine;
    };
    const Rect frame { 20, 30, 200, 120 };
    const std::vector<Case> cases {
        { "the same owner", { windowEntry(listedWindow, otherProcess, frame) }, otherProcess, true, "" },
        { "a different live owner", { windowEntry(listedWindow, otherProcess, frame) }, 77, false,
            "containsLiveWindow: window " + std::to_string(listedWindow) + " owner PID mismatch (live=77 sc=" + std::to_string(otherProcess) + ")" },
        { "listed without an owner", { windowEntry(listedWindow, std::nullopt, frame) }, 77, true,
            "containsLiveWindow: owningApplication missing for window " + std::to_string(listedWindow) + "; skipping PID verification" },
        { "gone from the server", { windowEntry(listedWindow, otherProcess, frame) }, std::nullopt, false,
            "containsLiveWindow: window " + std::to_string(listedWindow) + " is no longer present in CGWindowList" },
        { "not listed at all", { windowEntry(listedWindow + 1, otherProcess, frame) }, otherProcess, false, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TargetsFixture fixture;
        fixture.content.windows = c.windows;
        fixture.liveOwner = [&](std::uint32_t) { return c.liveOwner; };
        const auto error = fixture.startWindow();
        EXPECT_EQ(fixture.recorder->lifecycle().current.kind, c.starts ? Kind::live : Kind::idle);
        if (!c.errorLine.empty()) {
            const auto errors = fixture.errors();
            EXPECT_NE(std::find(errors.begin(), errors.end(), c.errorLine), errors.end());
        }
        if (!c.starts) {
            EXPECT_EQ(text(error), "Window not found");
            EXPECT_FALSE(fixture.recorder->captureTarget().contentFilter());
            EXPECT_TRUE(fixture.streams.made.empty());
            continue;
        }
        ASSERT_FALSE(error) << text(error);
        EXPECT_EQ(fixture.recorder->captureTarget().activeRecordingWindowID(), listedWindow);
        EXPECT_EQ(fixture.recorder->captureTarget().activeRecordingWindowApp(), "Editor");
        EXPECT_EQ(fixture.recorder->captureTarget().activeRecordingWindowTitle(), "Notes");
        EXPECT_EQ(fixture.recorder->captureTarget().activeRecordingTargetDisplayID(), smallDisplay);
        ASSERT_EQ(fixture.streams.made.size(), 1u);
        EXPECT_EQ(fixture.streams.made[0]->filter.windowID, listedWindow);
        EXPECT_EQ(fixture.streams.made[0]->filter.contentRect, frame);
        fixture.stopAndClean();
    }
}

TEST(ScreenRecorderTargetsTests, APickerUpdateAfterAWindowStartKeepsTheWindowFieldsOfThatStart)
{
    TargetsFixture fixture;
    fixture.content.windows = { windowEntry(listedWindow, otherProcess, { 20, 30, 200, 120 }) };
    const auto error = fixture.startWindow(WindowCaptureCrop::windowArea({ 10, 20, 50, 40 }));
    ASSERT_FALSE(error) << text(error);
    const auto sourceRect = fixture.recorder->captureTarget().windowSourceRect();
    ASSERT_TRUE(sourceRect);
    fixture.picker->reportUpdate(pickedWindow());
    fixture.mainExecutor.runUntilIdle();
    EXPECT_EQ(fixture.recorder->captureTarget().contentFilter(), pickedWindow());
    EXPECT_EQ(fixture.recorder->captureTarget().windowSourceRect(), sourceRect);
    EXPECT_EQ(fixture.recorder->captureTarget().activeRecordingWindowID(), listedWindow);
    EXPECT_EQ(fixture.recorder->captureTarget().activeRecordingWindowApp(), "Editor");
    EXPECT_EQ(fixture.recorder->captureTarget().activeRecordingWindowTitle(), "Notes");
    EXPECT_EQ(fixture.streams.made.size(), 1u) << "an update starts nothing";
    fixture.stopAndClean();
}

TEST(ScreenRecorderTargetsTests, ACroppedWindowIsNoWindowCaptureAndACropThatDoesNotFitChangesNothing)
{
    {
        TargetsFixture fixture;
        fixture.content.windows = { windowEntry(listedWindow, otherProcess, { 20, 30, 200, 120 }) };
        const auto error = fixture.startWindow(WindowCaptureCrop::windowArea({ 10.3, 20, 50.4, 40 }));
        ASSERT_FALSE(error) << text(error);
        EXPECT_EQ(fixture.recorder->captureTarget().windowSourceRect(), (Rect { 10, 20, 51, 40 }));
        EXPECT_FALSE(fixture.recorder->recordingStateStore().activeRecordingIsWindowCapture);
        const auto& configuration = fixture.streams.made.at(0)->configuration;
        EXPECT_EQ(configuration.sourceRect, (Rect { 10, 20, 51, 40 }));
        EXPECT_EQ(configuration.width, 52);
        EXPECT_EQ(configuration.backgroundColor, CaptureStreamConfiguration::BackgroundColor::clear);
        EXPECT_EQ(fixture.recorder->activeCursorTrackingRect(), (Rect { 30, 50, 51, 40 }));
        fixture.stopAndClean();
    }
    {
        TargetsFixture fixture;
        fixture.content.windows = { windowEntry(listedWindow, otherProcess, { 20, 30, 200, 20 }) };
        fixture.recorder->captureTarget().setContentFilter(smallDisplayFilter());
        const auto error = fixture.startWindow(WindowCaptureCrop::excludeTitleBar());
        EXPECT_EQ(text(error), "excludeTitleBar needs a window taller than the 28-point title bar; this window is 20 points tall");
        EXPECT_EQ(fixture.recorder->captureTarget().contentFilter(), smallDisplayFilter());
        EXPECT_EQ(fixture.recorder->lifecycle().current.kind, Kind::idle);
        EXPECT_TRUE(fixture.streams.made.empty());
    }
}

TEST(ScreenRecorderTargetsTests, AnAreaStartsOnItsDisplayAndAFailedOneClearsTheAreaButKeepsThePendingDisplay)
{
    {
        TargetsFixture fixture;
        fixture.recorder->showAreaPicker();
        EXPECT_TRUE(fixture.recorder->needsAreaSelection.get());
        // Partly past the display's right edge: the area keeps its size.
        const auto error = fixture.startArea({ 250, 100.3, 100, 50.4 });
        ASSERT_FALSE(error) << text(error);
        EXPECT_FALSE(fixture.recorder->needsAreaSelection.get());
        EXPECT_EQ(fixture.recorder->captureTarget().areaCocoaRect(), (Rect { 250, 100, 100, 51 }));
        EXPECT_EQ(fixture.recorder->captureTarget().areaRect(), (Rect { 250, 89, 100, 51 }));
        EXPECT_EQ(fixture.recorder->recordingStateStore().activeAreaRect, (Rect { 250, 100, 100, 51 }));
        const auto& configuration = fixture.streams.made.at(0)->configuration;
        EXPECT_EQ(configuration.sourceRect, (Rect { 250, 89, 100, 51 }));
        EXPECT_EQ(configuration.width, 100);
        EXPECT_EQ(configuration.height, 52);
        EXPECT_EQ(fixture.breadcrumbs.front().second.at("hasArea"), true);
        fixture.stopAndClean();
    }
    {
        TargetsFixture fixture;
        fixture.freeBytes = 10;
        fixture.recorder->showAreaPicker();
        const auto error = fixture.startArea({ 10, 10, 100, 50 });
        EXPECT_EQ(text(error), RecordingError::lowDiskSpace(10).errorDescription());
        EXPECT_FALSE(fixture.recorder->hasContentFilter.get());
        EXPECT_FALSE(fixture.recorder->captureTarget().contentFilter());
        EXPECT_FALSE(fixture.recorder->captureTarget().areaRect());
        EXPECT_EQ(fixture.recorder->activeAreaRect.get(), std::nullopt);
        EXPECT_EQ(fixture.recorder->recordingStateStore().activeAreaRect, std::nullopt);
        EXPECT_FALSE(fixture.recorder->needsAreaSelection.get());
        EXPECT_EQ(fixture.recorder->captureTarget().pendingRecordingTargetDisplayID(), smallDisplay);
        EXPECT_EQ(fixture.recorder->lifecycle().current.kind, Kind::idle);
    }
}

TEST(ScreenRecorderTargetsTests, AnAreaThatNoFrameCouldHoldIsRefusedBeforeAnythingIsCreated)
{
    const double infinity = std::numeric_limits<double>::infinity();
    const std::vector<std::pair<std::string, Rect>> cases {
        { "an infinite width", { 10, 10, infinity, 50 } },
        { "a height that is not a number", { 10, 10, 50, std::nan("") } },
        { "an infinite origin", { -infinity, 10, 50, 50 } },
        { "wider than all displays", { 0, 0, 321, 100 } },
        { "huge", { 0, 0, 1e300, 1e300 } },
    };
    for (const auto& [name, rect] : cases) {
        SCOPED_TRACE(name);
        TargetsFixture fixture;
        fixture.recorder->showAreaPicker();
        fixture.recorder->captureTarget().setPendingRecordingTargetDisplayID(0x77);
        const auto error = fixture.startArea(rect);
        EXPECT_EQ(text(error), invalidAreaText);
        EXPECT_EQ(fixture.contentRequests, 0);
        EXPECT_TRUE(fixture.streams.made.empty());
        EXPECT_FALSE(fixture.recorder->hasContentFilter.get());
        EXPECT_FALSE(fixture.recorder->needsAreaSelection.get());
        EXPECT_EQ(fixture.recorder->captureTarget().pendingRecordingTargetDisplayID(), 0x77u);
        fixture.expectNothingLeft();
    }
    // The whole display is an area a user can draw.
    TargetsFixture fixture;
    const auto error = fixture.startArea({ 0, 0, 320, 240 });
    EXPECT_FALSE(error) << text(error);
    fixture.stopAndClean();
}

TEST(ScreenRecorderTargetsTests, CancellingAnAreaClearsTheTargetButThePendingDisplayAndResetsThePointer)
{
    TargetsFixture fixture;
    int arrowResets = 0;
    fixture.recorder->resetCursorToArrow = [&] { ++arrowResets; };
    fixture.content.windows = { windowEntry(listedWindow, otherProcess, { 20, 30, 200, 120 }) };
    ASSERT_FALSE(fixture.startWindow(WindowCaptureCrop::windowArea({ 0, 0, 50, 50 })));
    fixture.stopAndClean();
    fixture.recorder->captureTarget().setPendingRecordingTargetDisplayID(0x77);
    fixture.recorder->activeAreaRect.set(Rect { 1, 2, 3, 4 });
    fixture.recorder->cancelAreaSelection();
    EXPECT_EQ(arrowResets, 1);
    EXPECT_FALSE(fixture.recorder->captureTarget().contentFilter());
    EXPECT_FALSE(fixture.recorder->hasContentFilter.get());
    EXPECT_FALSE(fixture.recorder->captureTarget().windowSourceRect());
    EXPECT_FALSE(fixture.recorder->captureTarget().activeRecordingWindowID());
    EXPECT_FALSE(fixture.recorder->captureTarget().activeRecordingWindowApp());
    EXPECT_FALSE(fixture.recorder->captureTarget().activeRecordingWindowTitle());
    EXPECT_EQ(fixture.recorder->recordingStateStore().activeAreaRect, std::nullopt);
    EXPECT_EQ(fixture.recorder->captureTarget().pendingRecordingTargetDisplayID(), 0x77u);
}

TEST(ScreenRecorderTargetsTests, AStartWhileAnotherIsOnItsWayOrLiveIsRefusedWithoutTouchingIt)
{
    TargetsFixture fixture;
    fixture.streams.script = [](ScriptedCaptureStream& stream) { stream.holdStart = true; };
    bool firstDone = false;
    std::exception_ptr firstError;
    fixture.recorder->transitionLifecycle(Event::beginPreparing());
    fixture.recorder->startAreaRecording({ 10, 10, 100, 50 }, std::nullopt, false, std::nullopt, [&](std::exception_ptr error) {
        firstDone = true;
        firstError = error;
    });
    ASSERT_TRUE(fixture.mainExecutor.runUntil([&] { return !fixture.streams.made.empty() && fixture.streams.made[0]->heldStart; }, 30));
    const auto area = fixture.recorder->captureTarget().areaRect();
    ASSERT_TRUE(area);
    const std::string refused = RecordingError::alreadyRecording().errorDescription();

    const auto expectUntouched = [&] {
        EXPECT_EQ(fixture.recorder->captureTarget().areaRect(), area);
        EXPECT_TRUE(fixture.recorder->captureTarget().contentFilter());
        EXPECT_EQ(fixture.streams.made.size(), 1u);
    };
    EXPECT_EQ(text(fixture.startArea({ 200, 100, 50, 50 })), refused);
    expectUntouched();
    EXPECT_EQ(text(fixture.startWindow()), refused);
    expectUntouched();
    EXPECT_EQ(fixture.start().errorText(), refused);
    expectUntouched();
    EXPECT_EQ(fixture.recorder->lifecycle().current.kind, Kind::preparing);

    // Let go, the first start goes live on its own area; a start while it records changes nothing.
    fixture.streams.made[0]->releaseStart();
    fixture.waitFor(firstDone);
    ASSERT_FALSE(firstError) << text(firstError);
    EXPECT_TRUE(fixture.recorder->isRecording.get());
    EXPECT_EQ(text(fixture.startArea({ 200, 100, 50, 50 })), refused);
    expectUntouched();
    EXPECT_EQ(fixture.recorder->activeAreaRect.get(), fixture.recorder->captureTarget().areaCocoaRect());
    fixture.stopAndClean();
}

}
