#include "app/capture/selection/AreaSelectionMemory.h"
#include "app/state/errors/AppErrorQueue.h"
#include "app/ui/home/selection/tests/HomeAreaSelectionSessionTestSupport.h"

#include <QAbstractButton>

namespace kestrovane::homeAreaSelectionSessionTests {

using namespace kestrovane::test;
using SessionTest = AreaSessionTest;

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
    EXPECT_FALSE(state->errors().showsError().get());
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
    EXPECT_TRUE(state->errors().showsError().get());
    EXPECT_FALSE(state->errors().errorMessage().get().value_or("").empty());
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
        // A cancel puts back the toolbar it hid, whatever the capture.
        bool toolbarBack = false;
    };
    const Row rows[] = {
        { "screenshot cancel, toolbar shown before", End::screenshotCancel, false, true, { "restore preview", "finish selection" }, true },
        { "screenshot cancel, toolbar hidden before", End::screenshotCancel, false, false, { "restore preview", "finish selection, toolbar hidden" } },
        { "recording cancel", End::recordingCancel, true, false, { "restore preview", "finish selection, toolbar hidden" } },
        { "recording cancel, toolbar shown before", End::recordingCancel, true, true, { "restore preview", "finish selection" }, true },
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
        recordings.clear();
        row.recording ? startRecording() : startScreenshot();
        ASSERT_EQ(session->panels().size(), 2u);
        EXPECT_EQ(session->restoreMainWindowAfterDismiss(), row.toolbarVisible);
        EXPECT_EQ(AreaSelectionPresentationBridge::toolbarBootstrapVisibility, ToolbarBootstrapVisibility::none);
        flowSteps.take();
        arrowCursors = 0;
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
        if (row.end == End::screenshotCancel || row.end == End::recordingCancel) {
            EXPECT_EQ(std::ranges::count_if(steps, [](const std::string& step) { return step.starts_with("present toolbar"); }), row.toolbarBack ? 1 : 0);
        }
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
        if (row.end == End::screenshotCancel) {
            EXPECT_EQ(state->screenshotSelectionTrigger, AppState::ScreenshotTrigger::toolbar);
        }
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
