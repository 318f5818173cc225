#include "app/state/CaptureFlowCoordinator.h"

#include "app/model/project/AppPreferences.h"
#include "app/state/AppState.h"
#include "app/state/errors/AppErrorQueue.h"
#include "app/state/flows/screenshots/ScreenshotFlow.h"
#include "app/state/screenshots/ScreenshotHistory.h"
#include "app/state/windows/AppWindow.h"
#include "app/state/windows/WindowSystem.h"
#include "app/storage/history/ScreenshotError.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/error/CancellationError.h"
#include "platform/exec/MainExecutor.h"
#include "platform/log/Log.h"

#include <algorithm>

namespace kestrovane {

namespace {

using Screen = AppState::Screen;

// The hot-key window is on screen for the user.
bool hotkeyWindowShows(const AppState& state)
{
    const auto window = state.mainWindowForHotkey();
    return window && window->isVisible() && !window->isMiniaturized();
}

std::optional<DisplayScreen> mouseScreen(const AppState& state)
{
    const auto& windows = state.environment().windowSystem;
    return windows ? windows->mouseScreen() : std::nullopt;
}

bool isUserCancellation(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ScreenshotError& screenshotError) {
        return screenshotError.kind() == ScreenshotError::Kind::cancelled;
    } catch (...) {
        return false;
    }
}

}

void CaptureFlowCoordinator::triggerHotkeyAreaScreenshot()
{
    auto state = m_appState.lock();
    if (!state || !passesOnboardingGate(*state) || !passesLeaseGate(*state) || !state->canBeginHomeCaptureInteraction())
        return;
    auto& session = state->screenshotCaptureSession();
    // A second press while one is in flight is ignored; the hot key has no time debounce.
    if (session.hotkeyAreaScreenshotTask || !passesPermissionGate(*state))
        return;

    session.cancelDelayedScreenshot(DelayedScreenshotCancellationContext::supersededByCapture);
    const Uuid id = session.beginHotkeyAreaScreenshot();
    if (const auto& suspend = state->hooks().suspendScreenshotPreviewForCapture)
        suspend();
    state->captureMode.set(AppState::CaptureMode::screenshot);
    if (const auto& begin = state->hooks().beginScreenshotSelection)
        begin(AppState::ScreenshotTrigger::hotkey, ScreenshotSurfaceCoordinator::ScreenshotSelectionKind::hotkeyArea, hotkeyWindowShows(*state));
    session.hotkeyAreaScreenshotWindowSnapshot.reset();
    if (hotkeyWindowShows(*state))
        session.hotkeyAreaScreenshotWindowSnapshot = state->screenshotFlow().prepareForStaticScreenshotCapture({});

    HotkeyRun run { id, AppPreferences::screenshotStartDelaySeconds(*state->environment().preferences), std::nullopt, {} };
    if (const auto screen = mouseScreen(*state))
        run.scale = std::max(screen->backingScaleFactor, 1.0);
    startHotkeyAreaScreenshotTask(*state, std::move(run));
}

void CaptureFlowCoordinator::startHotkeyAreaScreenshotTask(AppState& state, HotkeyRun run)
{
    std::stop_source task;
    run.stopped = task.get_token();
    state.screenshotCaptureSession().retainHotkeyAreaScreenshotTask(task, run.id);
    logger().info("Hot-key area screenshot started id=" + run.id.string());
    state.environment().mainExecutor.post(resumeWith([run](CaptureFlowCoordinator& self, AppState& state) {
        state.services().waitUntilHotkeyTriggerReleased(HotkeyManager::Action::areaScreenshot,
            self.resumeWith([run](CaptureFlowCoordinator& self, AppState& state, bool released) { self.hotkeyTriggerReleased(state, run, released); }));
    }));
}

void CaptureFlowCoordinator::finishHotkeyRun(AppState& state, const Uuid& id, bool keepToolbarHidden)
{
    // A run that is no longer current leaves the surfaces to whoever superseded it.
    if (state.screenshotCaptureSession().finishHotkeyAreaScreenshot(id))
        state.screenshotFlow().restoreAfterHotkeyAreaScreenshot(keepToolbarHidden);
}

