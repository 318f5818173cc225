#include "app/state/errors/AppErrorQueue.h"
#include "app/state/flows/screenshots/ScreenshotFlow.h"
#include "app/state/selection/AreaSelectionPresentationBridge.h"

#include "app/state/tests/AppStateTestSupport.h"
#include "app/state/windows/KestrovaneWindowID.h"
#include "platform/error/Error.h"

#include <gtest/gtest.h>

namespace kestrovane::appStateRecordingGatesTests {

using namespace kestrovane;

namespace {

using Source = AppState::RecordingStartSource;
using Policy = AppState::RecordingStartScreenshotPolicy;
using Phase = RecorderLifecycle::Phase;
using Lease = RecorderLifecycle::SegmentLease;
using Context = DelayedScreenshotCancellationContext;

const RecorderLifecycle stopping { Phase::stopping };
const RecorderLifecycle finalizing { Phase::finalizing };
const RecorderLifecycle pauseFinalizing { Phase::live, Lease::pauseFinalizing };
const RecorderLifecycle pausing { Phase::live, Lease::pausing };

// A state over fresh recorder doubles, whose screenshot surfaces are this fixture's fields.
struct GatesTest : ::testing::Test, test::AppStateFixture {
    bool screenshotSelection = false;
    bool areaSession = false;
    bool windowSession = false;
    bool previewPanelVisible = false;
    std::size_t previewEntries = 0;
    bool previewSuspended = false;
    std::shared_ptr<test::ScriptedWindowSystem::Window> welcome;
    std::vector<Context> delayedCancellations;
    // The surfaces asked, in order.
    std::vector<std::string> asked;

    using Arrange = std::function<void(GatesTest&)>;

    GatesTest()
    {
        lease.start([] {}).wait();
        fresh();
    }

    void fresh()
    {
        screenRecorder = std::make_shared<test::RecordingScreenRecorder>();
        deviceRecorder = std::make_shared<test::RecordingDeviceRecorder>();
        windowSystem = std::make_shared<test::ScriptedWindowSystem>();
        welcome.reset();
        screenshotSelection = areaSession = windowSession = previewPanelVisible = previewSuspended = false;
        previewEntries = 0;
        delayedCancellations.clear();
        AppStateHooks hooks;
        const auto answer = [this](const char* name, const bool& value) {
            return [this, name, &value] {
                asked.push_back(name);
                return value;
            };
        };
        hooks.hasActiveScreenshotSelection = answer("selection", screenshotSelection);
        hooks.isAreaSelectionSessionActive = answer("area session", areaSession);
        hooks.isWindowSelectionSessionActive = answer("window session", windowSession);
        hooks.isScreenshotPreviewPanelVisible = answer("preview panel", previewPanelVisible);
        hooks.screenshotPreviewEntryCount = [this] {
            asked.push_back("preview entries");
            return previewEntries;
        };
        hooks.isScreenshotPreviewSuspendedForCapture = answer("preview suspended", previewSuspended);
        state = makeState(std::move(hooks));
        state->automationSessionContext.recordingMarkers.markers = { ProjectMarker { 1.5, "earlier", std::nullopt } };
        state->automationSessionContext.recordingKeptDuration = 12;
        asked.clear();
    }

    void showWelcome(bool minimized = false) { welcome = windowSystem->add(std::string(KestrovaneWindowID::welcome), true, minimized); }

    void armDelayedScreenshot()
    {
        auto& session = state->screenshotCaptureSession();
        const Uuid id = Uuid::random();
        session.delayedScreenshotSessionID = id;
        session.registerDelayedScreenshotCancellationHandler([this](Context context) { delayedCancellations.push_back(context); }, id);
    }

    Uuid beginPreviewTransition()
    {
        const Uuid id = Uuid::random();
        state->screenshotCaptureSession().screenshotPreviewTransitionID = id;
        return id;
    }

