#include "app/state/flows/screenshots/ScreenshotFlow.h"
#include "app/ui/home/flows/ToolbarScreenshotFlow.h"

#include "app/state/tests/AppStateTestSupport.h"
#include "app/state/windows/KestrovaneWindowID.h"
#include "app/storage/history/ScreenshotError.h"
#include "platform/error/ErrorDescription.h"
#include "platform/log/Breadcrumb.h"
#include "platform/log/Log.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace kestrovane::toolbarScreenshotFlowTests {
namespace {

using Steps = std::vector<std::string>;
using Context = DelayedScreenshotCancellationContext;

constexpr std::uint32_t mainDisplay = 1;
constexpr std::uint32_t sideDisplay = 2;

// The toolbar's controller, whose window shows when it is presented.
struct ShowingHomeWindowController final : test::RecordingHomeWindowController {
    using RecordingHomeWindowController::RecordingHomeWindowController;
    void show(bool animated, const HomeToolbarDisplayIntent& intent) override
    {
        RecordingHomeWindowController::show(animated, intent);
        toolbar->orderFrontRegardless();
    }
};

// The real state over a scripted desktop of two screens, screenshot backends that wait for the test's
// answer with real files in a History folder, and a preview stack that notes what it shows. What the
// captures ask of the windows, the preview and the selection goes into one log, in order.
struct ToolbarScreenshot : ::testing::Test, test::AppStateFixture {
    struct Shown {
        std::optional<DisplayScreen> screen;
        bool isWindowCapture;
        double cornerRadius;
        bool preservesAlpha;
        std::filesystem::path file;
    };
    struct PreviewStack final : ScreenshotPreviewStacking {
        explicit PreviewStack(ToolbarScreenshot& test) : test(test) { }
        std::optional<Uuid> show(std::shared_ptr<const QImage>, std::shared_ptr<const QImage>, const Project& project,
            const std::optional<DisplayScreen>& screen) override
        {
            test.shown.push_back({ screen, project.isWindowCapture, project.windowCornerRadius, project.windowCapturePreservesAlpha,
                *project.sourceImageURL->localFilePath() });
            test.flowSteps.add("show image");
            return Uuid::random();
        }
        void refreshEntry(const Uuid&, std::shared_ptr<const QImage>, std::shared_ptr<const QImage>) override { }
        void clearTransientSourceImage(const Uuid&) override { }
        std::optional<Project> entryProject(const Uuid&) const override { return std::nullopt; }
        void replaceEntryProject(const Uuid&, const Project&) override { }
        ToolbarScreenshot& test;
    };

    std::shared_ptr<test::ScriptedWindowSystem> windows = std::make_shared<test::ScriptedWindowSystem>();
    std::shared_ptr<test::ScriptedWindowSystem::Window> toolbar;
    std::vector<Shown> shown;
    bool previewShown = true;
    bool previewSuspended = false;
    // The handled screenshot failures, as the crash reporter receives them.
    std::vector<std::string> reports;
    ScopedBreadcrumbSink capture { [this](std::string_view category, std::string_view message, const nlohmann::json& data) {
        if (category == "screenshot" && message == "operation.failed")
            reports.push_back(data.at("operation").get<std::string>());
    } };
    std::shared_ptr<ToolbarScreenshotFlow> flow;
    WindowUnderCursor xlogo { 0x2a00007, { 2100, 300, 200, 150 }, "xlogo", "XLogo", 4321 };

    ToolbarScreenshot()
    {
        lease.start([] {}).wait();
        preferences.defaults->set("hasCompletedOnboarding", true);
        windowSystem = windows;
        windows->displays = { { mainDisplay, { 0, 0, 1600, 1000 }, { 0, 0, 1600, 1000 }, 1 }, { sideDisplay, { 1600, 0, 1280, 800 }, { 1600, 0, 1280, 800 }, 2 } };
        windows->pointer = Point { 2000, 400 };
        previewStack = std::make_shared<PreviewStack>(*this);
        screenshotHistory = screenshots;
        toolbar = windows->add(std::string(KestrovaneWindowID::main));
        toolbar->onScreen = windows->displays[0];
        auto environment = this->environment(hooks());
        environment.services.measuredWindowCornerRadius = [] { return 12.0; };
        state = AppState::make(std::move(environment));
        state->toolbarPresentationState.homeToolbarWindow = toolbar;
        state->toolbarPresentationState.homeWindowController = std::make_shared<ShowingHomeWindowController>(toolbar, &flowSteps);
        flow = ToolbarScreenshotFlow::make(state, {});
        flowSteps.take();
    }

