
#include "app/state/errors/AppErrorQueue.h"
#include "app/state/flows/screenshots/ScreenshotFlow.h"
#include "app/state/tests/AppStateTestSupport.h"

#include <gtest/gtest.h>

namespace kestrovane::appStateScreenshotHandOffsTests {

using namespace kestrovane;

namespace {

using Context = DelayedScreenshotCancellationContext;
using Resolution = ScreenshotCaptureSession::ScreenshotPreviewTransitionResolution;

// A window that notes in the flow's log each time it is brought to the front.
struct FlowWindow final : test::TestWindow {
    FlowWindow(std::string identifier, test::StepLog& log)
        : TestWindow(std::move(identifier))
        , log(log)
    {
    }
    void orderFrontRegardless() override
    {
        TestWindow::orderFrontRegardless();
        log.add("bring forward " + id);
    }
    test::StepLog& log;
};

// The windows a screenshot hides and every step the state takes to put them back, in one log.
struct HandOffTest : ::testing::Test, test::AppStateFixture {
    std::shared_ptr<test::TestWindow> toolbarWindow = std::make_shared<FlowWindow>("KestrovaneMainWindow", flowSteps);
    bool& occupied = screenRecorder->recording;
    int prepared = 0;
    std::vector<std::exception_ptr> captureErrors;
    std::vector<std::filesystem::path> shownImages;
    bool previewSuspended = false;

    // Shows what it is given and notes it in the flow's log.
    struct LoggingPreviewStack final : ScreenshotPreviewStacking {
        HandOffTest& test;
        explicit LoggingPreviewStack(HandOffTest& test) : test(test) { }
        std::optional<Uuid> show(std::shared_ptr<const QImage>, std::shared_ptr<const QImage>, const Project& project,
            const std::optional<DisplayScreen>& screen) override
        {
            EXPECT_EQ(screen, test.windowSystem ? test.windowSystem->screen(2) : std::nullopt);
            EXPECT_FALSE(project.isWindowCapture);
            EXPECT_EQ(project.windowCornerRadius, 10);
            EXPECT_FALSE(project.windowCapturePreservesAlpha);
            test.shownImages.push_back(*project.sourceImageURL->localFilePath());
            test.flowSteps.add("show image");
            return Uuid::random();
        }
        void refreshEntry(const Uuid&, std::shared_ptr<const QImage>, std::shared_ptr<const QImage>) override { }
        void clearTransientSourceImage(const Uuid&) override { }
        std::optional<Project> entryProject(const Uuid&) const override { return std::nullopt; }
        void replaceEntryProject(const Uuid&, const Project&) override { }
    };

    HandOffTest()
    {
        previewStack = std::make_shared<LoggingPreviewStack>(*this);
        screenshotHistory = screenshots;
        lease.start([] {}).wait();
        preferences.defaults->set("hasCompletedOnboarding", true);
        state = makeState(hooks());
        state->toolbarPresentationState.homeToolbarWindow = toolbarWindow;
        flowSteps.take();
    }

    AppStateHooks hooks()
    {
        auto& log = flowSteps;
        AppStateHooks hooks;
        hooks.restoreSuspendedScreenshotPreview = [this, &log] {
            previewSuspended = false;
            log.add("restore preview");
        };
        hooks.dismissScreenshotPreview = [this, &log] {
            previewSuspended = false;
            log.add("dismiss preview");
        };
        hooks.suspendScreenshotPreviewForCapture = [this, &log] {
            previewSuspended = true;
            log.add("suspend preview");
            return true;
        };
        hooks.finishScreenshotSelection = [&log](bool hidden) { log.add(hidden ? "finish selection, toolbar hidden" : "finish selection"); };
        // A controller whose window is not made yet: the toolbar window comes back through it only
        // when presented.
        hooks.makeHomeWindowController = [&log] { return std::make_shared<test::RecordingHomeWindowController>(nullptr, &log); };
        hooks.beginCaptureSuppression = [this](bool suppressesMenuBarStatusItem) {
            EXPECT_TRUE(suppressesMenuBarStatusItem);
            ++prepared;
            return std::make_shared<test::LoggingSuppression>(flowSteps);
        };
        hooks.isScreenshotPreviewSuspendedForCapture = [this] { return previewSuspended; };
        hooks.isAnyWindowViewable = [&log](const std::set<std::uint64_t>& windows) {
            EXPECT_EQ(windows, std::set<std::uint64_t> { 77 });
            log.add("wait for readiness");
            return false;
        };
        return hooks;
    }

