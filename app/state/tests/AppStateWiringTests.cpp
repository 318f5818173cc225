
// The recorders' completion record, which the state only passes along.
#include "app/model/recording/RecordingCompletionOutcome.h"
#include "app/model/recording/RecordingTimelineCut.h"
#include "app/recovery/notices/RecoveryReviewStore.h"
#include "app/state/errors/AppErrorQueue.h"
#include "app/state/flows/recording/RecordingCompletionFlow.h"
#include "app/state/hotkeys/AppHotkeys.h"
#include "app/state/menu/AppNotificationName.h"
#include "app/state/tests/AppStateTestSupport.h"
#include "platform/log/Log.h"

#include <gtest/gtest.h>
#include <regex>

namespace kestrovane::appStateWiringTests {

using namespace kestrovane;

namespace {

using Action = HotkeyManager::Action;
struct AppStateWiringTest : ::testing::Test, test::AppStateFixture {};

}

TEST_F(AppStateWiringTest, AFreshStateStartsAtHomeInScreenshotModeWithNothingFailed)
{
    EXPECT_EQ(state->currentScreen(), AppScreen::home);
    EXPECT_EQ(state->captureMode.get(), AppState::CaptureMode::screenshot);
    EXPECT_EQ(state->activeRecordingSource.get(), AppState::RecordingSource::screen);
    EXPECT_FALSE(state->recordingGates().pendingRecordingStartSource.get());
    EXPECT_FALSE(state->errors().showsError().get());
    EXPECT_FALSE(state->errors().errorMessage().get());
    EXPECT_FALSE(state->betaUpdateAvailable.get());
    EXPECT_FALSE(state->isDeviceCaptureInFlight.get());
    EXPECT_TRUE(state->hotkeys().failedActions().get().empty());
    EXPECT_EQ(state->screenshotSelectionTrigger, AppState::ScreenshotTrigger::toolbar);
    EXPECT_FALSE(state->screenshotCaptureSession().delayedScreenshotSessionID);
    EXPECT_TRUE(state->automationSessionContext.recordingMarkers.markers.empty());
    // The state's review store is the one the application hands to those given none.
    EXPECT_EQ(RecoveryReviewStore::applicationStore(), state->recoveryReviewStore());
    EXPECT_EQ(state->screenRecorder(), screenRecorder);
    EXPECT_EQ(state->deviceCaptureRecorder(), deviceRecorder);
}

TEST_F(AppStateWiringTest, BetaUpdateNotificationsReadTheirFlagsWithDefaultsForAbsentOrWrongValues)
{
    using Info = AppNotificationName::UserInfo;
    struct Case {
        const char* name;
        bool before;
        std::vector<std::any> posts;
        bool after;
    };
    const Case cases[] = {
        { "no user info", false, { std::any() }, true },
        { "toggle twice", true, { Info { { "toggle", true } }, Info { { "toggle", true } } }, true },
        { "toggle once", true, { Info { { "toggle", true } } }, false },
        { "available false", true, { Info { { "available", false } } }, false },
        { "toggle not a Boolean", false, { Info { { "toggle", std::string("yes") } } }, true },
        { "available not a Boolean", false, { Info { { "available", 0 } } }, true },
        { "not user info", false, { std::string("available") }, true },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        state->betaUpdateAvailable.set(testCase.before);
        for (const auto& object : testCase.posts)
            notifications.post(AppNotificationName::betaUpdateAvailable, object);
        executor.runUntilIdle();
        EXPECT_EQ(state->betaUpdateAvailable.get(), testCase.after);
    }
}

TEST_F(AppStateWiringTest, TheMenuAndTheToolbarAskForAreaCapturesByMode)
{
    using Source = AreaSelectionObservability::EntrySource;
    std::vector<LogRecord> lines;
    ScopedLogCapture capture([&](const LogRecord& line) {
        if (line.category == AreaSelectionObservability::logCategory)
            lines.push_back(line);
    });
    notifications.post(AppNotificationName::didRequestAreaScreenshotFromMenu, {});
    executor.runUntilIdle();
    state->requestAreaCaptureFromToolbar();
    EXPECT_EQ(flowSteps.take(), (std::vector<std::string> { "trigger area menu", "trigger area ui" }));
    EXPECT_EQ(state->areaSelectionObservability.requestCount(Source::menu), 1u);
    EXPECT_EQ(state->areaSelectionObservability.requestCount(Source::ui), 1u);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].message, "request.received source=ui");

    state->captureMode.set(AppState::CaptureMode::video);
    state->requestAreaCaptureFromToolbar();
    EXPECT_EQ(flowSteps.take(), std::vector<std::string> { "begin area selection" });
    EXPECT_EQ(state->areaSelectionObservability.requestCount(Source::ui), 1u);
    EXPECT_EQ(lines.size(), 2u);
}

