#include "app/state/CaptureFlowCoordinator.h"

#include "app/state/AppState.h"
#include "app/state/errors/AppErrorQueue.h"
#include "app/state/flows/screenshots/ScreenshotFlow.h"
#include "app/state/recorders/ScreenRecorderControl.h"
#include "app/state/selection/AreaSelectionPresentationBridge.h"
#include "app/state/windows/AppWindow.h"
#include "platform/exec/Clock.h"
#include "platform/log/Log.h"

namespace kestrovane {

std::shared_ptr<CaptureFlowCoordinating> CaptureFlowCoordinator::make(std::weak_ptr<AppState> state)
{
    return std::make_shared<CaptureFlowCoordinator>(std::move(state));
}

CaptureFlowCoordinator::CaptureFlowCoordinator(std::weak_ptr<AppState> state)
    : m_appState(std::move(state))
{
}

const Log& CaptureFlowCoordinator::logger()
{
    static const Log log("CaptureFlowCoordinator");
    return log;
}

bool CaptureFlowCoordinator::passesOnboardingGate(AppState& state)
{
    if (state.hasCompletedOnboarding())
        return true;
    state.showOnboardingWelcomeIfPermitted();
    return false;
}

bool CaptureFlowCoordinator::passesLeaseGate(AppState& state)
{
    return state.isSharedRecoveryReady(true);
}

bool CaptureFlowCoordinator::passesPermissionGate(AppState& state)
{
    const auto& recorder = state.screenRecorder();
    if (recorder && recorder->permissionStatus() == ScreenRecorderControl::PermissionStatus::granted)
        return true;
    const auto& check = state.services().canStartInteractiveScreenshotCaptureWithoutPrompt;
    if (check && check())
        return true;
    // The toolbar explains the missing permission itself; an older error would only cover it.
    state.errors().withdrawPendingError();
    state.presentHomeToolbar(false, HomeToolbarDisplayIntent::activeApplication());
    return false;
}

void CaptureFlowCoordinator::triggerAreaScreenshot(AreaSelectionObservability::EntrySource source)
{
    auto state = m_appState.lock();
    if (!state || !passesOnboardingGate(*state) || !passesLeaseGate(*state))
        return;
    const double now = state->environment().clock.continuousNow();
    if (now - m_lastAreaScreenshotRequestUptime < areaScreenshotDebounceInterval)
        return;
    if (!state->canBeginHomeCaptureInteraction() || !passesPermissionGate(*state))
        return;
    // Only an accepted request moves the debounce window.
    m_lastAreaScreenshotRequestUptime = now;
    state->screenshotSelectionTrigger = source == AreaSelectionObservability::EntrySource::menu ? AppState::ScreenshotTrigger::menu
                                                                                               : AppState::ScreenshotTrigger::toolbar;
    cancelHotkeyAreaScreenshot(false);
    if (const auto& suspend = state->hooks().suspendScreenshotPreviewForCapture)
        suspend();
    state->captureMode.set(AppState::CaptureMode::screenshot);
    if (AreaSelectionPresentationBridge::presentAreaSelection)
        return beginAreaSelectionFromHome();
    bringUpToolbarWindowForAreaScreenshot(*state);
}

void CaptureFlowCoordinator::bringUpToolbarWindowForAreaScreenshot(AppState& state)
{
    const auto window = state.mainWindowForHotkey();
    if (!window)
        return beginAreaSelectionFromHome();
    const bool visible = AppWindow::isShown(state.mainWindowForHotkey());
    if (window->isMiniaturized())
        window->deminiaturize();
    state.reapplyHomeToolbarWindowLayout(false);
    AreaSelectionPresentationBridge::toolbarBootstrapVisibility = visible ? ToolbarBootstrapVisibility::visible : ToolbarBootstrapVisibility::hidden;
    // The home view that presents the selection lives in the toolbar window: it must exist, but a
    // toolbar the user had hidden stays out of the way.
    if (!visible)
        window->orderBack();
    beginAreaSelectionFromHome();
}

void CaptureFlowCoordinator::cancelHotkeyAreaScreenshot(bool keepToolbarHidden)
{
    auto state = m_appState.lock();
    if (!state)
        return;
    // A fresh run identifier and the task stopped; the countdown is cancelled when a run was in flight.
    if (!state->screenshotCaptureSession().cancelHotkeyAreaScreenshot())
        return;
    m_areaSelectionPresentationRetryID = Uuid::random();
    state->screenshotFlow().restoreAfterHotkeyAreaScreenshot(keepToolbarHidden);
}

}