    bool markersWereReset() const
    {
        return state->automationSessionContext.recordingMarkers.markers.empty() && !state->automationSessionContext.recordingKeptDuration;
    }
};

// The arrangements the tables share.
void screenRecording(GatesTest& test) { test.screenRecorder->recording = true; }
void deviceRecording(GatesTest& test) { test.deviceRecorder->recording = true; }

}

TEST_F(GatesTest, TheStartGateTakesTheSlotOnlyWhenNothingElseOwnsTheScreen)
{
    enum class Permit { none, pendingTransition, another };
    struct Case {
        const char* name;
        Arrange arrange;
        Source source;
        Policy policy;
        Permit permit;
        bool taken;
        bool delayedScreenshotCancelled;
    };
    const Case cases[] = {
        { "a display start from the toolbar cancels a delayed screenshot", [](GatesTest& t) { t.armDelayedScreenshot(); }, Source::screen,
            Policy::yieldToScreenshotInteraction, Permit::none, true, true },
        { "the same start from automation is refused, the delayed screenshot runs on", [](GatesTest& t) { t.armDelayedScreenshot(); },
            Source::screen, Policy::refuseWhileScreenshotSurfaceBusy, Permit::none, false, false },
        { "an area start cancels a delayed screenshot", [](GatesTest& t) { t.armDelayedScreenshot(); }, Source::screen,
            Policy::cancelDelayedScreenshot, Permit::none, true, true },
        { "which stays cancelled when the preview transition then refuses",
            [](GatesTest& t) {
                t.armDelayedScreenshot();
                t.beginPreviewTransition();
            },
            Source::screen, Policy::cancelDelayedScreenshot, Permit::none, false, true },
        { "a pending transition admits a start that carries its identifier", [](GatesTest& t) { t.beginPreviewTransition(); }, Source::screen,
            Policy::cancelDelayedScreenshot, Permit::pendingTransition, true, false },
        { "and refuses one that carries another", [](GatesTest& t) { t.beginPreviewTransition(); }, Source::screen,
            Policy::cancelDelayedScreenshot, Permit::another, false, false },
        { "without a transition any identifier goes", [](GatesTest&) {}, Source::screen, Policy::cancelDelayedScreenshot, Permit::another, true,
            false },
        { "a device start while a device capture is in flight", [](GatesTest& t) { t.state->isDeviceCaptureInFlight.set(true); }, Source::device,
            Policy::yieldToScreenshotInteraction, Permit::none, false, false },
        { "a screen start meanwhile", [](GatesTest& t) { t.state->isDeviceCaptureInFlight.set(true); }, Source::screen,
            Policy::yieldToScreenshotInteraction, Permit::none, true, false },
        { "the slot held by the other source", [](GatesTest& t) { t.state->recordingGates().pendingRecordingStartSource.set(Source::device); }, Source::screen,
            Policy::cancelDelayedScreenshot, Permit::none, false, false },
        { "the clean-up running", [](GatesTest& t) { t.state->recordingGates().isTemporaryRecordingCleanupInProgress.set(true); }, Source::screen,
            Policy::cancelDelayedScreenshot, Permit::none, false, false },
        { "the screen recorder recording", screenRecording, Source::device, Policy::yieldToScreenshotInteraction, Permit::none, false, false },
        { "the screen recorder preparing", [](GatesTest& t) { t.screenRecorder->preparing = true; }, Source::screen,
            Policy::cancelDelayedScreenshot, Permit::none, false, false },
        { "the screen recorder stopping", [](GatesTest& t) { t.screenRecorder->lifecycleState = stopping; }, Source::screen,
            Policy::cancelDelayedScreenshot, Permit::none, false, false },
        { "the screen recorder finalizing", [](GatesTest& t) { t.screenRecorder->lifecycleState = finalizing; }, Source::screen,
            Policy::cancelDelayedScreenshot, Permit::none, false, false },
        { "the screen recorder finalizing a pause", [](GatesTest& t) { t.screenRecorder->lifecycleState = pauseFinalizing; }, Source::screen,
            Policy::cancelDelayedScreenshot, Permit::none, false, false },
        { "the screen recorder pausing", [](GatesTest& t) { t.screenRecorder->lifecycleState = pausing; }, Source::screen,
            Policy::cancelDelayedScreenshot, Permit::none, true, false },
        { "the screen recording awaiting its owner", [](GatesTest& t) { t.screenRecorder->completedAwaitingOwnership = true; }, Source::screen,
            Policy::cancelDelayedScreenshot, Permit::none, false, false },
        { "the screen recorder's stop flag alone is not asked", [](GatesTest& t) { t.screenRecorder->finalizingStop = true; }, Source::screen,
            Policy::cancelDelayedScreenshot, Permit::none, true, false },
        { "the device recorder recording", deviceRecording, Source::screen, Policy::cancelDelayedScreenshot, Permit::none, false, false },
        { "the device recorder stopping", [](GatesTest& t) { t.deviceRecorder->lifecycleState = stopping; }, Source::screen,
            Policy::cancelDelayedScreenshot, Permit::none, false, false },
        { "the device recorder finalizing a pause is not looked at", [](GatesTest& t) { t.deviceRecorder->lifecycleState = pauseFinalizing; },
            Source::screen, Policy::cancelDelayedScreenshot, Permit::none, true, false },
        { "the device recording awaiting its owner", [](GatesTest& t) { t.deviceRecorder->completedAwaitingOwnership = true; }, Source::device,
            Policy::yieldToScreenshotInteraction, Permit::none, false, false },
        { "the device recorder's stop flag alone is not asked", [](GatesTest& t) { t.deviceRecorder->finalizingStop = true; }, Source::device,
            Policy::yieldToScreenshotInteraction, Permit::none, true, false },
        { "yielding to a hot-key area screenshot keeps the delayed one",
            [](GatesTest& t) {
                t.armDelayedScreenshot();
                t.state->screenshotCaptureSession().hotkeyAreaScreenshotTask = std::stop_source();
            },
            Source::screen, Policy::yieldToScreenshotInteraction, Permit::none, false, false },
        { "yielding to the windows a hot-key screenshot hid",
            [](GatesTest& t) { t.state->screenshotCaptureSession().hotkeyAreaScreenshotWindowSnapshot = StaticScreenshotWindowSnapshot {}; },
            Source::device, Policy::yieldToScreenshotInteraction, Permit::none, false, false },
        { "yielding to a preview transition", [](GatesTest& t) { t.beginPreviewTransition(); }, Source::screen, Policy::yieldToScreenshotInteraction,
            Permit::pendingTransition, false, false },
        { "yielding to a screenshot selection", [](GatesTest& t) { t.screenshotSelection = true; }, Source::screen,
            Policy::yieldToScreenshotInteraction, Permit::none, false, false },
        { "yielding to a window selection session", [](GatesTest& t) { t.windowSession = true; }, Source::screen,
            Policy::yieldToScreenshotInteraction, Permit::none, false, false },
        { "yielding to a recording that waits for its area", [](GatesTest& t) { t.screenRecorder->areaSelectionNeeded = true; }, Source::screen,
            Policy::yieldToScreenshotInteraction, Permit::none, false, false },
        { "yielding to the welcome window", [](GatesTest& t) { t.showWelcome(); }, Source::screen, Policy::yieldToScreenshotInteraction,
            Permit::none, false, false },
        { "a minimized welcome window is not in the way", [](GatesTest& t) { t.showWelcome(true); }, Source::screen,
            Policy::yieldToScreenshotInteraction, Permit::none, true, false },
        { "a screenshot selection does not stop a window or area start", [](GatesTest& t) { t.screenshotSelection = true; }, Source::screen,
            Policy::cancelDelayedScreenshot, Permit::none, true, false },
        { "automation refused by a visible preview with screenshots",
            [](GatesTest& t) {
                t.previewPanelVisible = true;
                t.previewEntries = 2;
            },
            Source::screen, Policy::refuseWhileScreenshotSurfaceBusy, Permit::none, false, false },
        { "automation not refused by an empty preview panel", [](GatesTest& t) { t.previewPanelVisible = true; }, Source::screen,
            Policy::refuseWhileScreenshotSurfaceBusy, Permit::none, true, false },
        { "automation refused by a preview suspended for a capture", [](GatesTest& t) { t.previewSuspended = true; }, Source::screen,
            Policy::refuseWhileScreenshotSurfaceBusy, Permit::none, false, false },
        { "automation refused by the welcome window", [](GatesTest& t) { t.showWelcome(); }, Source::screen, Policy::refuseWhileScreenshotSurfaceBusy,
            Permit::none, false, false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        fresh();
        testCase.arrange(*this);
        const auto slotBefore = state->recordingGates().pendingRecordingStartSource.get();
        const auto transition = state->screenshotCaptureSession().screenshotPreviewTransitionID;
        std::optional<Uuid> permit;
        if (testCase.permit == Permit::pendingTransition)
            permit = transition;
        else if (testCase.permit == Permit::another)
            permit = Uuid::random();

        EXPECT_EQ(state->recordingGates().acquireRecordingStartGate(testCase.source, permit, testCase.policy, true), testCase.taken);
        EXPECT_EQ(state->recordingGates().pendingRecordingStartSource.get(), testCase.taken ? std::optional(testCase.source) : slotBefore);
        EXPECT_EQ(markersWereReset(), testCase.taken);
        EXPECT_EQ(delayedCancellations, testCase.delayedScreenshotCancelled ? std::vector { Context::ownershipTransition } : std::vector<Context> {});
        EXPECT_FALSE(state->errors().showsError().get());
    }
}

TEST_F(GatesTest, ReleasingWithTheOtherSourceKeepsTheSlot)
{
    ASSERT_TRUE(state->recordingGates().acquireRecordingStartGate(Source::device, std::nullopt, Policy::yieldToScreenshotInteraction, true));
    EXPECT_TRUE(state->recordingGates().isDeviceCaptureBusy());
    EXPECT_TRUE(state->recordingGates().isRecordingLifecycleOccupied());
    state->recordingGates().releaseRecordingStartGate(Source::screen);
    EXPECT_EQ(state->recordingGates().pendingRecordingStartSource.get(), Source::device);
    EXPECT_FALSE(state->recordingGates().acquireRecordingStartGate(Source::screen, std::nullopt, Policy::cancelDelayedScreenshot, true));
    state->recordingGates().releaseRecordingStartGate(Source::device);
    EXPECT_FALSE(state->recordingGates().pendingRecordingStartSource.get());
    state->recordingGates().releaseRecordingStartGate(Source::device);
    EXPECT_FALSE(state->recordingGates().pendingRecordingStartSource.get());
    EXPECT_TRUE(state->recordingGates().acquireRecordingStartGate(Source::screen, std::nullopt, Policy::cancelDelayedScreenshot, true));
}

TEST_F(GatesTest, TheRestartGateAdmitsOnlyARetakeOfTheRecordingThatRuns)
{
    struct Case {
        const char* name;
        Arrange arrange;
        Source source;
        bool taken;
    };
    const Case cases[] = {
        { "a screen retake", screenRecording, Source::screen, true },
        { "even with a finished recording awaiting its owner",
            [](GatesTest& t) {
                t.screenRecorder->recording = true;
                t.screenRecorder->completedAwaitingOwnership = true;
            },
            Source::screen, true },
        { "while the stop is finalizing",
            [](GatesTest& t) {
                t.screenRecorder->recording = true;
                t.screenRecorder->finalizingStop = true;
            },
            Source::screen, false },
        { "with nothing recording", [](GatesTest&) {}, Source::screen, false },
        { "the device recording too",
            [](GatesTest& t) {
                screenRecording(t);
                deviceRecording(t);
            },
            Source::screen, false },
        { "the device preparing",
            [](GatesTest& t) {
                screenRecording(t);
                t.deviceRecorder->preparing = true;
            },
            Source::screen, false },
        { "the device stopping",
            [](GatesTest& t) {
                screenRecording(t);
                t.deviceRecorder->lifecycleState = stopping;
            },
            Source::screen, false },
        { "the device finalizing a pause is not looked at",
            [](GatesTest& t) {
                screenRecording(t);
                t.deviceRecorder->lifecycleState = pauseFinalizing;
            },
            Source::screen, true },
        { "a device retake", deviceRecording, Source::device, true },
        { "a device retake while its stop is finalizing",
            [](GatesTest& t) {
                deviceRecording(t);
                t.deviceRecorder->finalizingStop = true;
            },
            Source::device, false },
        { "a device retake while the screen recorder finalizes a pause",
            [](GatesTest& t) {
                deviceRecording(t);
                t.screenRecorder->lifecycleState = pauseFinalizing;
            },
            Source::device, false },
        { "the slot held",
            [](GatesTest& t) {
                screenRecording(t);
                t.state->recordingGates().pendingRecordingStartSource.set(Source::screen);
            },
            Source::screen, false },
        { "the clean-up running",
            [](GatesTest& t) {
                screenRecording(t);
                t.state->recordingGates().isTemporaryRecordingCleanupInProgress.set(true);
            },
            Source::screen, false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        fresh();
        testCase.arrange(*this);
        const auto slotBefore = state->recordingGates().pendingRecordingStartSource.get();
        EXPECT_EQ(state->recordingGates().acquireRecordingRestartGate(testCase.source), testCase.taken);
        EXPECT_EQ(state->recordingGates().pendingRecordingStartSource.get(), testCase.taken ? std::optional(testCase.source) : slotBefore);
        EXPECT_EQ(markersWereReset(), testCase.taken);
    }
}

TEST_F(GatesTest, TheCleanUpGateWaitsForEveryRecordingAndHoldsItsFlag)
{
    struct Case {
        const char* name;
        Arrange arrange;
        bool taken;
    };
    const Case cases[] = {
        { "nothing running", [](GatesTest&) {}, true },
        { "the clean-up already running", [](GatesTest& t) { t.state->recordingGates().isTemporaryRecordingCleanupInProgress.set(true); }, false },
        { "a start holding the slot", [](GatesTest& t) { t.state->recordingGates().pendingRecordingStartSource.set(Source::device); }, false },
        { "a screen recording awaiting its owner", [](GatesTest& t) { t.screenRecorder->completedAwaitingOwnership = true; }, false },
        { "the screen recorder finalizing a pause", [](GatesTest& t) { t.screenRecorder->lifecycleState = pauseFinalizing; }, false },
        { "the device recorder preparing", [](GatesTest& t) { t.deviceRecorder->preparing = true; }, false },
        { "the device recorder finalizing a pause", [](GatesTest& t) { t.deviceRecorder->lifecycleState = pauseFinalizing; }, true },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        fresh();
        testCase.arrange(*this);
        const bool flagBefore = state->recordingGates().isTemporaryRecordingCleanupInProgress.get();
        EXPECT_EQ(state->recordingGates().acquireTemporaryRecordingCleanupGate(), testCase.taken);
        EXPECT_EQ(state->recordingGates().isTemporaryRecordingCleanupInProgress.get(), testCase.taken || flagBefore);
        // The clean-up leaves automation's markers alone.
        EXPECT_FALSE(markersWereReset());
    }
    fresh();
    ASSERT_TRUE(state->recordingGates().acquireTemporaryRecordingCleanupGate());
    EXPECT_FALSE(state->recordingGates().acquireRecordingStartGate(Source::screen, std::nullopt, Policy::cancelDelayedScreenshot, true));
    screenRecording(*this);
    EXPECT_FALSE(state->recordingGates().acquireRecordingRestartGate(Source::screen));
}

TEST_F(GatesTest, ALeaseThatIsNotReadyRefusesEveryGateAndOnlyTheStartGateMayStayQuiet)
{
    SharedRecoveryProcessLease unstarted { storageRoot() / "unstarted", SharedRecoveryProcessLease::sharedLockFilename };
    std::string leaseText;
    try {
        unstarted.requireReadyForNewOperation();
        FAIL() << "the lease should not be ready";
    } catch (const Error& error) {
        leaseText = error.message();
    }
    ASSERT_FALSE(leaseText.empty());
    struct Case {
        const char* name;
        std::function<bool(AppState&)> acquire;
        bool shows;
    };
    const Case cases[] = {
        { "start, quietly", [](AppState& s) { return s.recordingGates().acquireRecordingStartGate(Source::screen, std::nullopt, Policy::cancelDelayedScreenshot, false); },
            false },
        { "start, asked to show",
            [](AppState& s) { return s.recordingGates().acquireRecordingStartGate(Source::screen, std::nullopt, Policy::cancelDelayedScreenshot, true); }, true },
        { "restart", [](AppState& s) { return s.recordingGates().acquireRecordingRestartGate(Source::screen); }, true },
        { "clean-up", [](AppState& s) { return s.recordingGates().acquireTemporaryRecordingCleanupGate(); }, true },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto environment = this->environment();
        AppState::Environment onUnstartedLease { executor, workers, clock, unstarted, alerts, editorWindows, revealer, launchRecord,
            preferences.defaults, rescue, {} };
        onUnstartedLease.recoveryReviewStore = environment.recoveryReviewStore;
        onUnstartedLease.notifications = &notifications;
        onUnstartedLease.makeScreenRecorder = environment.makeScreenRecorder;
        state = AppState::make(std::move(onUnstartedLease));
        executor.runUntilIdle();
        screenRecording(*this);
        EXPECT_FALSE(testCase.acquire(*state));
        EXPECT_FALSE(state->recordingGates().pendingRecordingStartSource.get());
        EXPECT_FALSE(state->recordingGates().isTemporaryRecordingCleanupInProgress.get());
        EXPECT_EQ(state->errors().errorMessage().get(), testCase.shows ? std::optional(leaseText) : std::nullopt);
    }
}

TEST_F(GatesTest, OccupiedAndDeviceBusyCountWhatEachRecorderIsDoing)
{
    struct Case {
        const char* name;
        Arrange arrange;
        bool occupied;
        bool deviceBusy;
    };
    const Case cases[] = {
        { "nothing", [](GatesTest&) {}, false, false },
        { "a screen start holding the slot", [](GatesTest& t) { t.state->recordingGates().pendingRecordingStartSource.set(Source::screen); }, true, false },
        { "a device start holding the slot", [](GatesTest& t) { t.state->recordingGates().pendingRecordingStartSource.set(Source::device); }, true, true },
        { "a device capture in flight", [](GatesTest& t) { t.state->isDeviceCaptureInFlight.set(true); }, false, true },
        { "the screen recording", screenRecording, true, false },
        { "the screen preparing", [](GatesTest& t) { t.screenRecorder->preparing = true; }, true, false },
        { "the screen finalizing a pause", [](GatesTest& t) { t.screenRecorder->lifecycleState = pauseFinalizing; }, true, false },
        { "the screen pausing", [](GatesTest& t) { t.screenRecorder->lifecycleState = pausing; }, false, false },
        { "the screen finalizing its stop", [](GatesTest& t) { t.screenRecorder->finalizingStop = true; }, true, false },
        { "the screen recording awaiting its owner", [](GatesTest& t) { t.screenRecorder->completedAwaitingOwnership = true; }, true, false },
        { "the device recording", deviceRecording, true, true },
        { "the device preparing", [](GatesTest& t) { t.deviceRecorder->preparing = true; }, true, true },
        { "the device stopping", [](GatesTest& t) { t.deviceRecorder->lifecycleState = stopping; }, true, true },
        { "the device finalizing", [](GatesTest& t) { t.deviceRecorder->lifecycleState = finalizing; }, true, true },
        { "the device finalizing a pause", [](GatesTest& t) { t.deviceRecorder->lifecycleState = pauseFinalizing; }, false, false },
        { "the device finalizing its stop", [](GatesTest& t) { t.deviceRecorder->finalizingStop = true; }, true, false },
        { "the device recording awaiting its owner", [](GatesTest& t) { t.deviceRecorder->completedAwaitingOwnership = true; }, true, false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        fresh();
        testCase.arrange(*this);
        EXPECT_EQ(state->recordingGates().isRecordingLifecycleOccupied(), testCase.occupied);
        EXPECT_EQ(state->recordingGates().isDeviceCaptureBusy(), testCase.deviceBusy);
    }
}

TEST_F(GatesTest, WithoutRecordersNothingIsOccupied)
{
    auto bare = environment();
    bare.makeScreenRecorder = {};
    bare.makeDeviceRecorder = {};
    state = AppState::make(std::move(bare));
    EXPECT_FALSE(state->recordingGates().isRecordingLifecycleOccupied());
    EXPECT_FALSE(state->recordingGates().isDeviceCaptureBusy());
    EXPECT_FALSE(state->canPresentPendingAreaSelection());
    EXPECT_TRUE(state->canBeginHomeCaptureInteraction());
    EXPECT_TRUE(state->recordingGates().acquireTemporaryRecordingCleanupGate());
    EXPECT_FALSE(state->recordingGates().acquireRecordingRestartGate(Source::screen));
}

TEST_F(GatesTest, HomeCaptureAndThePendingAreaSelectionAskTheirConditions)
{
    struct Case {
        const char* name;
        Arrange arrange;
        bool canBeginHomeCapture;
        bool canPresentAreaSelection;
    };
    const auto waitingForArea = [](Arrange more) {
        return [more](GatesTest& t) {
            t.screenRecorder->areaSelectionNeeded = true;
            more(t);
        };
    };
    const Case cases[] = {
        { "home and idle", [](GatesTest&) {}, true, false },
        { "a recording waiting for its area", waitingForArea([](GatesTest&) {}), false, true },
        { "on the recording screen", waitingForArea([](GatesTest& t) { t.state->setCurrentScreen(AppScreen::recording); }), false, false },
        { "occupied", waitingForArea([](GatesTest& t) { t.state->recordingGates().pendingRecordingStartSource.set(Source::screen); }), false, false },
        { "a window selection session", waitingForArea([](GatesTest& t) { t.windowSession = true; }), false, false },
        { "the welcome window", waitingForArea([](GatesTest& t) { t.showWelcome(); }), false, false },
        { "a minimized welcome window", waitingForArea([](GatesTest& t) { t.showWelcome(true); }), false, true },
        { "a preview transition", waitingForArea([](GatesTest& t) { t.beginPreviewTransition(); }), false, false },
        { "an area selection shown again despite a transition",
            waitingForArea([](GatesTest& t) {
                t.areaSession = true;
                t.beginPreviewTransition();
            }),
            false, true },
        { "an area selection session without a recording", [](GatesTest& t) { t.areaSession = true; }, false, false },
        { "a transition without a recording", [](GatesTest& t) { t.beginPreviewTransition(); }, false, false },
        { "the welcome window without a recording", [](GatesTest& t) { t.showWelcome(); }, false, false },
        { "a minimized welcome window without a recording", [](GatesTest& t) { t.showWelcome(true); }, true, false },
        { "a screenshot selection is no concern of either", [](GatesTest& t) { t.screenshotSelection = true; }, true, false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        fresh();
        testCase.arrange(*this);
        EXPECT_EQ(state->canBeginHomeCaptureInteraction(), testCase.canBeginHomeCapture);
        EXPECT_EQ(state->canPresentPendingAreaSelection(), testCase.canPresentAreaSelection);
    }
}

TEST_F(GatesTest, ExclusiveOwnershipIsBlockedByAnyScreenshotSurface)
{
    struct Case {
        const char* name;
        Arrange arrange;
        bool blocked;
    };
    const Case cases[] = {
        { "nothing", [](GatesTest&) {}, false },
        { "a delayed screenshot", [](GatesTest& t) { t.armDelayedScreenshot(); }, true },
        { "a hot-key area screenshot", [](GatesTest& t) { t.state->screenshotCaptureSession().hotkeyAreaScreenshotTask = std::stop_source(); }, true },
        { "a preview transition", [](GatesTest& t) { t.beginPreviewTransition(); }, true },
        { "a screenshot selection", [](GatesTest& t) { t.screenshotSelection = true; }, true },
        { "an area selection session", [](GatesTest& t) { t.areaSession = true; }, true },
        { "a recording waiting for its area", [](GatesTest& t) { t.screenRecorder->areaSelectionNeeded = true; }, true },
        { "a preview with a screenshot",
            [](GatesTest& t) {
                t.previewPanelVisible = true;
                t.previewEntries = 1;
            },
            true },
        { "screenshots in a hidden preview", [](GatesTest& t) { t.previewEntries = 3; }, false },
        { "a preview suspended for a capture", [](GatesTest& t) { t.previewSuspended = true; }, true },
        { "the welcome window", [](GatesTest& t) { t.showWelcome(); }, true },
        { "a minimized welcome window", [](GatesTest& t) { t.showWelcome(true); }, false },
        { "a hidden welcome window", [](GatesTest& t) {
             t.showWelcome();
             t.welcome->visible = false;
         },
            false },
        { "another window of ours", [](GatesTest& t) { t.windowSystem->add(std::string(KestrovaneWindowID::main)); }, false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        fresh();
        testCase.arrange(*this);
        EXPECT_EQ(state->hasScreenshotSurfaceBlockingExclusiveOwnership(), testCase.blocked);
        EXPECT_EQ(state->isWelcomePresentationVisible(), welcome && welcome->visible && !welcome->miniaturized);
        EXPECT_EQ(state->isScreenshotPreviewVisible(), previewPanelVisible && previewEntries > 0);
    }
}

TEST_F(GatesTest, EachTestStopsAtTheFirstConditionThatDecides)
{
    EXPECT_FALSE(state->hasScreenshotSurfaceBlockingExclusiveOwnership());
    EXPECT_EQ(asked, (std::vector<std::string> { "selection", "area session", "window session", "preview panel", "preview suspended" }));

    asked.clear();
    previewPanelVisible = true;
    EXPECT_FALSE(state->hasScreenshotSurfaceBlockingExclusiveOwnership());
    EXPECT_EQ(asked,
        (std::vector<std::string> { "selection", "area session", "window session", "preview panel", "preview entries", "preview suspended" }));

    asked.clear();
    areaSession = true;
    EXPECT_TRUE(state->hasScreenshotSurfaceBlockingExclusiveOwnership());
    EXPECT_EQ(asked, (std::vector<std::string> { "selection", "area session" }));

    // A preview transition decides before any selection is asked about.
    asked.clear();
    beginPreviewTransition();
    EXPECT_TRUE(state->hasScreenshotSurfaceBlockingExclusiveOwnership());
    EXPECT_FALSE(state->canBeginHomeCaptureInteraction());
    EXPECT_TRUE(asked.empty());

    // Home capture asks the recorders before the surfaces.
    fresh();
    screenRecording(*this);
    EXPECT_FALSE(state->canBeginHomeCaptureInteraction());
    EXPECT_TRUE(asked.empty());

    // The start gate asks the device recorder's flight before the screenshot policy.
    fresh();
    state->isDeviceCaptureInFlight.set(true);
    screenshotSelection = true;
    EXPECT_FALSE(state->recordingGates().acquireRecordingStartGate(Source::device, std::nullopt, Policy::yieldToScreenshotInteraction, true));
    EXPECT_TRUE(asked.empty());
}


// Unset by the application, the selection hooks answer from the selection registry, and the state's
// hand-overs reach the hooks the home view installed there.
TEST_F(GatesTest, TheDefaultSelectionHooksReadTheSelectionRegistry)
{
    namespace Bridge = AreaSelectionPresentationBridge;
    state = makeState();
    const auto clearRegistry = [] {
        Bridge::activeAreaSelectionID.reset();
        Bridge::activeWindowSelectionID.reset();
        Bridge::transferSelectionToPreviewTransition = nullptr;
        Bridge::dismissSelectionForOwnershipTransition = nullptr;
    };
    struct Case {
        const char* name;
        std::function<void()> arrange;
        bool canBeginHomeCapture;
    };
    const std::vector<Case> cases {
        { "no session", [] {}, true },
        { "an area session", [] { Bridge::activeAreaSelectionID = Uuid::random(); }, false },
        { "a window session", [] { Bridge::activeWindowSelectionID = Uuid::random(); }, false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        clearRegistry();
        testCase.arrange();
        EXPECT_EQ(state->canBeginHomeCaptureInteraction(), testCase.canBeginHomeCapture);
    }
    clearRegistry();

    std::vector<std::string> calls;
    state->screenshotFlow().beginScreenshotPreviewTransition(false);
    EXPECT_TRUE(calls.empty());
    Bridge::transferSelectionToPreviewTransition = [&] { calls.push_back("transfer"); };
    Bridge::dismissSelectionForOwnershipTransition = [&] { calls.push_back("dismiss"); };
    state->screenshotFlow().beginScreenshotPreviewTransition(false);
    state->hooks().dismissSelectionForOwnershipTransition();
    EXPECT_EQ(calls, (std::vector<std::string> { "transfer", "dismiss" }));
    clearRegistry();
}

}