    // Starts a delayed area screenshot on display 2 and lets its task begin the countdown.
    void start(bool restoreToolbarOnFailure = true)
    {
        state->screenshotFlow().startDelayedAreaScreenshotCapture({ 10, 20, 300, 200 }, 2, { 77 }, restoreToolbarOnFailure,
            ScreenshotLatencyTrace::begin(ScreenshotLatencyKind::area, clock),
            [this](std::exception_ptr error) { captureErrors.push_back(error); });
        executor.runUntilIdle();
    }

    bool armed() { return state->screenshotCaptureSession().delayedScreenshotSessionID.has_value(); }
};

std::string message(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& caught) {
        return caught.what();
    }
}

}

TEST_F(HandOffTest, ACapturedAreaIsShownAndTheWindowsComeBack)
{
    preferences.defaults->set("screenshotStartDelaySeconds", std::int64_t(3));
    state->screenshotSelectionTrigger = AppState::ScreenshotTrigger::hotkey;
    start();
    // Any earlier delayed screenshot's countdown is ended first; then the preview leaves for the capture.
    EXPECT_EQ(flowSteps.take(), (std::vector<std::string> { "cancel countdown", "suspend preview" }));
    ASSERT_EQ(countdown->runs.size(), 1u);
    EXPECT_EQ(countdown->runs[0].seconds, 3);
    EXPECT_EQ(countdown->runs[0].displayID, 2u);
    EXPECT_TRUE(armed());
    countdown->finish(true);
    ASSERT_EQ(screenshots->pending.size(), 1u);
    EXPECT_EQ(screenshots->pending[0].rect, (Rect { 10, 20, 300, 200 }));
    EXPECT_EQ(screenshots->pending[0].displayID, 2u);
    const auto url = screenshots->succeed("area.png");
    EXPECT_EQ(flowSteps.take(),
        (std::vector<std::string> { "wait for readiness", "show image", "restore preview", "end suppression", "finish selection, toolbar hidden" }));
    EXPECT_EQ(shownImages, std::vector { url });
    EXPECT_TRUE(std::filesystem::exists(url));
    EXPECT_EQ(state->screenshotSelectionTrigger, AppState::ScreenshotTrigger::toolbar);
    EXPECT_FALSE(armed());
    EXPECT_TRUE(captureErrors.empty());
}