    AppStateHooks hooks()
    {
        AppStateHooks hooks;
        auto& log = flowSteps;
        hooks.suspendScreenshotPreviewForCapture = [this, &log] {
            if (!std::exchange(previewShown, false))
                return false;
            previewSuspended = true;
            log.add("suspend preview");
            return true;
        };
        hooks.isScreenshotPreviewSuspendedForCapture = [this] { return previewSuspended; };
        hooks.restoreSuspendedScreenshotPreview = [this, &log] {
            if (std::exchange(previewSuspended, false))
                previewShown = true;
            log.add("restore preview");
        };
        hooks.dismissScreenshotPreview = [this, &log] {
            previewShown = previewSuspended = false;
            log.add("dismiss preview");
        };
        hooks.beginScreenshotSelection = [&log](ScreenshotSurfaceCoordinator::ScreenshotTrigger, ScreenshotSurfaceCoordinator::ScreenshotSelectionKind kind,
                                             bool toolbarWasVisible) {
            EXPECT_EQ(kind, ScreenshotSurfaceCoordinator::ScreenshotSelectionKind::display);
            log.add(toolbarWasVisible ? "begin display selection, toolbar shown" : "begin display selection");
        };
        hooks.finishScreenshotSelection = [&log](bool hidden) { log.add(hidden ? "finish selection, toolbar hidden" : "finish selection"); };
        hooks.beginCaptureSuppression = [this](bool) { return std::make_shared<test::LoggingSuppression>(flowSteps); };
        hooks.windowNumber = [this](const AppWindow& window) { return &window == toolbar.get() ? std::optional<std::uint64_t>(77) : std::nullopt; };
        hooks.isAnyWindowViewable = [&log](const std::set<std::uint64_t>&) {
            log.add("wait for readiness");
            return false;
        };
        return hooks;
    }

    // What the window picker leaves: the toolbar hidden, the preview suspended, a suppression begun.
    StaticScreenshotWindowSnapshot pickerSnapshot()
    {
        toolbar->visible = false;
        previewShown = false;
        previewSuspended = true;
        return { toolbar, true, {}, std::make_shared<test::LoggingSuppression>(flowSteps) };
    }

    void setDelay(std::int64_t seconds) { preferences.defaults->set("screenshotStartDelaySeconds", seconds); }
    bool armed() const { return state->screenshotCaptureSession().delayedScreenshotSessionID.has_value(); }
    std::vector<std::string> reportedOperations() const { return reports; }
    // Starts a display screenshot of the side display, its task begun.
    void captureDisplay(std::optional<ScreenshotLatencyTrace> trace = std::nullopt)
    {
        flow->captureDisplayScreenshot(sideDisplay, trace);
        executor.runUntilIdle();
    }
    void captureWindow(std::optional<StaticScreenshotWindowSnapshot> snapshot, bool restoreToolbarOnFailure = true)
    {
        flow->captureWindowScreenshot(xlogo, std::move(snapshot), restoreToolbarOnFailure, { 91 }, std::nullopt);
        executor.runUntilIdle();
    }
    // Lets the readiness wait run out on the manual clock.
    void settle()
    {
        for (int step = 0; step < 10; ++step) {
            executor.runUntilIdle();
            clock.advance(0.01);
        }
        executor.runUntilIdle();
    }
    std::string errorOf(std::exception_ptr error)
    {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& caught) {
            return caught.what();
        }
    }
};

std::exception_ptr failure(const std::string& message) { return std::make_exception_ptr(std::runtime_error(message)); }

