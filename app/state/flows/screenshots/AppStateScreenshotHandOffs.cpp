#include "app/state/AppState.h"

#include "app/model/project/AppPreferences.h"
#include "app/state/errors/AppErrorQueue.h"
#include "app/state/recorders/CaptureFlowCoordinating.h"
#include "app/state/screenshots/ScreenshotHistory.h"
#include "app/state/windows/AppWindow.h"
#include "app/state/windows/EditorWindowStoring.h"
#include "app/state/windows/KestrovaneWindowID.h"
#include "app/state/windows/WindowLocator.h"
#include "app/state/windows/WindowSystem.h"
#include "app/storage/durable/SharedRecoveryProcessLease.h"

#include <exception>
#include <stdexcept>

namespace kestrovane {

namespace {

constexpr double delayedAreaCornerRadius = 10;

}

std::shared_ptr<AppWindow> AppState::registeredWindow(const std::shared_ptr<AppWindow>& window, std::string_view identifier) const
{
    if (m_environment.windowSystem)
        return WindowLocator(*m_environment.windowSystem).registeredWindow(window, identifier);
    return window && window->identifier() == identifier ? window : nullptr;
}

bool AppState::ownsDelayedScreenshotCapture(const Uuid& sessionID) const
{
    return m_screenshotCaptureSession.ownsDelayedScreenshot(sessionID);
}

void AppState::cancelDelayedScreenshotCaptureIfOwned(const Uuid& sessionID)
{
    if (ownsDelayedScreenshotCapture(sessionID))
        m_screenshotCaptureSession.cancelDelayedScreenshot(DelayedScreenshotCancellationContext::ownershipTransition);
}

void AppState::restoreToolbarWindow(const std::shared_ptr<AppWindow>& window)
{
    if (!window || window->isMiniaturized())
        return;
    auto& toolbar = toolbarPresentationState;
    const auto main = registeredWindow(toolbar.homeToolbarWindow.lock(), KestrovaneWindowID::main);
    const auto& controller = toolbar.homeWindowController;
    if (main == window && controller && registeredWindow(controller->window(), KestrovaneWindowID::main) == window) {
        // The toolbar comes back on the screen it was on before the capture.
        controller->show(false, HomeToolbarDisplayIntent::current());
        return;
    }
    bringContentWindowToForeground(window);
}

void AppState::endStaticScreenshotCapture(const StaticScreenshotWindowSnapshot& snapshot, bool keepToolbarHidden)
{
    if (snapshot.shouldRestoreScreenshotPreview && hooks().restoreSuspendedScreenshotPreview)
        hooks().restoreSuspendedScreenshotPreview();
    if (snapshot.captureSuppression)
        snapshot.captureSuppression->end();
    if (hooks().finishScreenshotSelection)
        hooks().finishScreenshotSelection(keepToolbarHidden);
}

void AppState::registerDelayedScreenshotWindowSnapshot(StaticScreenshotWindowSnapshot snapshot, const Uuid& sessionID,
    bool restoreToolbarWhenSuperseded)
{
    auto handler = [weakState = weak_from_this(), snapshot = std::move(snapshot), restoreToolbarWhenSuperseded](
                       DelayedScreenshotCancellationContext context) {
        auto state = weakState.lock();
        if (!state)
            return;
        auto& hooks = state->hooks();
        const auto restorePreview = [&] {
            if (snapshot.shouldRestoreScreenshotPreview && hooks.restoreSuspendedScreenshotPreview)
                hooks.restoreSuspendedScreenshotPreview();
        };
        const bool superseded = context == DelayedScreenshotCancellationContext::supersededByCapture;
        const bool editorShows = state->m_environment.editorWindows.hasVisibleEditorWindow();
        if (superseded && state->currentScreen() == Screen::home && !state->recordingGates().isRecordingLifecycleOccupied() && !editorShows) {
            // The newer capture takes over from home: the user's windows come back as they were and the
            // preview stays.
            if (restoreToolbarWhenSuperseded)
                state->restoreToolbarWindow(snapshot.toolbarWindow);
            state->endStaticScreenshotCapture(snapshot, !restoreToolbarWhenSuperseded);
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
    m_screenshotCaptureSession.registerDelayedScreenshotCancellationHandler(std::move(handler), sessionID);
}

void AppState::startDelayedAreaScreenshotCapture(Rect rect, std::optional<std::uint32_t> targetDisplayID,
    std::set<std::uint64_t> additionalHiddenWindowNumbers, bool restoreToolbarOnFailure, ScreenshotLatencyTrace trace,
    std::function<void(std::exception_ptr)> presentsCaptureError)
{
    // No capture starts: the preview stack and the selection's surfaces come back as the selection found them.
    const auto refuse = [this, restoreToolbarOnFailure] {
        if (hooks().restoreSuspendedScreenshotPreview)
            hooks().restoreSuspendedScreenshotPreview();
        if (hooks().finishScreenshotSelection)
            hooks().finishScreenshotSelection(!restoreToolbarOnFailure || recordingGates().isRecordingLifecycleOccupied());
    };
    try {
        m_environment.lease.requireReadyForNewOperation();
    } catch (const std::exception& error) {
        errors().showError(error.what());
        // The selection's panels are gone by now; the toolbar it hid comes back too.
        refuse();
        screenshotSelectionTrigger = ScreenshotTrigger::toolbar;
        if (restoreToolbarOnFailure)
            presentHomeToolbar(false, HomeToolbarDisplayIntent::current());
        return;
    }
    if (!canBeginHomeCaptureInteraction())
        return refuse();
    m_screenshotCaptureSession.cancelDelayedScreenshot(DelayedScreenshotCancellationContext::supersededByCapture);
    const Uuid sessionID = m_screenshotCaptureSession.beginDelayedScreenshot();
    const auto snapshot = prepareForStaticScreenshotCapture({});
    registerDelayedScreenshotWindowSnapshot(snapshot, sessionID, restoreToolbarOnFailure);
    const int seconds = AppPreferences::screenshotStartDelaySeconds(*m_environment.preferences);

    std::stop_source task;
    m_screenshotCaptureSession.retainDelayedScreenshotTask(task, sessionID);
    const std::stop_token stopped = task.get_token();

    // The task's steps: the countdown, the readiness wait and the capture, each a continuation that asks
    // again whether this screenshot still owns the capture.
    auto owns = [sessionID, stopped](AppState& state) { return !stopped.stop_requested() && state.ownsDelayedScreenshotCapture(sessionID); };
    auto mayShow = [owns](AppState& state) {
        return owns(state) && state.currentScreen() == Screen::home && !state.recordingGates().isRecordingLifecycleOccupied();
    };
    auto capture = [owns, sessionID, snapshot, restoreToolbarOnFailure, rect, targetDisplayID, trace, presentsCaptureError](AppState& state) {
        if (!owns(state)) {
            state.cancelDelayedScreenshotCaptureIfOwned(sessionID);
            state.m_screenshotCaptureSession.finishDelayedScreenshot(sessionID);
            return;
        }
        auto answer = [weakState = state.weak_from_this(), sessionID, snapshot, restoreToolbarOnFailure, targetDisplayID, trace,
                          presentsCaptureError](std::optional<ScreenshotCaptureResult> result, std::exception_ptr error) {
            if (auto state = weakState.lock())
                state->finishDelayedAreaCapture(sessionID, snapshot, restoreToolbarOnFailure, std::move(result), error, targetDisplayID,
                    trace, presentsCaptureError);
        };
        if (!state.m_environment.screenshots)
            return answer(std::nullopt, std::make_exception_ptr(std::runtime_error("Screenshots are unavailable.")));
        state.m_environment.screenshots->captureAreaPreview(rect, targetDisplayID, std::move(answer));
    };
    auto countedDown = [weakState = weak_from_this(), owns, mayShow, capture, sessionID, snapshot, restoreToolbarOnFailure,
                           additional = std::move(additionalHiddenWindowNumbers)](bool ranOut) {
        auto state = weakState.lock();
        if (!state)
            return;
        if (!ranOut) {
            if (mayShow(*state)) {
                if (restoreToolbarOnFailure)
                    state->restoreToolbarWindow(snapshot.toolbarWindow);
                state->endStaticScreenshotCapture(snapshot, !restoreToolbarOnFailure);
            } else {
                state->cancelDelayedScreenshotCaptureIfOwned(sessionID);
            }
            if (owns(*state))
                state->screenshotSelectionTrigger = ScreenshotTrigger::toolbar;
            state->m_screenshotCaptureSession.finishDelayedScreenshot(sessionID);
            return;
        }
        if (!owns(*state) || state->currentScreen() == Screen::recording || state->recordingGates().isRecordingLifecycleOccupied()) {
            state->cancelDelayedScreenshotCaptureIfOwned(sessionID);
            state->m_screenshotCaptureSession.finishDelayedScreenshot(sessionID);
            return;
        }
        state->waitForStaticScreenshotReadiness(snapshot, additional, staticScreenshotReadinessMaxWait,
            staticScreenshotReadinessPollInterval, [weakState, capture](double) {
                if (auto state = weakState.lock())
                    capture(*state);
            });
    };
    onMain([seconds, targetDisplayID, countedDown = std::move(countedDown)](AppState& state) {
        state.services().runScreenshotStartCountdown(seconds, targetDisplayID, countedDown);
    });
}

void AppState::finishDelayedAreaCapture(const Uuid& sessionID, const StaticScreenshotWindowSnapshot& snapshot, bool restoreToolbarOnFailure,
    std::optional<ScreenshotCaptureResult> result, std::exception_ptr error, std::optional<std::uint32_t> targetDisplayID,
    const ScreenshotLatencyTrace& trace, const std::function<void(std::exception_ptr)>& presentsCaptureError)
{
    const bool owns = ownsDelayedScreenshotCapture(sessionID);
    const bool mayShow = owns && currentScreen() == Screen::home && !recordingGates().isRecordingLifecycleOccupied();
    if (!result) {
        if (mayShow) {
            if (restoreToolbarOnFailure)
                restoreToolbarWindow(snapshot.toolbarWindow);
            endStaticScreenshotCapture(snapshot, !restoreToolbarOnFailure);
            screenshotSelectionTrigger = ScreenshotTrigger::toolbar;
            if (presentsCaptureError)
                presentsCaptureError(error ? error : std::make_exception_ptr(std::runtime_error("The screenshot could not be taken.")));
        } else {
            cancelDelayedScreenshotCaptureIfOwned(sessionID);
        }
    } else if (!mayShow) {
        // Nobody will see it: no orphan stays in the history.
        if (m_environment.screenshotHistory) {
            try {
                m_environment.screenshotHistory->removeOwnedHistoryItem(result->url, m_environment.lease);
            } catch (...) {
            }
        }
        cancelDelayedScreenshotCaptureIfOwned(sessionID);
    } else {
        const auto& windows = m_environment.windowSystem;
        const auto screen = windows && targetDisplayID ? windows->screen(*targetDisplayID) : std::nullopt;
        showCapturedImage(*result, screen, trace, false, delayedAreaCornerRadius, false);
        endStaticScreenshotCapture(snapshot, true);
        screenshotSelectionTrigger = ScreenshotTrigger::toolbar;
    }
    m_screenshotCaptureSession.finishDelayedScreenshot(sessionID);
}

Uuid AppState::beginScreenshotPreviewTransition(bool settlesPendingAreaSelection)
{
    using Resolution = ScreenshotCaptureSession::ScreenshotPreviewTransitionResolution;
    auto* flow = captureFlowCoordinator();
    if (flow)
        flow->cancelHotkeyAreaScreenshot(false);
    if (settlesPendingAreaSelection && flow)
        flow->settlePendingAreaSelectionForOwnershipTransition();
    if (hooks().transferSelectionToPreviewTransition)
        hooks().transferSelectionToPreviewTransition();
    m_screenshotCaptureSession.cancelDelayedScreenshot(DelayedScreenshotCancellationContext::supersededByCapture);
    // The transition it replaces gives the preview back first; the new one then suspends it.
    const Uuid transitionID = m_screenshotCaptureSession.beginScreenshotPreviewTransition([weakState = weak_from_this()](Resolution resolution) {
        auto state = weakState.lock();
        if (!state)
            return;
        const auto& hook = resolution == Resolution::discard ? state->hooks().dismissScreenshotPreview
                                                             : state->hooks().restoreSuspendedScreenshotPreview;
        if (hook)
            hook();
    });
    if (hooks().suspendScreenshotPreviewForCapture)
        hooks().suspendScreenshotPreviewForCapture();
    return transitionID;
}

void AppState::restoreAfterHotkeyAreaScreenshot(bool keepToolbarHidden)
{
    auto snapshot = std::exchange(m_screenshotCaptureSession.hotkeyAreaScreenshotWindowSnapshot, std::nullopt);
    if (!snapshot) {
        if (hooks().restoreSuspendedScreenshotPreview)
            hooks().restoreSuspendedScreenshotPreview();
        if (hooks().finishScreenshotSelection)
            hooks().finishScreenshotSelection(keepToolbarHidden);
        return;
    }
    if (!keepToolbarHidden)
        restoreToolbarWindow(snapshot->toolbarWindow);
    endStaticScreenshotCapture(*snapshot, keepToolbarHidden);
}

}