TEST_F(AppStateWiringTest, ScreenChangesReanchorTheFloatingWindowsWhileTheStateLives)
{
    windowSystem = std::make_shared<test::ScriptedWindowSystem>();
    windowSystem->displays = { { 1, { 0, 0, 1000, 800 }, { 0, 0, 1000, 780 } } };
    auto panel = std::make_shared<test::TestWindow>("panel");
    AppStateHooks hooks;
    hooks.screenshotPreviewPanel = [&] { return panel; };
    remake(std::move(hooks));
    const Rect stranded { 2000, 100, 200, 100 };
    panel->windowFrame = stranded;

    std::vector<LogRecord> lines;
    ScopedLogCapture capture([&](const LogRecord& line) {
        if (line.category == "ScreenChange")
            lines.push_back(line);
    });
    notifications.post(AppNotificationName::didChangeScreenParameters, {});
    executor.runUntilIdle();
    EXPECT_EQ(panel->windowFrame, (Rect { 400, 340, 200, 100 }));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].message, "didChangeScreenParameters: re-anchoring floating windows");
    EXPECT_EQ(lines[1].message, "preview panel stranded; snapping to primary screen");
    for (const auto& line : lines)
        EXPECT_EQ(line.subsystem, "com.kestrovane") << line.message;

    state.reset();
    panel->windowFrame = stranded;
    notifications.post(AppNotificationName::didChangeScreenParameters, {});
    notifications.post(AppNotificationName::didRequestAreaScreenshotFromMenu, {});
    executor.runUntilIdle();
    EXPECT_EQ(panel->windowFrame, stranded);
    EXPECT_TRUE(flowSteps.take().empty());
}

TEST_F(AppStateWiringTest, LeavingTheRecordingScreenForgetsTheTargetAndEnteringItEndsScreenshotWork)
{
    state->toolbarPresentationState.recordingOverlayPlacement = RecordingOverlayPlacement { 7 };
    state->setCurrentScreen(AppScreen::recording);
    EXPECT_EQ(flowSteps.take(), (std::vector<std::string> { "cancel hot-key, hidden", "cancel countdown" }));

    // Recording to recording ends the delayed screenshot again, as a change of owner.
    auto& session = state->screenshotCaptureSession();
    const Uuid delayed = Uuid::random();
    session.delayedScreenshotSessionID = delayed;
    std::vector<DelayedScreenshotCancellationContext> contexts;
    session.registerDelayedScreenshotCancellationHandler([&](DelayedScreenshotCancellationContext context) { contexts.push_back(context); }, delayed);
    state->setCurrentScreen(AppScreen::recording);
    EXPECT_EQ(contexts, std::vector { DelayedScreenshotCancellationContext::ownershipTransition });
    EXPECT_EQ(screenRecorder->targetClears, 0);
    flowSteps.take();

    state->setCurrentScreen(AppScreen::home);
    EXPECT_EQ(screenRecorder->targetClears, 1);
    EXPECT_FALSE(state->toolbarPresentationState.recordingOverlayPlacement);
    EXPECT_TRUE(flowSteps.take().empty());
    state->setCurrentScreen(AppScreen::home);
    EXPECT_EQ(screenRecorder->targetClears, 1);
}

TEST_F(AppStateWiringTest, RecorderCallbacksReachTheStateWhileItLives)
{
    remake();
    auto overlay = std::make_shared<test::LoggingOverlayController>();
    state->toolbarPresentationState.recordingOverlayWindowController = overlay;

    const auto screen = screenRecorder->callbacks;
    const auto device = deviceRecorder->callbacks;
    const auto outcome = RecordingCompletionOutcome::failed("The disk is full.");
    screenRecorder->recording = true;
    screen.onRecordingCompletion(outcome);
    screen.onCriticalDiskSpaceAutoStop();
    screen.onWriterFailureAutoStop();
    device.onRecordingCompletion(outcome);
    device.onCriticalDiskSpaceAutoStop();
    device.onWriterFailureAutoStop();
    device.onDevicePreviewEnded();
    executor.runUntilIdle();
    EXPECT_EQ(screenRecorder->calls,
        (std::vector<std::string> { "rescue screenRecording-completionFailed", "stop criticalDiskSpace", "stop writerFailure" }));
    EXPECT_EQ(deviceRecorder->calls, std::vector<std::string> { "rescue deviceRecording-completionFailed" });
    EXPECT_EQ(deviceRecorder->stops, (std::vector<std::string> { "disk space", "writer failure" }));
    EXPECT_EQ(overlay->levels, std::vector { 3 });

    screen.onAutoStopWillNotify();
    EXPECT_FALSE(state->recordingCompletion().automationClaim().quiet);
    state->recordingCompletion().setAutomationClaim({ .owned = true });
    screen.onAutoStopWillNotify();
    EXPECT_TRUE(state->recordingCompletion().automationClaim().quiet);

    state->automationSessionContext.recordingMarkers.markers = { { 1, "before", std::nullopt }, { 5, "dropped", std::nullopt },
        { 9, "after", std::nullopt } };
    const RecordingTimelineCut cut({ { false, 4 }, { true, 2 }, { false, 6 } });
    device.onRecordedTimelineCut(cut);
    EXPECT_EQ(state->automationSessionContext.recordingMarkers.markers,
        (std::vector<ProjectMarker> { { 1, "before", std::nullopt }, { 7, "after", std::nullopt } }));
    EXPECT_EQ(state->automationSessionContext.recordingKeptDuration, 10);

    state.reset();
    screen.onRecordingCompletion(outcome);
    screen.onCriticalDiskSpaceAutoStop();
    screen.onAutoStopWillNotify();
    screen.onRecordedTimelineCut(cut);
    device.onCriticalDiskSpaceAutoStop();
    device.onDevicePreviewEnded();
    device.onDevicePreviewReady({ nullptr, 100, 100, std::nullopt });
    executor.runUntilIdle();
    EXPECT_EQ(screenRecorder->calls.size(), 3u);
    EXPECT_EQ(deviceRecorder->stops.size(), 2u);
    EXPECT_EQ(overlay->levels.size(), 1u);
}