TEST_F(ToolbarScreenshot, ADisplayStillReachesThePreviewStackAndWhatWasHiddenComesBackButTheToolbar)
{
    setDelay(3);
    state->screenshotSelectionTrigger = AppState::ScreenshotTrigger::hotkey;
    captureDisplay();
    // Superseding ends any countdown; the suppression comes before the windows leave.
    EXPECT_EQ(flowSteps.take(), (Steps { "cancel countdown", "begin display selection, toolbar shown", "suspend preview", "stop following display" }));
    EXPECT_FALSE(toolbar->visible);
    ASSERT_EQ(countdown->runs.size(), 1u);
    EXPECT_EQ(countdown->runs[0].seconds, 3);
    EXPECT_EQ(countdown->runs[0].displayID, sideDisplay);
    EXPECT_TRUE(armed());
    countdown->finish(true);
    EXPECT_EQ(flowSteps.take(), (Steps { "wait for readiness" }));
    ASSERT_EQ(screenshots->pending.size(), 1u);
    EXPECT_EQ(screenshots->operations(), Steps { "display" });
    EXPECT_EQ(screenshots->pending[0].displayID, sideDisplay);
    EXPECT_EQ(screenshots->pending[0].rect, windows->displays[1].frame);
    const auto url = screenshots->succeed("display.png");
    executor.runUntilIdle();
    // The preview stack takes the screen: the toolbar stays away.
    EXPECT_EQ(flowSteps.take(), (Steps { "hide toolbar", "show image", "restore preview", "end suppression", "finish selection, toolbar hidden" }));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].screen, std::nullopt);
    EXPECT_FALSE(shown[0].isWindowCapture);
    EXPECT_EQ(shown[0].cornerRadius, 10);
    EXPECT_FALSE(shown[0].preservesAlpha);
    EXPECT_EQ(shown[0].file, url);
    EXPECT_TRUE(std::filesystem::exists(url));
    EXPECT_FALSE(toolbar->visible);
    EXPECT_EQ(state->screenshotSelectionTrigger, AppState::ScreenshotTrigger::toolbar);
    EXPECT_FALSE(armed());
    EXPECT_TRUE(takeQueuedErrors().empty());
    EXPECT_TRUE(reports.empty());
}

TEST_F(ToolbarScreenshot, ADisplayStillThatCannotBeginGivesThePreviewBack)
{
    struct Case {
        const char* name;
        std::function<void(ToolbarScreenshot&)> arrange;
        Steps errors;
    };
    const std::vector<Case> cases {
        { "home may not capture now", [](ToolbarScreenshot& test) { test.state->setCurrentScreen(AppScreen::recording); }, {} },
        { "a recording waits for its area", [](ToolbarScreenshot& test) { test.screenRecorder->areaSelectionNeeded = true; }, {} },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        // The Screen choice suspended the preview before it asked.
        previewShown = false;
        previewSuspended = true;
        entry.arrange(*this);
        flowSteps.take();
        captureDisplay();
        EXPECT_EQ(flowSteps.take(), Steps { "restore preview" });
        EXPECT_TRUE(previewShown);
        EXPECT_TRUE(countdown->runs.empty());
        EXPECT_FALSE(armed());
        EXPECT_EQ(takeQueuedErrors(), entry.errors);
        state->setCurrentScreen(AppScreen::home);
        screenRecorder->areaSelectionNeeded = false;
    }
}

TEST_F(ToolbarScreenshot, ALeaseThatIsNotReadyShowsItsErrorAndHidesNothing)
{
    SharedRecoveryProcessLease unstarted { storageRoot() / "other", SharedRecoveryProcessLease::sharedLockFilename };
    std::string leaseError;
    try {
        unstarted.requireReadyForNewOperation();
    } catch (const std::exception& error) {
        leaseError = errorDescription(error);
    }
    ASSERT_FALSE(leaseError.empty());
    flow = ToolbarScreenshotFlow::make(state, { .lease = &unstarted });
    previewShown = false;
    previewSuspended = true;
    captureDisplay();
    EXPECT_EQ(flowSteps.take(), Steps { "restore preview" });
    captureWindow(pickerSnapshot(), false);
    EXPECT_EQ(flowSteps.take(), (Steps { "restore preview", "end suppression", "finish selection, toolbar hidden" }));
    flow->captureDeviceScreenshot("card");
    executor.runUntilIdle();
    EXPECT_TRUE(flowSteps.take().empty());
    EXPECT_FALSE(state->isDeviceCaptureInFlight.get());
    EXPECT_TRUE(countdown->runs.empty());
    // The same text each time: shown once, as the queue keeps one of each.
    EXPECT_EQ(takeQueuedErrors(), Steps { leaseError });
}

