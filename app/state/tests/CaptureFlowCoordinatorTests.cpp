#include "app/state/CaptureFlowCoordinator.h"

#include "app/state/errors/AppErrorQueue.h"
#include "app/state/menu/AppNotificationName.h"
#include "app/state/selection/AreaSelectionPresentationBridge.h"
#include "app/state/tests/AppStateTestSupport.h"
#include "app/state/windows/KestrovaneWindowID.h"
#include "app/storage/history/ScreenshotError.h"
#include "platform/error/CancellationError.h"
#include "platform/error/ErrorDescription.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace kestrovane::captureFlowCoordinatorTests {

using namespace kestrovane;

namespace {

namespace Bridge = AreaSelectionPresentationBridge;
using Source = AreaSelectionObservability::EntrySource;
using Steps = std::vector<std::string>;

void resetRegistry()
{
    Bridge::registrationID.reset();
    Bridge::presentAreaSelection = {};
    Bridge::transferSelectionToPreviewTransition = {};
    Bridge::dismissSelectionForOwnershipTransition = {};
    Bridge::activeAreaSelectionID.reset();
    Bridge::activeWindowSelectionID.reset();
    Bridge::toolbarBootstrapVisibility = ToolbarBootstrapVisibility::none;
    Bridge::isCaptureFiring = false;
}

// Shows every capture it is given, noted in the flow's log.
struct LoggingPreviewStack final : ScreenshotPreviewStacking {
    test::StepLog& log;
    explicit LoggingPreviewStack(test::StepLog& log) : log(log) { }
    std::optional<Uuid> show(std::shared_ptr<const QImage>, std::shared_ptr<const QImage>, const Project&, const std::optional<DisplayScreen>&) override
    {
        log.add("show image");
        return Uuid::random();
    }
    void refreshEntry(const Uuid&, std::shared_ptr<const QImage>, std::shared_ptr<const QImage>) override { }
    void clearTransientSourceImage(const Uuid&) override { }
    std::optional<Project> entryProject(const Uuid&) const override { return std::nullopt; }
    void replaceEntryProject(const Uuid&, const Project&) override { }
};

// The real coordinator on an application state whose neighbours note every step in one log: the
// toolbar window and its controller, the preview stack, the screenshot selection, the hot key's
// release, the countdown and the interactive capture, each answered when the test says so.
struct CaptureFlowTest : ::testing::Test, test::AppStateFixture {
    std::shared_ptr<test::ScriptedWindowSystem> windows = std::make_shared<test::ScriptedWindowSystem>();
    std::shared_ptr<test::ScriptedWindowSystem::Window> toolbarWindow = windows->add(std::string(KestrovaneWindowID::main));
    std::shared_ptr<test::RecordingHomeWindowController> controller;
    std::vector<std::function<void(bool)>> releaseWaits;
    std::vector<std::optional<double>> captureScales;
    int welcomeShows = 0;

    explicit CaptureFlowTest(bool leaseReady = true)
    {
        resetRegistry();
        if (leaseReady)
            lease.start([] {}).wait();
        preferences.defaults->set("hasCompletedOnboarding", true);
        screenRecorder->permission = ScreenRecorderControl::PermissionStatus::granted;
        windowSystem = windows;
        windows->mouse = DisplayScreen { 7, { 0, 0, 1600, 1000 }, { 0, 0, 1600, 1000 }, 2 };
        screenshotHistory = screenshots;
        previewStack = std::make_shared<LoggingPreviewStack>(flowSteps);
        remake();
    }
    ~CaptureFlowTest() override { resetRegistry(); }

    // A new state and coordinator, with the recorder's answers and counts back at their start.
    void remake()
    {
        resetRegistry();
        hookCalls = 0;
        screenRecorder->areaSelectionNeeded = false;
        screenRecorder->recording = false;
        screenRecorder->areaPickerRequests = screenRecorder->areaSelectionCancels = screenRecorder->areaSelectionWithdrawals = 0;
        auto made = environment(hooks());
        made.makeCaptureFlowCoordinator = CaptureFlowCoordinator::make;
        made.services.waitUntilHotkeyTriggerReleased = [this](HotkeyManager::Action action, std::function<void(bool)> done) {
            EXPECT_EQ(action, HotkeyManager::Action::areaScreenshot);
            flowSteps.add("wait for release");
            releaseWaits.push_back(std::move(done));
        };
        made.services.interactiveAreaScreenshotCapture = [this](std::optional<double> scale, ScreenshotCapturing::Answer answer) {
            flowSteps.add("interactive capture");
            captureScales.push_back(scale);
            screenshots->captureInteractiveAreaSelection(scale, std::move(answer));
        };
        state = AppState::make(std::move(made));
        controller = std::make_shared<test::RecordingHomeWindowController>(toolbarWindow, &flowSteps);
        state->toolbarPresentationState.homeToolbarWindow = toolbarWindow;
        state->toolbarPresentationState.homeWindowController = controller;
        flowSteps.take();
    }

