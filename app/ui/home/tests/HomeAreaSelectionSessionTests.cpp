#include "app/capture/selection/AreaSelectionMemory.h"
#include "app/state/selection/AreaSelectionPresentationBridge.h"
#include "app/state/tests/AppStateTestSupport.h"
#include "app/ui/home/AreaActionBar.h"
#include "app/ui/home/AreaSelectionView.h"
#include "app/ui/home/HomeAreaSelectionSession.h"
#include "app/ui/home/OverlayPanel.h"
#include "app/ui/kit/Utilities/KestrovaneAppearance.h"
#include "tests/support/PrivateXServer.h"
#include "tests/support/ScopedEnvironment.h"

#include <QAbstractButton>
#include <QApplication>
#include <QScreen>
#include <QKeyEvent>
#include <QTest>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// After gtest and Qt: Xlib's macros would break their headers.
#include "tests/support/RandrMonitorSplit.h"

#undef KeyPress

namespace kestrovane::homeAreaSelectionSessionTests {

using Screen = ScreenCoordinateHelpers::Screen;

// One private X server of 1600 x 1000 pixels split into two monitors side by side, and one
// application on it.
class TwoMonitorEnvironment final : public ::testing::Environment {
public:
    void SetUp() override
    {
        server.emplace("1600x1000x24");
        if (!server->started())
            return;
        isSplit = test::splitIntoTwoMonitors(server->displayName(), 1600, 1000);
        environment.set("QT_QPA_PLATFORM", "xcb");
        environment.set("DBUS_SESSION_BUS_ADDRESS", "unix:path=/dev/null/no-bus");
        application.emplace(argc, argv);
        KestrovaneAppearance::applyToApplication();
    }
    void TearDown() override
    {
        application.reset();
        server.reset();
    }

    std::optional<test::PrivateXServer> server;
    test::ScopedEnvironment environment;
    std::optional<QApplication> application;
    bool isSplit = false;

private:
    int argc = 1;
    char name[34] = "kv_ui_home_area_session_x11_tests";
    char* argv[2] = { name, nullptr };
};

TwoMonitorEnvironment* const x11 = static_cast<TwoMonitorEnvironment*>(::testing::AddGlobalTestEnvironment(new TwoMonitorEnvironment()));

// The toolkit's screens (the monitors the split made), primary first, as the desktop lists them.
std::vector<Screen> toolkitScreens()
{
    std::vector<Screen> screens;
    const auto all = QGuiApplication::screens();
    const double primaryHeight = all.isEmpty() ? 0 : all.front()->geometry().height();
    for (const QScreen* screen : all) {
        const QRect bounds = screen->geometry();
        const Rect displayBounds { double(bounds.x()), double(bounds.y()), double(bounds.width()), double(bounds.height()) };
        screens.push_back({ std::uint32_t(screens.size() + 1),
            { displayBounds.x, primaryHeight - displayBounds.y - displayBounds.height, displayBounds.width, displayBounds.height }, displayBounds, 1,
            screens.empty() });
    }
    return screens;
}

void settle()
{
    for (int turn = 0; turn < 5; ++turn) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }
}

struct SessionTest : ::testing::Test, test::AppStateFixture {
    std::vector<Screen> screens;
    Point mouse { 1200, 500 };
    int hides = 0;
    int arrowCursors = 0;
    std::vector<HomeAreaSelectionSession::MonitorRequest> monitorRequests;
    struct Recording {
        Rect rect;
        std::optional<std::uint32_t> displayID;
        bool restoreMainWindow;
        Uuid previewTransitionID;
    };
    std::vector<Recording> recordings;
    std::shared_ptr<HomeAreaSelectionSession> session;

    void SetUp() override
    {
        if (!x11->application || !x11->isSplit)
            GTEST_SKIP() << "no private X server with two monitors";
        lease.start([] {}).wait();
        preferences.defaults->set("hasCompletedOnboarding", true);
        state = makeState(hooks());
        screenRecorder->areaSelectionNeeded = true;
        screens = toolkitScreens();
        ASSERT_EQ(screens.size(), 2u);
        session = makeSession();
    }
    void TearDown() override
    {
        session.reset();
        settle();
        AreaSelectionPresentationBridge::activeAreaSelectionID.reset();
        AreaSelectionPresentationBridge::toolbarBootstrapVisibility = ToolbarBootstrapVisibility::none;
        AreaSelectionPresentationBridge::isCaptureFiring = false;
    }