TEST_F(ToolbarScreenshot, EscapeDuringTheCountdownPutsBackWhatWasHiddenWithoutAWord)
{
    struct Case {
        const char* name;
        bool window;
        bool restoreToolbarOnFailure;
        Steps steps;
    };
    const std::vector<Case> cases {
        { "display", false, true, { "present toolbar", "restore preview", "end suppression", "finish selection" } },
        { "window", true, true, { "present toolbar", "restore preview", "end suppression", "finish selection" } },
        { "window, toolbar kept hidden", true, false, { "restore preview", "end suppression", "finish selection, toolbar hidden" } },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        toolbar->visible = true;
        previewShown = true;
        state->screenshotSelectionTrigger = AppState::ScreenshotTrigger::menu;
        entry.window ? captureWindow(pickerSnapshot(), entry.restoreToolbarOnFailure) : captureDisplay();
        flowSteps.take();
        countdown->finish(false);
        executor.runUntilIdle();
        EXPECT_EQ(flowSteps.take(), entry.steps);
        EXPECT_TRUE(previewShown);
        EXPECT_EQ(state->screenshotSelectionTrigger, AppState::ScreenshotTrigger::toolbar);
        EXPECT_FALSE(armed());
        EXPECT_TRUE(screenshots->pending.empty());
        EXPECT_TRUE(takeQueuedErrors().empty());
        EXPECT_TRUE(reports.empty());
    }
}

TEST_F(ToolbarScreenshot, ARecordingStartingDuringTheCountdownTakesNothing)
{
    captureDisplay();
    flowSteps.take();
    // The recording screen gives the pending screenshot up through its handler.
    state->setCurrentScreen(AppScreen::recording);
    EXPECT_EQ(flowSteps.take(),
        (Steps { "cancel hot-key, hidden", "cancel countdown", "restore preview", "end suppression", "finish selection, toolbar hidden",
            "dismiss preview" }));
    EXPECT_FALSE(armed());
    countdown->finish(true);
    settle();
    EXPECT_TRUE(screenshots->pending.empty());
    EXPECT_TRUE(flowSteps.take().empty());
    EXPECT_TRUE(takeQueuedErrors().empty());
    EXPECT_TRUE(reports.empty());
}

TEST_F(ToolbarScreenshot, ANewerCaptureSupersedesACountingOneWhoseHandlerPutsItsSurfacesBack)
{
    struct Case {
        const char* name;
        bool window;
        bool restoreToolbarOnFailure;
        Steps steps;
    };
    const std::vector<Case> cases {
        { "display", false, true, { "cancel countdown", "present toolbar", "restore preview", "end suppression", "finish selection" } },
        { "window, toolbar kept hidden", true, false, { "cancel countdown", "restore preview", "end suppression", "finish selection, toolbar hidden" } },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        toolbar->visible = true;
        previewShown = true;
        entry.window ? captureWindow(pickerSnapshot(), entry.restoreToolbarOnFailure) : captureDisplay();
        flowSteps.take();
        // As a hot-key area screenshot does before its selection.
        state->screenshotCaptureSession().cancelDelayedScreenshot(Context::supersededByCapture);
        EXPECT_EQ(flowSteps.take(), entry.steps);
        // The countdown the supersede closed answers late: nothing of the newer capture is touched.
        const Uuid newer = state->screenshotCaptureSession().beginDelayedScreenshot();
        countdown->finish(false);
        executor.runUntilIdle();
        EXPECT_TRUE(flowSteps.take().empty());
        EXPECT_TRUE(state->screenshotFlow().ownsDelayedScreenshotCapture(newer));
        state->screenshotCaptureSession().finishDelayedScreenshot(newer);
    }
}