void CaptureFlowCoordinator::hotkeyTriggerReleased(AppState& state, const HotkeyRun& run, bool released)
{
    if (run.stopped.stop_requested())
        return;
    const bool current = state.screenshotCaptureSession().isCurrentHotkeyAreaScreenshot(run.id);
    if (!released || !current || state.currentScreen() == Screen::recording)
        return finishHotkeyRun(state, run.id, false);
    std::optional<std::uint32_t> displayID;
    if (const auto screen = mouseScreen(state))
        displayID = screen->displayID;
    else if (const auto& windows = state.environment().windowSystem; windows && windows->mainScreen())
        displayID = windows->mainScreen()->displayID;
    state.services().runScreenshotStartCountdown(run.delaySeconds, displayID,
        resumeWith([run](CaptureFlowCoordinator& self, AppState& state, bool completed) { self.hotkeyCountdownEnded(state, run, completed); }));
}

void CaptureFlowCoordinator::hotkeyCountdownEnded(AppState& state, const HotkeyRun& run, bool completed)
{
    const bool recording = state.currentScreen() == Screen::recording;
    if (!completed)
        return finishHotkeyRun(state, run.id, recording);
    const bool current = state.screenshotCaptureSession().isCurrentHotkeyAreaScreenshot(run.id);
    if (run.stopped.stop_requested() || !current || recording)
        return finishHotkeyRun(state, run.id, true);
    const auto& snapshot = state.screenshotCaptureSession().hotkeyAreaScreenshotWindowSnapshot;
    if (!snapshot)
        return captureHotkeyArea(state, run);
    state.screenshotFlow().waitForStaticScreenshotReadiness(*snapshot, {}, ScreenshotFlow::staticScreenshotReadinessMaxWait,
        ScreenshotFlow::staticScreenshotReadinessPollInterval,
        resumeWith([run](CaptureFlowCoordinator& self, AppState& state, double) { self.captureHotkeyArea(state, run); }));
}

void CaptureFlowCoordinator::captureHotkeyArea(AppState& state, const HotkeyRun& run)
{
    // Nobody would see a capture taken now: the run was called off or superseded while the windows left.
    if (run.stopped.stop_requested() || !state.screenshotCaptureSession().isCurrentHotkeyAreaScreenshot(run.id))
        return finishHotkeyRun(state, run.id, true);
    const auto trace = AppState::ScreenshotLatencyTrace::begin(AppState::ScreenshotLatencyKind::interactiveArea, state.environment().clock);
    auto answer = [run, trace](CaptureFlowCoordinator& self, AppState& state, std::optional<ScreenshotCaptureResult> result, std::exception_ptr error) {
        if (!result)
            return self.hotkeyCaptureFailed(state, run, error ? error : std::make_exception_ptr(ScreenshotError::captureFailed()));
        if (state.screenshotCaptureSession().isCurrentHotkeyAreaScreenshot(run.id) && state.currentScreen() == Screen::home) {
            state.screenshotFlow().showCapturedImage(*result, mouseScreen(state), trace, false, 10, false);
            return finishHotkeyRun(state, run.id, true);
        }
        // No longer wanted: no orphan stays in the history.
        if (const auto& history = state.environment().screenshotHistory) {
            try {
                history->removeOwnedHistoryItem(result->url, state.environment().lease);
            } catch (const std::exception& removal) {
                logger().error("Superseded hot-key capture could not be removed: " + std::string(removal.what()));
            }
        }
        finishHotkeyRun(state, run.id, true);
    };
    state.services().interactiveAreaScreenshotCapture(run.scale, resumeWith(std::move(answer)));
}

void CaptureFlowCoordinator::hotkeyCaptureFailed(AppState& state, const HotkeyRun& run, std::exception_ptr error)
{
    if (isUserCancellation(error))
        return finishHotkeyRun(state, run.id, false);
    if (run.stopped.stop_requested() || CancellationError::isCancellation(error))
        return finishHotkeyRun(state, run.id, true);
    if (!state.screenshotCaptureSession().isCurrentHotkeyAreaScreenshot(run.id) || state.currentScreen() != Screen::home)
        return finishHotkeyRun(state, run.id, true);
    finishHotkeyRun(state, run.id, false);
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& failure) {
        state.errors().handleCaptureError(failure);
    } catch (...) {
        state.errors().handleCaptureError(ScreenshotError::captureFailed());
    }
}

}