    AppStateHooks hooks()
    {
        auto& log = flowSteps;
        AppStateHooks hooks;
        hooks.suspendScreenshotPreviewForCapture = [&log] {
            log.add("suspend preview");
            return true;
        };
        hooks.restoreSuspendedScreenshotPreview = [&log] { log.add("restore preview"); };
        hooks.dismissScreenshotPreview = [&log] { log.add("dismiss preview"); };
        hooks.beginScreenshotSelection = [&log](auto, ScreenshotSurfaceCoordinator::ScreenshotSelectionKind kind, bool) {
            log.add(kind == ScreenshotSurfaceCoordinator::ScreenshotSelectionKind::area ? "begin area selection" : "begin other selection");
        };
        hooks.finishScreenshotSelection = [&log](bool hidden) { log.add(hidden ? "finish selection, toolbar hidden" : "finish selection"); };
        hooks.beginCaptureSuppression = [&log](bool) { return std::make_shared<test::LoggingSuppression>(log); };
        hooks.windowNumber = [](const AppWindow&) -> std::optional<std::uint64_t> { return std::nullopt; };
        hooks.isAnyWindowViewable = [this, &log](const std::set<std::uint64_t>& windows) {
            waitedFor = windows;
            log.add("wait for readiness");
            return false;
        };
        return hooks;
    }
    std::set<std::uint64_t> waitedFor;

    std::shared_ptr<HomeAreaSelectionSession> makeSession()
    {
        HomeAreaSelectionSession::Services services;
        services.screens = [this] { return screens; };
        services.mouseLocation = [this] { return mouse; };
        services.snapCandidates = [](const std::vector<Screen>&) { return std::vector<AreaSelectionSnapCandidate> {}; };
        services.defaults = preferences.defaults;
        services.installMonitors = [this](const HomeAreaSelectionSession::MonitorRequest& request) {
            monitorRequests.push_back(request);
            return HomeAreaSelectionSession::installMonitors(request);
        };
        services.setArrowCursor = [this] { ++arrowCursors; };
        return HomeAreaSelectionSession::make(std::move(services));
    }

    void startScreenshot()
    {
        session->startScreenshotSelection(state, [this] { ++hides; }, [](std::exception_ptr) { });
        settle();
    }
    void startRecording()
    {
        session->startRecordingSelection(state, [this] { ++hides; },
            [this](const Rect& rect, std::optional<std::uint32_t> displayID, bool restore, const Uuid& transitionID) {
                recordings.push_back({ rect, displayID, restore, transitionID });
            });
        settle();
    }
    AreaSelectionView* view(std::size_t panel) const { return HomeAreaSelectionSession::selectionView(*session->panels().at(panel)); }
};

TEST_F(SessionTest, StartingCoversEveryScreenWithTheSameSelectionAndTheKeyPanelUnderThePointer)
{
    startScreenshot();
    const auto& panels = session->panels();
    ASSERT_EQ(panels.size(), 2u);
    EXPECT_EQ(view(0)->screenFrame(), screens[0].frame);
    EXPECT_EQ(view(1)->screenFrame(), screens[1].frame);
    // Both draw the one drag state: the remembered (here the default) area on the screen under the pointer.
    EXPECT_EQ(session->dragState()->anchorScreen(), screens[1]);
    EXPECT_EQ(session->dragState()->selectionRect(), AreaSelectionMemory::defaultRect(screens[1].frame));
    EXPECT_TRUE(panels[0]->isVisible() && panels[1]->isVisible());
    for (int turn = 0; turn < 100 && !panels[1]->holdsKeyboardGrab(); ++turn)
        QTest::qWait(20);
    EXPECT_TRUE(panels[1]->holdsKeyboardGrab());
    EXPECT_FALSE(panels[0]->holdsKeyboardGrab());
    EXPECT_EQ(AreaSelectionPresentationBridge::activeAreaSelectionID, session->selectionID());
    EXPECT_EQ(hides, 1);
    EXPECT_EQ(monitorRequests.size(), 1u);
    // An earlier delayed screenshot's countdown ends first.
    EXPECT_EQ(flowSteps.take(), (std::vector<std::string> { "cancel countdown", "suspend preview", "begin area selection" }));
    EXPECT_TRUE(session->ownsPreview());

    // A second start only fronts the running selection.
    const auto first = session->selectionID();
    startScreenshot();
    EXPECT_EQ(session->panels().size(), 2u);
    EXPECT_EQ(session->selectionID(), first);
    EXPECT_EQ(monitorRequests.size(), 1u);
    EXPECT_TRUE(flowSteps.take().empty());
}