TEST_F(ToolbarScreenshot, ADisplayStillDuringADeviceCountdownEndsTheDeviceCapture)
{
    setDelay(3);
    flow->captureDeviceScreenshot("card");
    executor.runUntilIdle();
    EXPECT_TRUE(state->isDeviceCaptureInFlight.get());
    // The toolbar stays during a device countdown; nothing of this computer is hidden.
    EXPECT_TRUE(toolbar->visible);
    EXPECT_EQ(flowSteps.take(), (Steps { "cancel hot-key", "cancel countdown" }));
    ASSERT_EQ(countdown->runs.size(), 1u);
    EXPECT_EQ(countdown->runs[0].displayID, mainDisplay);
    captureDisplay();
    // The real countdown answers the closed run with false.
    std::exchange(countdown->runs[0].done, {})(false);
    executor.runUntilIdle();
    EXPECT_FALSE(state->isDeviceCaptureInFlight.get());
    ASSERT_EQ(countdown->runs.size(), 2u);
    countdown->finish(true);
    settle();
    screenshots->succeed("display.png");
    executor.runUntilIdle();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_FALSE(armed());
    EXPECT_TRUE(takeQueuedErrors().empty());
}

TEST_F(ToolbarScreenshot, ADeviceStillWhileADeviceCaptureIsBusyDoesNothing)
{
    state->isDeviceCaptureInFlight.set(true);
    flow->captureDeviceScreenshot("card");
    executor.runUntilIdle();
    // The pending hot-key area screenshot is dropped all the same.
    EXPECT_EQ(flowSteps.take(), Steps { "cancel hot-key" });
    EXPECT_TRUE(countdown->runs.empty());
    EXPECT_FALSE(armed());
    state->isDeviceCaptureInFlight.set(false);
    deviceRecorder->recording = true;
    flow->captureDeviceScreenshot("card");
    executor.runUntilIdle();
    EXPECT_TRUE(countdown->runs.empty());
}

TEST_F(ToolbarScreenshot, ADeviceCaptureWhoseCountdownEndsOrDropsItsAnswerIsNoLongerInFlight)
{
    flow->captureDeviceScreenshot("card");
    executor.runUntilIdle();
    ASSERT_EQ(countdown->runs.size(), 1u);
    countdown->finish(false);
    executor.runUntilIdle();
    EXPECT_FALSE(state->isDeviceCaptureInFlight.get());
    EXPECT_FALSE(armed());

    flow->captureDeviceScreenshot("card");
    executor.runUntilIdle();
    EXPECT_TRUE(state->isDeviceCaptureInFlight.get());
    countdown->runs.clear();
    EXPECT_FALSE(state->isDeviceCaptureInFlight.get());
    EXPECT_FALSE(armed());
}

