#include "app/state/flows/screenshots/ScreenshotFlow.h"

#include "app/state/AppState.h"

#include "app/model/project/AppPreferences.h"
#include "app/state/errors/AppErrorQueue.h"
#include "app/state/recorders/CaptureFlowCoordinating.h"
#include "app/state/screenshots/ScreenshotHistory.h"
#include "app/state/windows/AppWindow.h"
#include "app/state/windows/EditorWindowStoring.h"
#include "app/state/windows/WindowSystem.h"
#include "app/storage/durable/SharedRecoveryProcessLease.h"

#include <exception>
#include <stdexcept>

namespace kestrovane {

namespace {

constexpr double delayedAreaCornerRadius = 10;

}

bool ScreenshotFlow::ownsDelayedScreenshotCapture(const Uuid& sessionID) const
{
    return m_state.screenshotCaptureSession().ownsDelayedScreenshot(sessionID);
}

void ScreenshotFlow::cancelDelayedScreenshotCaptureIfOwned(const Uuid& sessionID)
{
    if (ownsDelayedScreenshotCapture(sessionID))
        m_state.screenshotCaptureSession().cancelDelayedScreenshot(DelayedScreenshotCancellationContext::ownershipTransition);
}

void ScreenshotFlow::registerDelayedScreenshotWindowSnapshot(StaticScreenshotWindowSnapshot snapshot, const Uuid& sessionID,
    bool restoreToolbarWhenSuperseded)
{
    auto handler = [weakState = m_state.weak_from_this(), snapshot = std::move(snapshot), restoreToolbarWhenSuperseded](
                       DelayedScreenshotCancellationContext context) {
        auto state = weakState.lock();
        if (!state)
            return;
        auto& hooks = state->hooks();
        auto& flow = state->screenshotFlow();
        const auto restorePreview = [&] {
            if (snapshot.shouldRestoreScreenshotPreview && hooks.restoreSuspendedScreenshotPreview)
                hooks.restoreSuspendedScreenshotPreview();
        };
        const bool superseded = context == DelayedScreenshotCancellationContext::supersededByCapture;
        const bool editorShows = state->environment().editorWindows.hasVisibleEditorWindow();
        if (superseded && state->currentScreen() == AppScreen::home && !state->recordingGates().isRecordingLifecycleOccupied() && !editorShows) {
            // The newer capture takes over from home: the user's windows come back as they were and the
            // preview stays.
            if (restoreToolbarWhenSuperseded)
                flow.restoreToolbarWindow(snapshot.toolbarWindow);
            flow.endStaticScreenshotCapture(snapshot, !restoreToolbarWhenSuperseded);
            if (!restoreToolbarWhenSuperseded)
                return;
            const auto main = state->mainWindowForHotkey();
            if (!main || !main->isVisible() || main->isMiniaturized())
                state->presentHomeToolbar(false, HomeToolbarDisplayIntent::current());
            return;
        }
        restorePreview();
        if (snapshot.captureSuppression)
            snapshot.captureSuppression->end();
        if (hooks.finishScreenshotSelection)
            hooks.finishScreenshotSelection(true);
        if (hooks.dismissScreenshotPreview)
            hooks.dismissScreenshotPreview();
    };
    m_state.screenshotCaptureSession().registerDelayedScreenshotCancellationHandler(std::move(handler), sessionID);
}

void ScreenshotFlow::startDelayedAreaScreenshotCapture(Rect rect, std::optional<std::uint32_t> targetDisplayID,
    std::set<std::uint64_t> additionalHiddenWindowNumbers, bool restoreToolbarOnFailure, ScreenshotLatencyTrace trace,
    std::function<void(std::exception_ptr)> presentsCaptureError)
{
    auto& state = m_state;
    auto& hooks = state.hooks();
    // No capture starts: the preview stack and the selection's surfaces come back as the selection found them.
    const auto refuse = [&state, &hooks, restoreToolbarOnFailure] {
        if (hooks.restoreSuspendedScreenshotPreview)
            hooks.restoreSuspendedScreenshotPreview();
        if (hooks.finishScreenshotSelection)
            hooks.finishScreenshotSelection(!restoreToolbarOnFailure || state.recordingGates().isRecordingLifecycleOccupied());
    };
    try {
        state.environment().lease.requireReadyForNewOperation();
    } catch (const std::exception& error) {
        state.errors().showError(error.what());
        // The selection's panels are gone by now; the toolbar it hid comes back too.
        refuse();
        state.screenshotSelectionTrigger = AppState::ScreenshotTrigger::toolbar;
        if (restoreToolbarOnFailure)
            state.presentHomeToolbar(false, HomeToolbarDisplayIntent::current());
        return;
    }
    if (!state.canBeginHomeCaptureInteraction())
        return refuse();
    auto& session = state.screenshotCaptureSession();
    session.cancelDelayedScreenshot(DelayedScreenshotCancellationContext::supersededByCapture);
    const Uuid sessionID = session.beginDelayedScreenshot();
    const auto snapshot = prepareForStaticScreenshotCapture({});
    registerDelayedScreenshotWindowSnapshot(snapshot, sessionID, restoreToolbarOnFailure);
    const int seconds = AppPreferences::screenshotStartDelaySeconds(*state.environment().preferences);

    std::stop_source task;
    session.retainDelayedScreenshotTask(task, sessionID);
    const std::stop_token stopped = task.get_token();

    // The task's steps: the countdown, the readiness wait and the capture, each a continuation that asks
    // again whether this screenshot still owns the capture.
    auto owns = [sessionID, stopped](ScreenshotFlow& flow) { return !stopped.stop_requested() && flow.ownsDelayedScreenshotCapture(sessionID); };
    auto mayShow = [owns](ScreenshotFlow& flow) {
        return owns(flow) && flow.m_state.currentScreen() == AppScreen::home && !flow.m_state.recordingGates().isRecordingLifecycleOccupied();
    };
    auto capture = [owns, sessionID, snapshot, restoreToolbarOnFailure, rect, targetDisplayID, trace, presentsCaptureError](ScreenshotFlow& flow) {
        if (!owns(flow)) {
            flow.cancelDelayedScreenshotCaptureIfOwned(sessionID);
            flow.m_state.screenshotCaptureSession().finishDelayedScreenshot(sessionID);
            return;
        }
        auto answer = [weakState = flow.m_state.weak_from_this(), sessionID, snapshot, restoreToolbarOnFailure, targetDisplayID, trace,
                          presentsCaptureError](std::optional<ScreenshotCaptureResult> result, std::exception_ptr error) {
            if (auto state = weakState.lock())
                state->screenshotFlow().finishDelayedAreaCapture(sessionID, snapshot, restoreToolbarOnFailure, std::move(result), error,
                    targetDisplayID, trace, presentsCaptureError);
        };
        const auto& screenshots = flow.m_state.environment().screenshots;
        if (!screenshots)
            return answer(std::nullopt, std::make_exception_ptr(std::runtime_error("Screenshots are unavailable.")));
        screenshots->captureAreaPreview(rect, targetDisplayID, std::move(answer));
    };
    auto countedDown = [weakState = state.weak_from_this(), owns, mayShow, capture, sessionID, snapshot, restoreToolbarOnFailure,
                           additional = std::move(additionalHiddenWindowNumbers)](bool ranOut) {
        auto state = weakState.lock();
        if (!state)
            return;
        auto& flow = state->screenshotFlow();
        if (!ranOut) {
            if (mayShow(flow)) {
                if (restoreToolbarOnFailure)
                    flow.restoreToolbarWindow(snapshot.toolbarWindow);
                flow.endStaticScreenshotCapture(snapshot, !restoreToolbarOnFailure);
            } else {
                flow.cancelDelayedScreenshotCaptureIfOwned(sessionID);
            }
            if (owns(flow))
                state->screenshotSelectionTrigger = AppState::ScreenshotTrigger::toolbar;
            state->screenshotCaptureSession().finishDelayedScreenshot(sessionID);
            return;
        }
        if (!owns(flow) || state->currentScreen() == AppScreen::recording || state->recordingGates().isRecordingLifecycleOccupied()) {
            flow.cancelDelayedScreenshotCaptureIfOwned(sessionID);
            state->screenshotCaptureSession().finishDelayedScreenshot(sessionID);
            return;
        }
        flow.waitForStaticScreenshotReadiness(snapshot, additional, staticScreenshotReadinessMaxWait, staticScreenshotReadinessPollInterval,
            [weakState, capture](double) {
                if (auto state = weakState.lock())
                    capture(state->screenshotFlow());
            });
    };
    onMain([seconds, targetDisplayID, countedDown = std::move(countedDown)](ScreenshotFlow& flow) {
        flow.m_state.services().runScreenshotStartCountdown(seconds, targetDisplayID, countedDown);
    });
}

void ScreenshotFlow::finishDelayedAreaCapture(const Uuid& sessionID, const StaticScreenshotWindowSnapshot& snapshot, bool restoreToolbarOnFailure,
    std::optional<ScreenshotCaptureResult> result, std::exception_ptr error, std::optional<std::uint32_t> targetDisplayID,
    const ScreenshotLatencyTrace& trace, const std::function<void(std::exception_ptr)>& presentsCaptureError)
{
    const auto& environment = m_state.environment();
    const bool owns = ownsDelayedScreenshotCapture(sessionID);
    const bool mayShow = owns && m_state.currentScreen() == AppScreen::home && !m_state.recordingGates().isRecordingLifecycleOccupied();
    if (!result) {
        if (mayShow) {
            if (restoreToolbarOnFailure)
                restoreToolbarWindow(snapshot.toolbarWindow);
            endStaticScreenshotCapture(snapshot, !restoreToolbarOnFailure);
            m_state.screenshotSelectionTrigger = AppState::ScreenshotTrigger::toolbar;
            if (presentsCaptureError)
                presentsCaptureError(error ? error : std::make_exception_ptr(std::runtime_error("The screenshot could not be taken.")));
        } else {
            cancelDelayedScreenshotCaptureIfOwned(sessionID);
        }
    } else if (!mayShow) {
        // Nobody will see it: no orphan stays in the history.
        if (environment.screenshotHistory) {
            try {
                environment.screenshotHistory->removeOwnedHistoryItem(result->url, environment.lease);
            } catch (...) {
            }
        }
        cancelDelayedScreenshotCaptureIfOwned(sessionID);
    } else {
        const auto& windows = environment.windowSystem;
        const auto screen = windows && targetDisplayID ? windows->screen(*targetDisplayID) : std::nullopt;
        showCapturedImage(*result, screen, trace, false, delayedAreaCornerRadius, false);
        endStaticScreenshotCapture(snapshot, true);
        m_state.screenshotSelectionTrigger = AppState::ScreenshotTrigger::toolbar;
    }
    m_state.screenshotCaptureSession().finishDelayedScreenshot(sessionID);
}

Uuid ScreenshotFlow::beginScreenshotPreviewTransition(bool settlesPendingAreaSelection)
{
    using Resolution = ScreenshotCaptureSession::ScreenshotPreviewTransitionResolution;
    auto& hooks = m_state.hooks();
    auto* flow = m_state.captureFlowCoordinator();
    if (flow)
        flow->cancelHotkeyAreaScreenshot(false);
    if (settlesPendingAreaSelection && flow)
        flow->settlePendingAreaSelectionForOwnershipTransition();
    if (hooks.transferSelectionToPreviewTransition)
        hooks.transferSelectionToPreviewTransition();
    auto& session = m_state.screenshotCaptureSession();
    session.cancelDelayedScreenshot(DelayedScreenshotCancellationContext::supersededByCapture);
    // The transition it replaces gives the preview back first; the new one then suspends it.
    const Uuid transitionID = session.beginScreenshotPreviewTransition([weakState = m_state.weak_from_this()](Resolution resolution) {
        auto state = weakState.lock();
        if (!state)
            return;
        const auto& hook = resolution == Resolution::discard ? state->hooks().dismissScreenshotPreview
                                                             : state->hooks().restoreSuspendedScreenshotPreview;
        if (hook)
            hook();
    });
    if (hooks.suspendScreenshotPreviewForCapture)
        hooks.suspendScreenshotPreviewForCapture();
    return transitionID;
}

}
