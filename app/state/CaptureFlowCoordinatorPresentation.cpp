#include "app/state/CaptureFlowCoordinator.h"

#include "app/state/AppState.h"
#include "app/state/recorders/ScreenRecorderControl.h"
#include "app/state/selection/AreaSelectionPresentationBridge.h"
#include "app/state/windows/EditorWindowStoring.h"
#include "platform/exec/MainExecutor.h"
#include "platform/log/Log.h"

namespace kestrovane {

void CaptureFlowCoordinator::beginAreaSelectionFromHome()
{
    auto state = m_appState.lock();
    if (!state || !state->canBeginHomeCaptureInteraction() || !passesLeaseGate(*state))
        return;
    const auto& recorder = state->screenRecorder();
    if (!recorder)
        return;
    const Uuid token = Uuid::random();
    m_areaSelectionPresentationRetryID = token;
    recorder->showAreaPicker();
    if (presentAreaSelectionIfInstalled(*state))
        return;
    retryAreaSelectionPresentationBridgeIfNeeded(token, 0, presentationRetryLimit, presentationRetryDelay);
}

bool CaptureFlowCoordinator::presentAreaSelectionIfInstalled(AppState& state)
{
    if (!AreaSelectionPresentationBridge::presentAreaSelection)
        return false;
    // A copy: the hook may install another one, or remove itself, while it runs.
    auto present = AreaSelectionPresentationBridge::presentAreaSelection;
    present();
    const auto& isActive = state.hooks().isAreaSelectionSessionActive;
    if (!isActive || !isActive())
        return false;
    m_areaSelectionPresentationRetryID = Uuid::random();
    return true;
}

void CaptureFlowCoordinator::retryAreaSelectionPresentationBridgeIfNeeded(const Uuid& retryID, int attempt, int maxAttempts, double retryDelay)
{
    if (retryID != m_areaSelectionPresentationRetryID)
        return;
    auto state = m_appState.lock();
    if (!state)
        return;
    if (state->currentScreen() == AppState::Screen::recording)
        return abandonPendingAreaSelection(*state);
    const auto& recorder = state->screenRecorder();
    if (!recorder || !recorder->needsAreaSelection()) {
        // Someone else settled or cancelled the selection.
        m_areaSelectionPresentationRetryID = Uuid::random();
        AreaSelectionPresentationBridge::toolbarBootstrapVisibility = ToolbarBootstrapVisibility::none;
        if (canRestoreAbandonedAreaSurface(*state) && state->hooks().restoreSuspendedScreenshotPreview)
            state->hooks().restoreSuspendedScreenshotPreview();
        return;
    }
    if (presentAreaSelectionIfInstalled(*state))
        return;
    if (attempt >= maxAttempts)
        return abandonPendingAreaSelection(*state);
    state->environment().mainExecutor.postAfter(retryDelay, [weakSelf = weak_from_this(), retryID, attempt, maxAttempts, retryDelay] {
        if (auto self = weakSelf.lock())
            self->retryAreaSelectionPresentationBridgeIfNeeded(retryID, attempt + 1, maxAttempts, retryDelay);
    });
}

bool CaptureFlowCoordinator::takeToolbarBootstrapVisibility()
{
    auto& visibility = AreaSelectionPresentationBridge::toolbarBootstrapVisibility;
    return std::exchange(visibility, ToolbarBootstrapVisibility::none) == ToolbarBootstrapVisibility::visible;
}

void CaptureFlowCoordinator::abandonPendingAreaSelection(AppState& state)
{
    m_areaSelectionPresentationRetryID = Uuid::random();
    const bool toolbarWasVisible = takeToolbarBootstrapVisibility();
    logger().notice("Area selection abandoned: no selection session was presented");
    if (const auto& recorder = state.screenRecorder()) {
        // A recording under way keeps its target; only the request goes.
        if (state.recordingGates().isRecordingLifecycleOccupied())
            recorder->withdrawAreaSelectionNeed();
        else
            recorder->cancelAreaSelection();
    }
    if (!canRestoreAbandonedAreaSurface(state))
        return;
    if (toolbarWasVisible)
        state.presentHomeToolbar(false, HomeToolbarDisplayIntent::current());
    else
        state.hideToolbar();
    if (const auto& restore = state.hooks().restoreSuspendedScreenshotPreview)
        restore();
}

bool CaptureFlowCoordinator::canRestoreAbandonedAreaSurface(AppState& state) const
{
    // Each of these owns the screen, and restores it itself.
    if (state.currentScreen() == AppState::Screen::recording || state.recordingGates().isRecordingLifecycleOccupied())
        return false;
    if (state.screenshotCaptureSession().screenshotPreviewTransitionID)
        return false;
    return !state.isWelcomePresentationVisible() && !state.environment().editorWindows.hasVisibleEditorWindow();
}

void CaptureFlowCoordinator::settlePendingAreaSelectionForOwnershipTransition()
{
    auto state = m_appState.lock();
    if (!state)
        return;
    const auto& recorder = state->screenRecorder();
    const auto& isActive = state->hooks().isAreaSelectionSessionActive;
    // Only a selection that was requested and never presented; a presented one settles itself.
    if (!recorder || !recorder->needsAreaSelection() || (isActive && isActive()))
        return;
    m_areaSelectionPresentationRetryID = Uuid::random();
    const bool toolbarWasVisible = takeToolbarBootstrapVisibility();
    recorder->cancelAreaSelection();
    if (const auto& restore = state->hooks().restoreSuspendedScreenshotPreview)
        restore();
    if (toolbarWasVisible)
        state->presentHomeToolbar(false, HomeToolbarDisplayIntent::current());
}

}