TEST_F(ToolbarScreenshot, AWindowStillIsTakenByTheToolFirstThenFromTheListing)
{
    const auto leaseError = [] {
        SharedRecoveryProcessLease unstarted { "/nonexistent-kestrovane-lease", SharedRecoveryProcessLease::sharedLockFilename };
        try {
            unstarted.requireReadyForNewOperation();
        } catch (...) {
            return std::current_exception();
        }
        return std::exception_ptr();
    }();
    ASSERT_TRUE(leaseError);
    nlohmann::json listed = { { "number", xlogo.windowID }, { "title", "xlogo" }, { "bounds", { { "X", 2100 }, { "Y", 300 }, { "Width", 200 }, { "Height", 150 } } } };
    struct Case {
        const char* name;
        std::exception_ptr toolError;
        std::vector<nlohmann::json> listing;
        Steps operations;
        Steps errors;
        bool reported;
    };
    const std::vector<Case> cases {
        { "the tool", nullptr, {}, { "system window" }, {}, false },
        { "the listing", failure("The screenshot couldn’t be captured"), { listed }, { "system window", "window" }, {}, false },
        { "the lease refuses: no listing", leaseError, { listed }, { "system window" }, { errorDescription(leaseError) }, true },
        { "closed meanwhile", failure("The screenshot couldn’t be captured"), {}, { "system window" }, { "Window not found" }, true },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        screenshots->pending.clear();
        shown.clear();
        reports.clear();
        screenRecorder->calls.clear();
        screenRecorder->content.windows = entry.listing;
        toolbar->visible = true;
        previewShown = true;
        captureWindow(pickerSnapshot());
        flowSteps.take();
        countdown->finish(true);
        settle();
        EXPECT_EQ(flowSteps.take(), Steps { "wait for readiness" });
        ASSERT_EQ(screenshots->pending.size(), 1u);
        EXPECT_EQ(screenshots->pending[0].window->at("number"), xlogo.windowID);
        if (entry.toolError) {
            screenshots->pending.back().answer(std::nullopt, entry.toolError);
        } else {
            screenshots->succeed("tool.png");
        }
        executor.runUntilIdle();
        if (entry.operations.size() == 2) {
            EXPECT_EQ(screenRecorder->calls, Steps { "content desktop=included offScreen=included" });
            EXPECT_EQ(screenshots->pending.back().window, listed);
            EXPECT_EQ(screenshots->pending.back().crop, std::nullopt);
            screenshots->succeed("listed.png");
            executor.runUntilIdle();
        }
        EXPECT_EQ(screenshots->operations(), entry.operations);
        EXPECT_EQ(takeQueuedErrors(), entry.errors);
        EXPECT_EQ(reportedOperations(), entry.reported ? Steps { "window_capture" } : Steps {});
        if (entry.errors.empty()) {
            EXPECT_EQ(flowSteps.take(), (Steps { "hide toolbar", "show image", "restore preview", "end suppression", "finish selection, toolbar hidden" }));
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0].screen, windows->displays[1]);
            EXPECT_TRUE(shown[0].isWindowCapture);
            EXPECT_EQ(shown[0].cornerRadius, 12);
            EXPECT_TRUE(shown[0].preservesAlpha);
        } else {
            EXPECT_EQ(flowSteps.take(), (Steps { "present toolbar", "restore preview", "end suppression", "finish selection" }));
            EXPECT_TRUE(shown.empty());
        }
        EXPECT_FALSE(armed());
        EXPECT_EQ(state->screenshotSelectionTrigger, AppState::ScreenshotTrigger::toolbar);
    }
}

TEST_F(ToolbarScreenshot, AWindowStillOfTheDesktopsChoiceGoesToItsDialogAndShowsWhatItTook)
{
    struct Case {
        const char* name;
        std::exception_ptr error;
        Steps errors;
    };
    const std::vector<Case> cases {
        { "chosen", nullptr, {} },
        { "the dialog refused", failure("The screen cast was refused."), { "The screen cast was refused." } },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        screenshots->pending.clear();
        shown.clear();
        flow->captureWindowChosenByDesktop(std::nullopt);
        executor.runUntilIdle();
        countdown->finish(true);
        settle();
        // No picker hid anything, so nothing waits for our windows to go.
        ASSERT_EQ(screenshots->operations(), Steps { "desktop's window" });
        if (entry.error)
            screenshots->pending.back().answer(std::nullopt, entry.error);
        else
            screenshots->succeed("chosen.png");
        executor.runUntilIdle();
        EXPECT_EQ(takeQueuedErrors(), entry.errors);
        EXPECT_EQ(shown.size(), entry.error ? 0u : 1u);
        if (!shown.empty()) {
            EXPECT_TRUE(shown[0].isWindowCapture);
        }
        EXPECT_EQ(state->screenshotSelectionTrigger, AppState::ScreenshotTrigger::toolbar);
    }
}

TEST_F(ToolbarScreenshot, AWindowStillCountsDownWhereThePointerIs)
{
    struct Case {
        const char* name;
        std::optional<Point> pointer;
        std::uint32_t display;
    };
    const std::vector<Case> cases {
        { "side display", Point { 2000, 100 }, sideDisplay },
        { "main display", Point { 100, 100 }, mainDisplay },
        { "off every display: the main one", Point { -50, -50 }, mainDisplay },
        { "unknown: the main one", std::nullopt, mainDisplay },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        windows->pointer = entry.pointer;
        countdown->runs.clear();
        // Without a snapshot nothing was hidden, nothing is waited for or put back.
        captureWindow(std::nullopt);
        ASSERT_EQ(countdown->runs.size(), 1u);
        EXPECT_EQ(countdown->runs[0].displayID, entry.display);
        countdown->finish(true);
        executor.runUntilIdle();
        screenshots->succeed("window.png");
        executor.runUntilIdle();
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.back().screen->displayID, entry.display);
        const auto steps = flowSteps.take();
        EXPECT_EQ(steps, Steps({ "cancel countdown", "hide toolbar", "show image" }));
    }
}