TEST_F(HandOffTest, ASecondDelayedScreenshotSupersedesTheFirst)
{
    struct Case {
        const char* name;
        bool restoreToolbar;
        bool toolbarVisible;
        std::vector<std::string> steps;
    };
    const Case cases[] = {
        { "toolbar restored", true, true,
            { "bring forward KestrovaneMainWindow", "restore preview", "end suppression", "finish selection", "suspend preview" } },
        { "toolbar restored but hidden", true, false,
            { "restore preview", "end suppression", "finish selection", "present toolbar", "suspend preview" } },
        { "toolbar kept hidden", false, true,
            { "restore preview", "end suppression", "finish selection, toolbar hidden", "suspend preview" } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        toolbarWindow->miniaturized = !testCase.toolbarVisible;
        start(testCase.restoreToolbar);
        const auto first = *state->screenshotCaptureSession().delayedScreenshotSessionID;
        flowSteps.take();
        start();
        auto steps = flowSteps.take();
        // The second start cancels the countdown, undoes the first one's set-up, then hides the preview
        // again for its own capture and counts down.
        ASSERT_FALSE(steps.empty());
        EXPECT_EQ(steps.front(), "cancel countdown");
        steps.erase(steps.begin());
        EXPECT_EQ(steps, testCase.steps);
        EXPECT_FALSE(state->screenshotFlow().ownsDelayedScreenshotCapture(first));

        // The first countdown ending late takes nothing and leaves the second armed.
        countdown->runs[countdown->runs.size() - 2].done(true);
        EXPECT_TRUE(screenshots->pending.empty());
        EXPECT_TRUE(armed());
        state->screenshotCaptureSession().cancelDelayedScreenshot(Context::ownershipTransition);
        flowSteps.take();
    }
}

TEST_F(HandOffTest, TheRecordingScreenTakesOverDuringTheCountdown)
{
    start();
    flowSteps.take();
    state->setCurrentScreen(AppScreen::recording);
    EXPECT_EQ(flowSteps.take(),
        (std::vector<std::string> { "cancel hot-key, hidden", "cancel countdown", "restore preview", "end suppression",
            "finish selection, toolbar hidden", "dismiss preview" }));
    EXPECT_FALSE(armed());
    countdown->finish(true);
    EXPECT_TRUE(screenshots->pending.empty());
    EXPECT_TRUE(flowSteps.take().empty());
}

TEST_F(HandOffTest, ABusyRecordingOrAVisibleEditorKeepsTheToolbarHiddenWhenSuperseded)
{
    for (const bool recording : { true, false }) {
        SCOPED_TRACE(recording ? "recording" : "editor");
        occupied = editorWindows.visibleEditorWindow = false;
        start();
        flowSteps.take();
        // Busy or shown since the screenshot was armed.
        occupied = recording;
        editorWindows.visibleEditorWindow = !recording;
        state->screenshotCaptureSession().cancelDelayedScreenshot(Context::supersededByCapture);
        EXPECT_EQ(flowSteps.take(),
            (std::vector<std::string> { "cancel countdown", "restore preview", "end suppression", "finish selection, toolbar hidden",
                "dismiss preview" }));
    }
}

TEST_F(HandOffTest, EscapeDuringTheCountdownPutsTheWindowsBackWithoutAnError)
{
    state->screenshotSelectionTrigger = AppState::ScreenshotTrigger::menu;
    start();
    flowSteps.take();
    countdown->finish(false);
    EXPECT_EQ(flowSteps.take(),
        (std::vector<std::string> { "bring forward KestrovaneMainWindow", "restore preview", "end suppression", "finish selection" }));
    EXPECT_EQ(state->screenshotSelectionTrigger, AppState::ScreenshotTrigger::toolbar);
    EXPECT_TRUE(screenshots->pending.empty());
    EXPECT_TRUE(captureErrors.empty());
    EXPECT_FALSE(armed());
}

TEST_F(HandOffTest, ACaptureThatReturnsAfterTheSwitchToRecordingLeavesNoFile)
{
    start();
    countdown->finish(true);
    ASSERT_EQ(screenshots->pending.size(), 1u);
    state->setCurrentScreen(AppScreen::recording);
    flowSteps.take();
    const auto url = screenshots->succeed("late.png");
    EXPECT_FALSE(std::filesystem::exists(url));
    EXPECT_TRUE(shownImages.empty());
    EXPECT_TRUE(flowSteps.take().empty());
    EXPECT_FALSE(armed());
}

TEST_F(HandOffTest, AFailedCaptureThatStillOwnsTheScreenRestoresTheWindowsAndHandsOverTheError)
{
    for (const bool owns : { true, false }) {
        SCOPED_TRACE(owns ? "owned" : "taken over");
        captureErrors.clear();
        start(false);
        countdown->finish(true);
        flowSteps.take();
        if (!owns)
            occupied = true;
        screenshots->fail("The display went away.");
        if (owns) {
            EXPECT_EQ(flowSteps.take(), (std::vector<std::string> { "restore preview", "end suppression", "finish selection, toolbar hidden" }));
            ASSERT_EQ(captureErrors.size(), 1u);
            EXPECT_EQ(message(captureErrors[0]), "The display went away.");
        } else {
            // Taken over by the recording: its own hand-off puts the windows away.
            EXPECT_EQ(flowSteps.take(),
                (std::vector<std::string> { "cancel countdown", "restore preview", "end suppression", "finish selection, toolbar hidden",
                    "dismiss preview" }));
            EXPECT_TRUE(captureErrors.empty());
        }
        EXPECT_FALSE(armed());
        occupied = false;
    }
}

TEST_F(HandOffTest, ALeaseThatIsNotReadyStopsTheCaptureBeforeAnyWindowIsHidden)
{
    SharedRecoveryProcessLease unstarted { storageRoot() / "other", SharedRecoveryProcessLease::sharedLockFilename };
    auto environment = this->environment(hooks());
    AppState::Environment withUnstartedLease { executor, workers, clock, unstarted, alerts, editorWindows, revealer, launchRecord,
        preferences.defaults, rescue, hooks() };
    withUnstartedLease.recoveryReviewStore = environment.recoveryReviewStore;
    withUnstartedLease.notifications = &notifications;
    withUnstartedLease.screenshotCountdown = countdown;
    state = AppState::make(std::move(withUnstartedLease));
    state->screenshotSelectionTrigger = AppState::ScreenshotTrigger::menu;
    flowSteps.take();
    start(false);
    EXPECT_EQ(prepared, 0);
    EXPECT_TRUE(countdown->runs.empty());
    EXPECT_FALSE(armed());
    EXPECT_TRUE(state->errors().showsError().get());
    EXPECT_FALSE(state->errors().errorMessage().get().value_or("").empty());
    // What the selection left suspended comes back, as when home cannot capture now.
    EXPECT_EQ(flowSteps.take(), (std::vector<std::string> { "restore preview", "finish selection, toolbar hidden" }));
    EXPECT_EQ(state->screenshotSelectionTrigger, AppState::ScreenshotTrigger::toolbar);
}

TEST_F(HandOffTest, AHomeThatCannotCaptureNowFinishesTheSelectionWithoutHidingWindows)
{
    for (const bool restoreToolbar : { true, false }) {
        SCOPED_TRACE(restoreToolbar ? "restore toolbar" : "keep it hidden");
        // A recording that waits for its area owns the home screen.
        screenRecorder->areaSelectionNeeded = true;
        start(restoreToolbar);
        EXPECT_EQ(flowSteps.take(),
            (std::vector<std::string> { "restore preview", restoreToolbar ? "finish selection" : "finish selection, toolbar hidden" }));
        EXPECT_EQ(prepared, 0);
        EXPECT_FALSE(armed());
    }
}

TEST_F(HandOffTest, OwnershipNeedsAnArmedScreenshotWithTheSameIdentifier)
{
    EXPECT_FALSE(state->screenshotFlow().ownsDelayedScreenshotCapture(Uuid::random()));
    start();
    const auto current = *state->screenshotCaptureSession().delayedScreenshotSessionID;
    EXPECT_TRUE(state->screenshotFlow().ownsDelayedScreenshotCapture(current));
    EXPECT_FALSE(state->screenshotFlow().ownsDelayedScreenshotCapture(Uuid::random()));
    flowSteps.take();
    state->screenshotFlow().cancelDelayedScreenshotCaptureIfOwned(Uuid::random());
    EXPECT_TRUE(flowSteps.take().empty());
    state->screenshotFlow().cancelDelayedScreenshotCaptureIfOwned(current);
    EXPECT_EQ(flowSteps.take().back(), "dismiss preview");
    EXPECT_FALSE(state->screenshotFlow().ownsDelayedScreenshotCapture(current));
}

TEST_F(HandOffTest, TheSessionKeepsTasksAndHandlersOnlyForTheCurrentScreenshot)
{
    ScreenshotCaptureSession session;
    const Uuid current = Uuid::random();
    session.delayedScreenshotSessionID = current;
    std::stop_source stale;
    session.retainDelayedScreenshotTask(stale, Uuid::random());
    EXPECT_TRUE(stale.stop_requested());
    EXPECT_FALSE(session.delayedScreenshotTask);
    int calls = 0;
    session.registerDelayedScreenshotCancellationHandler([&](Context) { ++calls; }, Uuid::random());
    EXPECT_FALSE(session.delayedScreenshotCancellationHandler);

    std::stop_source task;
    session.retainDelayedScreenshotTask(task, current);
    session.registerDelayedScreenshotCancellationHandler([&](Context) { ++calls; }, current);
    session.finishDelayedScreenshot(Uuid::random());
    EXPECT_EQ(session.delayedScreenshotSessionID, current);
    session.cancelDelayedScreenshot(Context::supersededByCapture);
    EXPECT_TRUE(task.stop_requested());
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(session.delayedScreenshotSessionID);
    session.cancelDelayedScreenshot(Context::supersededByCapture);
    EXPECT_EQ(calls, 1);
}

TEST_F(HandOffTest, PreviewTransitionsHandOverTheSelectionAndResolveTheOneTheyReplace)
{
    state->hooks().transferSelectionToPreviewTransition = [this] { flowSteps.add("transfer selection"); };
    const Uuid first = state->screenshotFlow().beginScreenshotPreviewTransition(true);
    EXPECT_EQ(flowSteps.take(),
        (std::vector<std::string> { "cancel hot-key", "settle selection", "transfer selection", "cancel countdown", "suspend preview" }));
    const Uuid second = state->screenshotFlow().beginScreenshotPreviewTransition(false);
    EXPECT_EQ(flowSteps.take(),
        (std::vector<std::string> { "cancel hot-key", "transfer selection", "cancel countdown", "restore preview", "suspend preview" }));
    state->screenshotCaptureSession().resolveScreenshotPreviewTransition(first, Resolution::discard);
    EXPECT_TRUE(flowSteps.take().empty());
    state->screenshotCaptureSession().resolveScreenshotPreviewTransition(second, Resolution::discard);
    EXPECT_EQ(flowSteps.take(), std::vector<std::string> { "dismiss preview" });
}

TEST_F(HandOffTest, AfterAHotKeyAreaScreenshotTheWindowsOfItsSnapshotComeBack)
{
    struct Case {
        const char* name;
        bool withSnapshot;
        bool keepToolbarHidden;
        std::vector<std::string> steps;
    };
    const Case cases[] = {
        { "snapshot, toolbar back", true, false,
            { "bring forward KestrovaneMainWindow", "restore preview", "end suppression", "finish selection" } },
        { "snapshot, toolbar hidden", true, true, { "restore preview", "end suppression", "finish selection, toolbar hidden" } },
        { "no snapshot", false, false, { "restore preview", "finish selection" } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        if (testCase.withSnapshot)
            state->screenshotCaptureSession().hotkeyAreaScreenshotWindowSnapshot
                = StaticScreenshotWindowSnapshot { toolbarWindow, true, {}, std::make_shared<test::LoggingSuppression>(flowSteps) };
        state->screenshotFlow().restoreAfterHotkeyAreaScreenshot(testCase.keepToolbarHidden);
        EXPECT_EQ(flowSteps.take(), testCase.steps);
        EXPECT_FALSE(state->screenshotCaptureSession().hotkeyAreaScreenshotWindowSnapshot);
    }
}

TEST_F(HandOffTest, TheHomeToolbarComesBackThroughItsControllerWhenItIsTheMainWindow)
{
    struct Controller : HomeWindowControlling {
        std::shared_ptr<AppWindow> toolbar;
        test::StepLog& log;
        Controller(std::shared_ptr<AppWindow> window, test::StepLog& steps)
            : toolbar(std::move(window))
            , log(steps)
        {
        }
        std::shared_ptr<AppWindow> window() const override { return toolbar; }
        void show(bool animated, const HomeToolbarDisplayIntent& intent) override
        {
            log.add(!animated && intent == HomeToolbarDisplayIntent::current() ? "show home toolbar" : "?");
        }
        void reapplyLayout(bool) override { log.add("?"); }
        void hide() override { log.add("?"); }
        void stopFollowingActiveApplicationDisplay() override { log.add("?"); }
    };
    state->toolbarPresentationState.homeToolbarWindow = toolbarWindow;
    state->toolbarPresentationState.homeWindowController = std::make_shared<Controller>(toolbarWindow, flowSteps);
    state->screenshotFlow().restoreToolbarWindow(toolbarWindow);
    // Only the hot-key window is put back in front; an editor window that was the toolbar is not.
    auto other = std::make_shared<FlowWindow>("KestrovaneEditorWindow-1", flowSteps);
    state->screenshotFlow().restoreToolbarWindow(other);
    state->screenshotFlow().restoreToolbarWindow(std::make_shared<test::TestWindow>("KestrovaneMainWindow", true, true));
    state->screenshotFlow().restoreToolbarWindow(nullptr);
    executor.runUntilIdle();
    EXPECT_EQ(flowSteps.take(), (std::vector<std::string> { "show home toolbar" }));

    // A main window that is not the controller's comes back through the checked bring-forward, which
    // stops while an editor window is shown.
    state->toolbarPresentationState.homeWindowController = std::make_shared<Controller>(other, flowSteps);
    editorWindows.visibleEditorWindow = true;
    state->screenshotFlow().restoreToolbarWindow(toolbarWindow);
    EXPECT_TRUE(flowSteps.take().empty());
    editorWindows.visibleEditorWindow = false;
    state->screenshotFlow().restoreToolbarWindow(toolbarWindow);
    EXPECT_EQ(flowSteps.take(), (std::vector<std::string> { "bring forward KestrovaneMainWindow" }));
}

TEST_F(HandOffTest, TheDevicePreviewShowsBesideTheOverlayWhichStaysAboveIt)
{
    auto overlay = std::make_shared<test::LoggingOverlayController>();
    auto preview = std::make_shared<test::LoggingPreviewWindowController>();
    int made = 0;
    state->hooks().makeDeviceRecordingPreviewWindowController = [&] {
        ++made;
        return preview;
    };
    auto overlayWindow = std::make_shared<test::TestWindow>("KestrovaneRecordingOverlayWindow");
    state->toolbarPresentationState.recordingOverlayWindow = overlayWindow;
    state->toolbarPresentationState.recordingOverlayWindowController = overlay;

    deviceRecorder->callbacks.onDevicePreviewReady({ nullptr, 1920, 1080, "Phone" });
    deviceRecorder->callbacks.onDevicePreviewReady({ nullptr, 0, 1080, "Phone" });
    EXPECT_EQ(made, 1);
    ASSERT_EQ(preview->frames.size(), 1u);
    EXPECT_EQ(preview->frames[0], (Rect { 10, 20, 480, 320 }));
    EXPECT_EQ(preview->lastAnchor, overlayWindow);
    EXPECT_EQ(overlay->levels, std::vector { 26 });

    // Without its overlay the preview goes to the overlay's display.
    state->toolbarPresentationState.recordingOverlayWindow.reset();
    state->toolbarPresentationState.recordingOverlayPlacement = RecordingOverlayPlacement { 5 };
    deviceRecorder->callbacks.onDevicePreviewReady({ nullptr, 100, 1000, std::nullopt });
    EXPECT_EQ(preview->frames.back(), (Rect { 10, 20, 120, 320 }));
    EXPECT_FALSE(preview->lastAnchor);
    EXPECT_EQ(preview->lastDisplay, 5u);

    state->hideDeviceRecordingPreview();
    EXPECT_EQ(preview->steps, (std::vector<std::string> { "show", "show", "order out", "remove content" }));
    EXPECT_EQ(overlay->levels, (std::vector { 26, 26, 3 }));
}

TEST_F(HandOffTest, HidingWithNoPreviewShownOnlyLowersTheOverlay)
{
    auto overlay = std::make_shared<test::LoggingOverlayController>();
    state->hideDeviceRecordingPreview();
    state->toolbarPresentationState.recordingOverlayWindowController = overlay;
    auto preview = std::make_shared<test::LoggingPreviewWindowController>();
    state->toolbarPresentationState.deviceRecordingPreviewWindowController = preview;
    state->hideDeviceRecordingPreview();
    EXPECT_EQ(preview->steps, std::vector<std::string> { "remove content" });
    EXPECT_EQ(overlay->levels, std::vector { 3 });
}

}