    AppStateHooks hooks()
    {
        AppStateHooks hooks;
        hooks.suspendScreenshotPreviewForCapture = [this] {
            flowSteps.add("suspend preview");
            return true;
        };
        hooks.restoreSuspendedScreenshotPreview = [this] { flowSteps.add("restore preview"); };
        hooks.finishScreenshotSelection = [this](bool hidden) {
            const bool errorWaits = state->errors().pendingOrdinaryErrorMessage().has_value();
            flowSteps.add(std::string(hidden ? "finish selection, toolbar hidden" : "finish selection") + (errorWaits ? ", error waiting" : ""));
        };
        hooks.beginScreenshotSelection = [this](AppState::ScreenshotTrigger trigger, ScreenshotSurfaceCoordinator::ScreenshotSelectionKind kind,
                                             bool toolbarWasVisible) {
            EXPECT_EQ(trigger, AppState::ScreenshotTrigger::hotkey);
            EXPECT_EQ(kind, ScreenshotSurfaceCoordinator::ScreenshotSelectionKind::hotkeyArea);
            flowSteps.add(toolbarWasVisible ? "begin selection, toolbar showed" : "begin selection");
        };
        hooks.showOnboardingWelcome = [this] { ++welcomeShows; };
        hooks.beginCaptureSuppression = [this](bool) { return std::make_shared<test::LoggingSuppression>(flowSteps); };
        hooks.isAnyWindowViewable = [](const std::set<std::uint64_t>&) { return false; };
        return hooks;
    }

    CaptureFlowCoordinating& flow() { return *state->captureFlowCoordinator(); }

    // Lets time pass in the retries' steps, running what falls due.
    void runFor(double seconds)
    {
        for (double passed = 0; passed < seconds - 1e-9; passed += CaptureFlowCoordinator::presentationRetryDelay) {
            clock.advance(CaptureFlowCoordinator::presentationRetryDelay);
            executor.runUntilIdle();
        }
    }

    // A hook as the home view installs it: each call opens a session once `opensOnCall` calls were made.
    int hookCalls = 0;
    void installHook(int opensOnCall)
    {
        Bridge::presentAreaSelection = [this, opensOnCall] {
            ++hookCalls;
            if (opensOnCall > 0 && hookCalls >= opensOnCall)
                Bridge::activeAreaSelectionID = Uuid::random();
        };
    }

    // Starts a hot-key screenshot and lets its task reach the wait for the key's release.
    void pressHotkey()
    {
        flow().triggerHotkeyAreaScreenshot();
        executor.runUntilIdle();
    }
    void release(bool released)
    {
        ASSERT_FALSE(releaseWaits.empty());
        std::exchange(releaseWaits.back(), {})(released);
        executor.runUntilIdle();
    }
    // Ends the countdown; the readiness wait after it passes at once.
    void endCountdown(bool ranOut)
    {
        countdown->finish(ranOut);
        executor.runUntilIdle();
        clock.advance(0.1);
        executor.runUntilIdle();
    }
    bool hotkeyInFlight() { return state->screenshotCaptureSession().hotkeyAreaScreenshotTask.has_value(); }
};

struct UnreadyLeaseCaptureFlowTest : CaptureFlowTest {
    UnreadyLeaseCaptureFlowTest() : CaptureFlowTest(false) { }
};

}