TEST_F(ToolbarScreenshot, ADisplayGoneBeforeTheShotIsACaptureErrorWithTheToolbarBack)
{
    captureDisplay();
    flowSteps.take();
    windows->displays.pop_back();
    countdown->finish(true);
    settle();
    EXPECT_TRUE(screenshots->pending.empty());
    EXPECT_EQ(flowSteps.take(), (Steps { "wait for readiness", "present toolbar", "restore preview", "end suppression", "finish selection" }));
    EXPECT_EQ(takeQueuedErrors(), Steps { "The screenshot couldn’t be captured" });
    EXPECT_EQ(reportedOperations(), Steps { "display_capture" });
    EXPECT_FALSE(armed());
}

TEST_F(ToolbarScreenshot, AFailedCaptureIsReportedOnlyWhileItStillOwnsTheScreenshot)
{
    for (const bool owns : { true, false }) {
        SCOPED_TRACE(owns ? "owner" : "recording under way");
        reports.clear();
        screenRecorder->recording = false;
        captureDisplay();
        countdown->finish(true);
        settle();
        flowSteps.take();
        ASSERT_FALSE(screenshots->pending.empty());
        screenRecorder->recording = !owns;
        screenshots->fail("The display went to sleep.");
        executor.runUntilIdle();
        EXPECT_EQ(reportedOperations(), owns ? Steps { "display_capture" } : Steps {});
        EXPECT_EQ(takeQueuedErrors(), owns ? Steps { "The display went to sleep." } : Steps {});
        // Given up, its handler keeps the toolbar hidden and gives the preview up.
        const Steps put { "present toolbar", "restore preview", "end suppression", "finish selection" };
        const Steps givenUp { "cancel countdown", "restore preview", "end suppression", "finish selection, toolbar hidden", "dismiss preview" };
        EXPECT_EQ(flowSteps.take(), owns ? put : givenUp);
        EXPECT_FALSE(armed());
    }
}

TEST_F(ToolbarScreenshot, AStillWhoseCaptureLostOwnershipLeavesNoHistoryFile)
{
    struct Case {
        const char* name;
        bool window;
        std::function<void(ToolbarScreenshot&)> loseOwnership;
    };
    const std::vector<Case> cases {
        { "display, recording under way", false, [](ToolbarScreenshot& test) { test.screenRecorder->recording = true; } },
        { "window, recording screen", true, [](ToolbarScreenshot& test) { test.state->setCurrentScreen(AppScreen::recording); } },
        { "display, superseded", false,
            [](ToolbarScreenshot& test) { test.state->screenshotCaptureSession().cancelDelayedScreenshot(Context::supersededByCapture); } },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        screenRecorder->recording = false;
        state->setCurrentScreen(AppScreen::home);
        shown.clear();
        entry.window ? captureWindow(pickerSnapshot()) : captureDisplay();
        countdown->finish(true);
        settle();
        ASSERT_FALSE(screenshots->pending.empty());
        entry.loseOwnership(*this);
        const auto url = screenshots->succeed("late.png");
        executor.runUntilIdle();
        EXPECT_FALSE(std::filesystem::exists(url));
        EXPECT_TRUE(shown.empty());
        EXPECT_FALSE(armed());
    }
    EXPECT_TRUE(screenshots->historyFiles().empty());
    EXPECT_TRUE(takeQueuedErrors().empty());
}

TEST_F(ToolbarScreenshot, TheDelayCountsOnlyAsThreeOrFive)
{
    for (const auto& [stored, seconds] : std::vector<std::pair<DefaultsValue, int>> { { std::int64_t(5), 5 }, { std::int64_t(2), 0 }, { 3.0, 3 },
             { std::string("5"), 0 } }) {
        preferences.defaults->set("screenshotStartDelaySeconds", stored);
        countdown->runs.clear();
        captureDisplay();
        ASSERT_EQ(countdown->runs.size(), 1u);
        EXPECT_EQ(countdown->runs[0].seconds, seconds);
        countdown->finish(false);
        executor.runUntilIdle();
    }
}

}
}