TEST_F(SessionTest, AStartThatMayNotPresentOpensNothing)
{
    screenRecorder->areaSelectionNeeded = false;
    startScreenshot();
    EXPECT_TRUE(session->panels().empty());
    EXPECT_FALSE(session->selectionID());
    EXPECT_FALSE(AreaSelectionPresentationBridge::activeAreaSelectionID);
    EXPECT_FALSE(state->showsError.get());
    EXPECT_EQ(hides, 0);

    SharedRecoveryProcessLease unstarted { storageRoot() / "other", SharedRecoveryProcessLease::sharedLockFilename };
    AppState::Environment withUnstartedLease { executor, workers, clock, unstarted, alerts, editorWindows, revealer, launchRecord,
        preferences.defaults, rescue, hooks() };
    withUnstartedLease.recoveryReviewStore = environment().recoveryReviewStore;
    withUnstartedLease.makeScreenRecorder = [this] { return screenRecorder; };
    state = AppState::make(std::move(withUnstartedLease));
    screenRecorder->areaSelectionNeeded = true;
    startScreenshot();
    EXPECT_TRUE(session->panels().empty());
    EXPECT_TRUE(state->showsError.get());
    EXPECT_FALSE(state->errorMessage.get().value_or("").empty());
    EXPECT_TRUE(flowSteps.take().empty());
}

TEST_F(SessionTest, OnlyARectangleOverTenPointsEachWayIsHandedOn)
{
    struct Row {
        double width;
        double height;
        bool handedOn;
    };
    const Row rows[] = { { 10, 50, false }, { 10.5, 50, true }, { 50, 10, false }, { 50, 10.5, true }, { 9, 9, false } };
    startRecording();
    auto& dragState = *session->dragState();
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.width) + " x " + std::to_string(row.height));
        dragState.setShowTooSmallHint(false);
        dragState.setSelection({ 100, 100, row.width, row.height }, screens[0], false);
        std::optional<Rect> handed;
        session->confirmSelection(dragState, [&](const Rect& rect, const std::optional<Screen>& screen) {
            handed = rect;
            EXPECT_EQ(screen, screens[0]);
        });
        EXPECT_EQ(handed.has_value(), row.handedOn);
        EXPECT_EQ(*dragState.showTooSmallHint(), !row.handedOn);
    }
    // A width typed and not yet committed counts.
    dragState.setSelection({ 100, 100, 5, 300 }, screens[0], false);
    dragState.setPendingWidthPixels(200);
    std::optional<Rect> handed;
    session->confirmSelection(dragState, [&](const Rect& rect, const std::optional<Screen>&) { handed = rect; });
    ASSERT_TRUE(handed);
    EXPECT_EQ(handed->width, 200);
    EXPECT_FALSE(dragState.pendingWidthPixels());
    EXPECT_EQ(session->panels().size(), 2u);
}

TEST_F(SessionTest, TheConfirmButtonAndReturnInOneTurnStartOneDelayedScreenshotWaitingForThePanels)
{
    startScreenshot();
    std::set<std::uint64_t> panelWindows;
    for (const auto& panel : session->panels())
        panelWindows.insert(std::uint64_t(panel->winId()));
    auto* confirm = view(1)->findChild<QAbstractButton*>("areaSelection_confirm");
    ASSERT_NE(confirm, nullptr);
    flowSteps.take();
    confirm->click();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(session->panels().empty() ? static_cast<QObject*>(qApp) : session->panels()[1].get(), &enter);
    settle();
    executor.runUntilIdle();
    EXPECT_TRUE(session->panels().empty());
    EXPECT_FALSE(AreaSelectionPresentationBridge::activeAreaSelectionID);
    EXPECT_TRUE(AreaSelectionPresentationBridge::isCaptureFiring);
    EXPECT_EQ(screenRecorder->areaSelectionCancels, 1);
    ASSERT_EQ(countdown->runs.size(), 1u);
    EXPECT_EQ(countdown->runs[0].displayID, screens[1].displayID);
    EXPECT_FALSE(session->ownsPreview());
    countdown->finish(true);
    executor.runUntilIdle();
    // The panels' windows, taken before they closed, are what the capture waits to see gone.
    EXPECT_EQ(waitedFor, panelWindows);
}