TEST_F(CaptureFlowTest, RequestsCloserThanTheDebounceIntervalStartOneSelection)
{
    struct Case {
        const char* name;
        double gap;
        int selections;
    };
    const Case cases[] = {
        { "0.2 s apart", 0.2, 1 },
        // 0.3 s itself is no double the clock's difference can hit; the two sides of it.
        { "just under 0.3 s apart", 0.2999, 1 },
        { "0.3 s apart", 0.3001, 2 },
        { "0.5 s apart", 0.5, 2 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        clock.advance(1);
        const int before = screenRecorder->areaPickerRequests;
        flow().triggerAreaScreenshot(Source::ui);
        // The selection ended, so only the debounce can refuse the next request.
        screenRecorder->areaSelectionNeeded = false;
        clock.advance(testCase.gap);
        flow().triggerAreaScreenshot(Source::menu);
        screenRecorder->areaSelectionNeeded = false;
        EXPECT_EQ(screenRecorder->areaPickerRequests - before, testCase.selections);
        executor.runUntilIdle();
    }
}

TEST_F(CaptureFlowTest, ARefusedRequestDoesNotMoveTheDebounceWindow)
{
    struct Case {
        const char* name;
        std::function<void()> refuse;
        std::function<void()> lift;
        Steps steps;
        int welcomeShows;
    };
    std::shared_ptr<test::ScriptedWindowSystem::Window> welcome;
    const Case cases[] = {
        { "onboarding", [&] { preferences.defaults->set("hasCompletedOnboarding", false); },
            [&] { preferences.defaults->set("hasCompletedOnboarding", true); }, {}, 1 },
        { "readiness", [&] { welcome = windows->add(std::string(KestrovaneWindowID::welcome)); }, [&] { welcome->close(); }, {}, 0 },
        { "permission",
            [&] {
                screenRecorder->permission = ScreenRecorderControl::PermissionStatus::denied;
                state->errors().showError("An older error");
            },
            [&] { screenRecorder->permission = ScreenRecorderControl::PermissionStatus::granted; }, { "present toolbar" }, 0 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        remake();
        welcomeShows = 0;
        testCase.refuse();
        flow().triggerAreaScreenshot(Source::ui);
        EXPECT_EQ(flowSteps.take(), testCase.steps);
        EXPECT_EQ(screenRecorder->areaPickerRequests, 0);
        EXPECT_EQ(welcomeShows, testCase.welcomeShows);
        EXPECT_TRUE(takeQueuedErrors().empty());
        testCase.lift();
        clock.advance(0.1);
        flow().triggerAreaScreenshot(Source::ui);
        EXPECT_EQ(screenRecorder->areaPickerRequests, 1);
        screenRecorder->areaPickerRequests = 0;
        screenRecorder->areaSelectionNeeded = false;
        executor.runUntilIdle();
    }
    // The toolbar that explains the missing permission is shown where the user works.
    ASSERT_FALSE(controller->shows.empty());
    EXPECT_EQ(controller->shows.front().second, HomeToolbarDisplayIntent::activeApplication());
}

TEST_F(UnreadyLeaseCaptureFlowTest, ALeaseThatIsNotReadyShowsItsOwnTextAndStartsNothing)
{
    std::string expected;
    try {
        lease.requireReadyForNewOperation();
    } catch (const std::exception& error) {
        expected = errorDescription(error);
    }
    ASSERT_FALSE(expected.empty());
    flow().triggerAreaScreenshot(Source::menu);
    flow().triggerHotkeyAreaScreenshot();
    flow().beginAreaSelectionFromHome();
    EXPECT_EQ(takeQueuedErrors(), Steps { expected });
    EXPECT_TRUE(flowSteps.take().empty());
    EXPECT_EQ(screenRecorder->areaPickerRequests, 0);
    EXPECT_EQ(state->screenshotSelectionTrigger, AppState::ScreenshotTrigger::toolbar);

    lease.start([] {}).wait();
    clock.advance(0.1);
    flow().triggerAreaScreenshot(Source::menu);
    EXPECT_EQ(screenRecorder->areaPickerRequests, 1);
}

TEST_F(CaptureFlowTest, AToolbarOrMenuRequestRecordsItsTriggerAndBringsUpTheToolbarWindow)
{
    struct Case {
        const char* name;
        Source source;
        bool visible;
        bool miniaturized;
        bool hookInstalled;
        AppState::ScreenshotTrigger trigger;
        ToolbarBootstrapVisibility bootstrap;
        Steps windowActions;
        std::size_t layouts;
    };
    const Case cases[] = {
        { "menu, toolbar hidden", Source::menu, false, false, false, AppState::ScreenshotTrigger::menu, ToolbarBootstrapVisibility::hidden,
            { "order back" }, 1 },
        { "toolbar, shown", Source::ui, true, false, false, AppState::ScreenshotTrigger::toolbar, ToolbarBootstrapVisibility::visible, {}, 1 },
        { "menu, minimized", Source::menu, true, true, false, AppState::ScreenshotTrigger::menu, ToolbarBootstrapVisibility::hidden,
            { "deminiaturize", "order back" }, 1 },
        { "menu, the home view's hook installed", Source::menu, false, false, true, AppState::ScreenshotTrigger::menu,
            ToolbarBootstrapVisibility::none, {}, 0 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        remake();
        resetRegistry();
        hookCalls = 0;
        if (testCase.hookInstalled)
            installHook(1);
        toolbarWindow->visible = testCase.visible;
        toolbarWindow->miniaturized = testCase.miniaturized;
        toolbarWindow->actions.clear();
        state->captureMode.set(AppState::CaptureMode::video);
        clock.advance(1);
        flow().triggerAreaScreenshot(testCase.source);
        EXPECT_EQ(state->screenshotSelectionTrigger, testCase.trigger);
        EXPECT_EQ(Bridge::toolbarBootstrapVisibility, testCase.bootstrap);
        EXPECT_EQ(toolbarWindow->actions, testCase.windowActions);
        EXPECT_EQ(controller->layouts.size(), testCase.layouts);
        EXPECT_EQ(state->captureMode.get(), AppState::CaptureMode::screenshot);
        EXPECT_EQ(flowSteps.take(), Steps { "suspend preview" });
        EXPECT_EQ(screenRecorder->areaPickerRequests, 1);
        EXPECT_EQ(hookCalls, testCase.hookInstalled ? 1 : 0);
        screenRecorder->areaPickerRequests = 0;
        screenRecorder->areaSelectionNeeded = false;
        Bridge::activeAreaSelectionID.reset();
        executor.runUntilIdle();
    }
}

TEST_F(CaptureFlowTest, TheMenuNotificationAndTheToolbarActionReachTheCoordinator)
{
    notifications.post(std::string(AppNotificationName::didRequestAreaScreenshotFromMenu), {});
    executor.runUntilIdle();
    EXPECT_EQ(state->areaSelectionObservability.requestCount(Source::menu), 1u);
    EXPECT_EQ(state->screenshotSelectionTrigger, AppState::ScreenshotTrigger::menu);
    EXPECT_EQ(screenRecorder->areaPickerRequests, 1);
    screenRecorder->areaSelectionNeeded = false;
    executor.runUntilIdle();

    // In video mode the toolbar's area button selects the area of a recording, without the debounce.
    state->captureMode.set(AppState::CaptureMode::video);
    state->requestAreaCaptureFromToolbar();
    EXPECT_EQ(state->areaSelectionObservability.requestCount(Source::ui), 0u);
    EXPECT_EQ(state->captureMode.get(), AppState::CaptureMode::video);
    EXPECT_EQ(screenRecorder->areaPickerRequests, 2);
}

TEST_F(CaptureFlowTest, ThePresentationIsRetriedUntilASessionIsActiveOrGivenUp)
{
    struct Case {
        const char* name;
        bool hook;
        int opensOnCall;
        std::function<void()> meanwhile;
        int hookCalls;
        int cancels;
        Steps steps;
    };
    const Case cases[] = {
        { "a hook that opens a session at once", true, 1, {}, 1, 0, {} },
        { "a hook that opens one on its third call", true, 3, {}, 3, 0, {} },
        // Once from the request, then attempts 0 to 40.
        { "a hook that never opens one", true, 0, {}, 42, 1, { "hide toolbar", "restore preview" } },
        { "no hook", false, 0, {}, 0, 1, { "hide toolbar", "restore preview" } },
        { "the recording screen appears", true, 0, [&] { state->setCurrentScreen(AppState::Screen::recording); }, 4, 1, {} },
        { "the need cleared by someone else", true, 0, [&] { screenRecorder->areaSelectionNeeded = false; }, 4, 0, { "restore preview" } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        remake();
        resetRegistry();
        hookCalls = 0;
        screenRecorder->areaSelectionCancels = 0;
        if (testCase.hook)
            installHook(testCase.opensOnCall);
        state->captureMode.set(AppState::CaptureMode::video);
        flow().beginAreaSelectionFromHome();
        executor.runUntilIdle();
        runFor(0.1);
        if (testCase.meanwhile)
            testCase.meanwhile();
        flowSteps.take();
        // The last retry falls due 2 s after the request.
        runFor(1.85);
        EXPECT_EQ(screenRecorder->areaSelectionCancels, testCase.meanwhile ? testCase.cancels : 0);
        runFor(0.05);
        EXPECT_EQ(hookCalls, testCase.hookCalls);
        EXPECT_EQ(screenRecorder->areaSelectionCancels, testCase.cancels);
        EXPECT_EQ(flowSteps.take(), testCase.steps);
        runFor(1);
        EXPECT_EQ(hookCalls, testCase.hookCalls);
        EXPECT_EQ(screenRecorder->areaSelectionCancels, testCase.cancels);
        state->setCurrentScreen(AppState::Screen::home);
    }
}

TEST_F(CaptureFlowTest, AnAbandonedSelectionRestoresTheToolbarOnlyWhenNothingElseOwnsTheScreen)
{
    std::shared_ptr<test::ScriptedWindowSystem::Window> welcome;
    struct Owner {
        const char* name;
        std::function<void()> take;
        bool restores;
        bool occupied;
    };
    const Owner owners[] = {
        { "nothing", [] {}, true, false },
        { "a recording's life cycle", [&] { screenRecorder->recording = true; }, false, true },
        { "a preview transition", [&] { state->screenshotCaptureSession().screenshotPreviewTransitionID = Uuid::random(); }, false, false },
        { "the welcome window", [&] { welcome = windows->add(std::string(KestrovaneWindowID::welcome)); }, false, false },
        { "an editor window", [&] { editorWindows.visibleEditorWindow = true; }, false, false },
    };
    struct Toolbar {
        const char* name;
        std::optional<bool> visible;
        Steps restored;
    };
    const Toolbar toolbars[] = {
        { "remembered visible", true, { "present toolbar", "restore preview" } },
        { "remembered hidden", false, { "hide toolbar", "restore preview" } },
        { "not remembered", std::nullopt, { "hide toolbar", "restore preview" } },
    };
    for (const auto& owner : owners) {
        for (const auto& toolbar : toolbars) {
            SCOPED_TRACE(std::string(owner.name) + ", " + toolbar.name);
            remake();
            resetRegistry();
            screenRecorder->recording = false;
            editorWindows.visibleEditorWindow = false;
            screenRecorder->areaSelectionCancels = screenRecorder->areaSelectionWithdrawals = 0;
            toolbarWindow->visible = toolbar.visible.value_or(true);
            clock.advance(1);
            if (toolbar.visible.has_value()) {
                flow().triggerAreaScreenshot(Source::menu);
            } else {
                state->captureMode.set(AppState::CaptureMode::video);
                flow().beginAreaSelectionFromHome();
            }
            owner.take();
            flowSteps.take();
            runFor(2.05);
            EXPECT_EQ(Bridge::toolbarBootstrapVisibility, ToolbarBootstrapVisibility::none);
            EXPECT_EQ(screenRecorder->areaSelectionWithdrawals, owner.occupied ? 1 : 0);
            EXPECT_EQ(screenRecorder->areaSelectionCancels, owner.occupied ? 0 : 1);
            EXPECT_EQ(flowSteps.take(), owner.restores ? toolbar.restored : Steps {});
            if (welcome)
                welcome->close();
            welcome.reset();
        }
    }
    screenRecorder->recording = false;
}

TEST_F(CaptureFlowTest, SettlingActsOnlyOnARequestedSelectionThatWasNotPresented)
{
    struct Case {
        const char* name;
        bool needed;
        bool sessionActive;
        ToolbarBootstrapVisibility bootstrap;
        Steps steps;
    };
    const Case cases[] = {
        { "requested, toolbar remembered visible", true, false, ToolbarBootstrapVisibility::visible, { "restore preview", "present toolbar" } },
        { "requested, toolbar remembered hidden", true, false, ToolbarBootstrapVisibility::hidden, { "restore preview" } },
        { "presented", true, true, ToolbarBootstrapVisibility::visible, {} },
        { "not requested", false, false, ToolbarBootstrapVisibility::visible, {} },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        resetRegistry();
        screenRecorder->areaSelectionCancels = 0;
        screenRecorder->areaSelectionNeeded = testCase.needed;
        if (testCase.sessionActive)
            Bridge::activeAreaSelectionID = Uuid::random();
        Bridge::toolbarBootstrapVisibility = testCase.bootstrap;
        flow().settlePendingAreaSelectionForOwnershipTransition();
        const bool acts = !testCase.steps.empty();
        EXPECT_EQ(flowSteps.take(), testCase.steps);
        EXPECT_EQ(screenRecorder->areaSelectionCancels, acts ? 1 : 0);
        EXPECT_EQ(Bridge::toolbarBootstrapVisibility, acts ? ToolbarBootstrapVisibility::none : testCase.bootstrap);
    }
}

TEST_F(CaptureFlowTest, SettlingStopsTheRetriesOfThePendingPresentation)
{
    installHook(0);
    state->captureMode.set(AppState::CaptureMode::video);
    flow().beginAreaSelectionFromHome();
    runFor(0.1);
    const int calls = hookCalls;
    flow().settlePendingAreaSelectionForOwnershipTransition();
    runFor(3);
    EXPECT_EQ(hookCalls, calls);
    EXPECT_EQ(screenRecorder->areaSelectionCancels, 1);
}

TEST_F(CaptureFlowTest, TheHotkeyScreenshotStartsWithTheSurfacesHiddenAndTheDelayOnTheMouseDisplay)
{
    preferences.defaults->set("screenshotStartDelaySeconds", 3);
    pressHotkey();
    // A delayed screenshot gives way first (its countdown cancelled, whoever runs it); the snapshot
    // hides the toolbar and the preview again, so that both come back afterwards.
    EXPECT_EQ(flowSteps.take(),
        (Steps { "cancel countdown", "suspend preview", "begin selection, toolbar showed", "suspend preview", "stop following display",
            "wait for release" }));
    EXPECT_FALSE(toolbarWindow->visible);
    EXPECT_EQ(state->captureMode.get(), AppState::CaptureMode::screenshot);
    EXPECT_TRUE(state->screenshotCaptureSession().hotkeyAreaScreenshotWindowSnapshot.has_value());

    // A second press while it is in flight does nothing, however long after.
    clock.advance(5);
    pressHotkey();
    EXPECT_TRUE(flowSteps.take().empty());
    EXPECT_EQ(releaseWaits.size(), 1u);

    release(true);
    ASSERT_EQ(countdown->runs.size(), 1u);
    EXPECT_EQ(countdown->runs[0].seconds, 3);
    EXPECT_EQ(countdown->runs[0].displayID, std::optional<std::uint32_t>(7));
    endCountdown(true);
    EXPECT_EQ(captureScales, std::vector<std::optional<double>> { 2.0 });
}

TEST_F(CaptureFlowTest, TheHotkeyScreenshotEndsAsEachOfItsAwaitsAnswers)
{
    const auto capturedFile = [this] { return screenshots->history() / "hot-key.png"; };
    struct Case {
        const char* name;
        std::function<void()> drive;
        Steps steps;
        std::vector<std::string> errors;
        bool fileKept;
    };
    const Case cases[] = {
        { "the key never released", [&] { release(false); }, { "present toolbar", "restore preview", "end suppression", "finish selection" }, {}, false },
        { "the countdown cancelled on home",
            [&] {
                release(true);
                endCountdown(false);
            },
            { "present toolbar", "restore preview", "end suppression", "finish selection" }, {}, false },
        { "the countdown cancelled after the recording screen took over",
            [&] {
                release(true);
                state->setCurrentScreen(AppState::Screen::recording);
                endCountdown(false);
            },
            { "cancel countdown", "restore preview", "end suppression", "finish selection, toolbar hidden", "cancel countdown" }, {}, false },
        { "the capture dismissed",
            [&] {
                release(true);
                endCountdown(true);
                screenshots->answerLatest(std::nullopt, std::make_exception_ptr(ScreenshotError::cancelled()));
            },
            { "interactive capture", "present toolbar", "restore preview", "end suppression", "finish selection" }, {}, false },
        { "a task cancellation error",
            [&] {
                release(true);
                endCountdown(true);
                screenshots->answerLatest(std::nullopt, std::make_exception_ptr(CancellationError()));
            },
            { "interactive capture", "restore preview", "end suppression", "finish selection, toolbar hidden" }, {}, false },
        { "another error on home",
            [&] {
                release(true);
                endCountdown(true);
                screenshots->fail("The display went away.");
            },
            { "interactive capture", "present toolbar", "restore preview", "end suppression", "finish selection" }, { "The display went away." }, false },
        { "success on home",
            [&] {
                release(true);
                endCountdown(true);
                screenshots->succeed("hot-key.png");
            },
            { "interactive capture", "hide toolbar", "show image", "restore preview", "end suppression", "finish selection, toolbar hidden" }, {}, true },
        { "success after being superseded",
            [&] {
                release(true);
                endCountdown(true);
                flow().cancelHotkeyAreaScreenshot(false);
                screenshots->succeed("hot-key.png");
            },
            { "interactive capture", "cancel countdown", "present toolbar", "restore preview", "end suppression", "finish selection" }, {}, false },
        { "another error after being superseded",
            [&] {
                release(true);
                endCountdown(true);
                flow().cancelHotkeyAreaScreenshot(true);
                screenshots->fail("The display went away.");
            },
            { "interactive capture", "cancel countdown", "restore preview", "end suppression", "finish selection, toolbar hidden" }, {}, false },
        { "a toolbar request during the countdown",
            [&] {
                release(true);
                clock.advance(1);
                state->requestAreaCaptureFromToolbar();
                endCountdown(true);
            },
            { "cancel countdown", "present toolbar", "restore preview", "end suppression", "finish selection", "suspend preview" }, {}, false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        remake();
        resetRegistry();
        toolbarWindow->visible = true;
        screenshots->pending.clear();
        countdown->runs.clear();
        std::filesystem::remove(capturedFile());
        pressHotkey();
        flowSteps.take();
        testCase.drive();
        executor.runUntilIdle();
        EXPECT_EQ(flowSteps.take(), testCase.steps);
        EXPECT_EQ(takeQueuedErrors(), testCase.errors);
        EXPECT_EQ(std::filesystem::exists(capturedFile()), testCase.fileKept);
        EXPECT_FALSE(hotkeyInFlight());
        EXPECT_FALSE(state->screenshotCaptureSession().hotkeyAreaScreenshotWindowSnapshot.has_value());
        screenRecorder->areaSelectionNeeded = false;
        state->setCurrentScreen(AppState::Screen::home);
        executor.runUntilIdle();
    }
}

TEST_F(CaptureFlowTest, AHotkeyScreenshotWithoutPermissionShowsTheToolbarsNoticeInstead)
{
    screenRecorder->permission = ScreenRecorderControl::PermissionStatus::denied;
    state->errors().showError("An older error");
    pressHotkey();
    EXPECT_EQ(flowSteps.take(), Steps { "present toolbar" });
    EXPECT_FALSE(state->errors().pendingOrdinaryErrorMessage().has_value());
    EXPECT_FALSE(hotkeyInFlight());
    EXPECT_TRUE(releaseWaits.empty());
}

TEST_F(CaptureFlowTest, LateCallbacksAfterTheStateIsGoneDoNothing)
{
    installHook(0);
    pressHotkey();
    auto* coordinator = state->captureFlowCoordinator();
    ASSERT_NE(coordinator, nullptr);
    flow().beginAreaSelectionFromHome();
    EXPECT_EQ(hookCalls, 2);
    state.reset();
    executor.runUntilIdle();
    const int calls = hookCalls;
    runFor(1);
    ASSERT_EQ(releaseWaits.size(), 1u);
    release(true);
    EXPECT_EQ(hookCalls, calls);
    EXPECT_TRUE(countdown->runs.empty());
}

TEST(AreaSelectionObservabilityCompleteAttempts, EachAttemptIsCountedFromAnyThread)
{
    AreaSelectionObservability observability;
    std::vector<std::thread> threads;
    for (int index = 0; index < 4; ++index) {
        threads.emplace_back([&observability, index] {
            for (int attempt = 0; attempt < 50; ++attempt)
                observability.recordCompleteAttempt(index % 2 ? AreaSelectionObservability::MonitorSource::global
                                                              : AreaSelectionObservability::MonitorSource::local,
                    attempt % 2 == 0);
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(observability.completeAttemptCount(), 200u);
    EXPECT_EQ(AreaSelectionObservability::name(AreaSelectionObservability::MonitorSource::local), "local");
    EXPECT_EQ(AreaSelectionObservability::name(AreaSelectionObservability::MonitorSource::global), "global");
}

}