TEST_F(AppStateWiringTest, TheStartUpTimingLineNamesEachStepInMilliseconds)
{
    std::vector<LogRecord> lines;
    {
        ScopedLogCapture capture([&](const LogRecord& line) {
            if (line.category == "Startup")
                lines.push_back(line);
        });
        remake();
    }
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, LogLevel::info);
    // The manual clock stands still, so every step took no time.
    EXPECT_EQ(lines[0].message,
        "AppState init timings total=0.00ms hotkeys=0.00ms screenObserver=0.00ms notificationObservers=0.00ms recorderCallback=0.00ms");
}

TEST_F(AppStateWiringTest, AnErrorIsShownOnceAndAnotherWaitsForTheFirst)
{
    state->errors().showError("Disk full.");
    state->errors().showError("Disk full.");
    EXPECT_TRUE(state->errors().showsError().get());
    EXPECT_EQ(state->errors().errorMessage().get(), "Disk full.");
    const auto shown = state->errors().beginErrorPresentation();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->ordinaryErrorMessage, "Disk full.");
    EXPECT_FALSE(state->errors().pendingOrdinaryErrorMessage());

    state->errors().showError("Disk full.");
    EXPECT_FALSE(state->errors().pendingOrdinaryErrorMessage());
    state->errors().showError("Camera gone.");
    state->errors().showError("Camera gone.");
    EXPECT_FALSE(state->errors().showsError().get());
    EXPECT_EQ(state->errors().pendingOrdinaryErrorMessage(), "Camera gone.");
    state->errors().completeErrorPresentation(*shown);
    EXPECT_EQ(state->errors().errorMessage().get(), "Camera gone.");
}

TEST_F(AppStateWiringTest, TheDeviceCompletionNoticeAcknowledgesTheSalvageNoticeOnlyOnceDismissed)
{
    const RecordingRescueNotice salvaged { folder / "Rescued" / "one", {} };
    struct Case {
        const char* name;
        std::optional<std::string> message;
        bool automationOwned;
        bool shown;
    };
    const Case cases[] = {
        { "a warning", "Some segments were saved separately.", false, true },
        { "blank", " \n ", false, false },
        { "none", std::nullopt, false, false },
        { "automation's recording", "Some segments were saved separately.", true, false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        alerts.notices.clear();
        deviceRecorder->acknowledged.clear();
        deviceRecorder->pendingNotice = salvaged;
        state->recordingCompletion().presentDeviceRecordingCompletionNotice(testCase.message, testCase.automationOwned);
        ASSERT_EQ(alerts.notices.size(), testCase.shown ? 1u : 0u);
        if (testCase.shown) {
            EXPECT_EQ(alerts.notices[0].title, "Recording saved with a warning");
            EXPECT_EQ(alerts.notices[0].message, *testCase.message);
            EXPECT_EQ(deviceRecorder->acknowledged, std::vector { salvaged });
        } else {
            EXPECT_TRUE(deviceRecorder->acknowledged.empty());
        }
    }
}

TEST_F(AppStateWiringTest, TheDefaultServicesUseTheCollaboratorsAndOpenProjectsThroughTheState)
{
    Project project(Url::fileUrl((folder / "one.mov").string()), 3, *preferences.defaults);
    project.name = "Recorded";
    auto present = state->services().presentRecordedProject;
    EXPECT_TRUE(present(project));
    ASSERT_EQ(editorWindows.shownProjects.size(), 1u);
    EXPECT_EQ(editorWindows.shownProjects[0].name, "Recorded");

    std::optional<bool> released;
    hotkeys->triggerReleased = false;
    state->services().waitUntilHotkeyTriggerReleased(Action::areaScreenshot, [&](bool value) { released = value; });
    EXPECT_EQ(released, false);

    std::optional<bool> ranOut;
    state->services().runScreenshotStartCountdown(3, 2, [&](bool value) { ranOut = value; });
    ASSERT_EQ(countdown->runs.size(), 1u);
    EXPECT_EQ(countdown->runs[0].seconds, 3);
    EXPECT_EQ(countdown->runs[0].displayID, 2u);
    countdown->finish(true);
    EXPECT_EQ(ranOut, true);

    state.reset();
    EXPECT_FALSE(present(project));
    EXPECT_EQ(editorWindows.shownProjects.size(), 1u);
}

}
