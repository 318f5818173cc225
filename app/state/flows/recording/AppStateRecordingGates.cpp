#include "app/state/AppState.h"

#include "app/state/errors/AppErrorQueue.h"
#include "app/state/recorders/ScreenRecorderControl.h"
#include "app/state/windows/AppWindow.h"
#include "app/state/windows/KestrovaneWindowID.h"
#include "app/state/windows/WindowSystem.h"
#include "app/storage/durable/SharedRecoveryProcessLease.h"
#include "platform/error/ErrorDescription.h"

namespace kestrovane {

namespace {

template<typename Answer, typename Hook>
Answer askOr(const Hook& hook, Answer whenUnset)
{
    return hook ? hook() : whenUnset;
}

}

bool AppState::isSharedRecoveryReady(bool presentsFailure)
{
    try {
        m_environment.lease.requireReadyForNewOperation();
        return true;
    } catch (const std::exception& error) {
        if (presentsFailure)
            errors().showError(errorDescription(error));
        return false;
    }
}

bool AppState::canBeginHomeCaptureInteraction() const
{
    return m_currentScreen == Screen::home && !recordingGates().isRecordingLifecycleOccupied()
        && !(m_screenRecorder && m_screenRecorder->needsAreaSelection()) && !m_screenshotCaptureSession.screenshotPreviewTransitionID
        && !isAnySelectionSessionActive() && !isWelcomePresentationVisible();
}

bool AppState::canPresentPendingAreaSelection() const
{
    if (m_currentScreen != Screen::home)
        return false;
    if (!m_screenRecorder || !m_screenRecorder->needsAreaSelection())
        return false;
    if (recordingGates().isRecordingLifecycleOccupied() || askOr(m_environment.hooks.isWindowSelectionSessionActive, false) || isWelcomePresentationVisible())
        return false;
    // The selection already on screen may be presented again.
    if (askOr(m_environment.hooks.isAreaSelectionSessionActive, false))
        return true;
    return !m_screenshotCaptureSession.screenshotPreviewTransitionID;
}

bool AppState::hasActiveScreenshotInteractionBlockingRecordingTile() const
{
    const auto& session = m_screenshotCaptureSession;
    return session.hotkeyAreaScreenshotTask || session.hotkeyAreaScreenshotWindowSnapshot || session.screenshotPreviewTransitionID
        || askOr(m_environment.hooks.hasActiveScreenshotSelection, false) || isAnySelectionSessionActive()
        || (m_screenRecorder && m_screenRecorder->needsAreaSelection()) || isWelcomePresentationVisible();
}

bool AppState::hasScreenshotSurfaceBlockingExclusiveOwnership() const
{
    const auto& session = m_screenshotCaptureSession;
    return session.delayedScreenshotSessionID || session.hotkeyAreaScreenshotTask || session.hotkeyAreaScreenshotWindowSnapshot
        || session.screenshotPreviewTransitionID || askOr(m_environment.hooks.hasActiveScreenshotSelection, false) || isAnySelectionSessionActive()
        || (m_screenRecorder && m_screenRecorder->needsAreaSelection()) || isScreenshotPreviewVisible()
        || askOr(m_environment.hooks.isScreenshotPreviewSuspendedForCapture, false) || isWelcomePresentationVisible();
}

bool AppState::isCaptureOwningScreen() const
{
    return m_currentScreen == Screen::recording || recordingGates().isRecordingLifecycleOccupied() || hasScreenshotSurfaceBlockingExclusiveOwnership();
}

bool AppState::isAnySelectionSessionActive() const
{
    return askOr(m_environment.hooks.isAreaSelectionSessionActive, false) || askOr(m_environment.hooks.isWindowSelectionSessionActive, false);
}

bool AppState::isWelcomePresentationVisible() const
{
    if (!m_environment.windowSystem)
        return false;
    for (const auto& window : m_environment.windowSystem->windows()) {
        if (window->identifier() == KestrovaneWindowID::welcome && window->isVisible() && !window->isMiniaturized())
            return true;
    }
    return false;
}

bool AppState::isScreenshotPreviewVisible() const
{
    return askOr(m_environment.hooks.isScreenshotPreviewPanelVisible, false) && askOr(m_environment.hooks.screenshotPreviewEntryCount, std::size_t { 0 }) > 0;
}

}