TEST_F(SessionTest, EveryEndClosesThePanelsAndPutsTheSurfacesBack)
{
    enum class End { screenshotCancel, recordingCancel, recordingHandOff, settleRestore, settleDiscard, released };
    struct Row {
        const char* name;
        End end;
        bool recording;
        bool toolbarVisible;
        std::vector<std::string> steps;
    };
    const Row rows[] = {
        { "screenshot cancel, toolbar shown before", End::screenshotCancel, false, true, { "restore preview", "finish selection" } },
        { "screenshot cancel, toolbar hidden before", End::screenshotCancel, false, false, { "restore preview", "finish selection, toolbar hidden" } },
        { "recording cancel", End::recordingCancel, true, false, { "restore preview", "finish selection, toolbar hidden" } },
        { "recording hand-off", End::recordingHandOff, true, true, {} },
        { "settle restore", End::settleRestore, false, false, { "restore preview", "finish selection" } },
        { "settle discard", End::settleDiscard, false, false, { "dismiss preview", "finish selection" } },
        { "released", End::released, false, false, {} },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        AreaSelectionPresentationBridge::toolbarBootstrapVisibility
            = row.toolbarVisible ? ToolbarBootstrapVisibility::visible : ToolbarBootstrapVisibility::hidden;
        state->screenshotSelectionTrigger = AppState::ScreenshotTrigger::menu;
        screenRecorder->areaSelectionNeeded = true;
        arrowCursors = 0;
        recordings.clear();
        row.recording ? startRecording() : startScreenshot();
        ASSERT_EQ(session->panels().size(), 2u);
        EXPECT_EQ(session->restoreMainWindowAfterDismiss(), row.toolbarVisible);
        EXPECT_EQ(AreaSelectionPresentationBridge::toolbarBootstrapVisibility, ToolbarBootstrapVisibility::none);
        flowSteps.take();
        const auto& request = monitorRequests.back();
        switch (row.end) {
        case End::screenshotCancel:
        case End::recordingCancel:
            request.cancel();
            break;
        case End::recordingHandOff:
            request.confirm();
            break;
        case End::settleRestore:
            session->settleInterruptedSelection(*state, HomeAreaSelectionSession::Resolution::restore);
            break;
        case End::settleDiscard:
            session->settleInterruptedSelection(*state, HomeAreaSelectionSession::Resolution::discard);
            break;
        case End::released:
            session.reset();
            break;
        }
        settle();
        EXPECT_FALSE(AreaSelectionPresentationBridge::activeAreaSelectionID);
        auto steps = flowSteps.take();
        std::erase_if(steps, [](const std::string& step) { return step.starts_with("present toolbar") || step.starts_with("show "); });
        EXPECT_EQ(steps, row.steps);
        if (!session) {
            session = makeSession();
            continue;
        }
        EXPECT_TRUE(session->panels().empty());
        EXPECT_FALSE(session->selectionID());
        EXPECT_FALSE(session->ownsPreview());
        EXPECT_FALSE(session->restoreMainWindowAfterDismiss());
        EXPECT_EQ(arrowCursors, row.end == End::settleRestore || row.end == End::settleDiscard ? 2 : 1);
        if (row.end == End::screenshotCancel)
            EXPECT_EQ(state->screenshotSelectionTrigger, AppState::ScreenshotTrigger::toolbar);
        if (row.end == End::recordingHandOff) {
            ASSERT_EQ(recordings.size(), 1u);
            // The recorder shows the area to be recorded before the recording starts.
            EXPECT_EQ(screenRecorder->activeAreaRect, recordings[0].rect);
            EXPECT_TRUE(recordings[0].restoreMainWindow);
            EXPECT_EQ(recordings[0].displayID, screens[1].displayID);
            // The recording start owns the preview transition now, and resolves it.
            state->screenshotCaptureSession().resolveScreenshotPreviewTransition(recordings[0].previewTransitionID,
                HomeAreaSelectionSession::Resolution::discard);
            flowSteps.take();
        }
        // Settling again, with nothing held, changes nothing, not even the cursor.
        session->settleInterruptedSelection(*state, HomeAreaSelectionSession::Resolution::restore);
        EXPECT_TRUE(flowSteps.take().empty());
        EXPECT_EQ(arrowCursors, row.end == End::settleRestore || row.end == End::settleDiscard ? 2 : 1);
    }
}

TEST_F(SessionTest, ACallbackOfAnEarlierRunChangesNothing)
{
    startScreenshot();
    const auto earlier = monitorRequests.back();
    earlier.cancel();
    settle();
    screenRecorder->areaSelectionNeeded = true;
    startScreenshot();
    const auto current = session->selectionID();
    ASSERT_TRUE(current);
    flowSteps.take();
    earlier.cancel();
    earlier.confirm();
    settle();
    EXPECT_EQ(session->selectionID(), current);
    EXPECT_EQ(session->panels().size(), 2u);
    EXPECT_TRUE(countdown->runs.empty());
    EXPECT_TRUE(flowSteps.take().empty());
}

}
