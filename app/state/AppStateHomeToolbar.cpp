#include "app/state/AppState.h"

#include "app/state/EditorWindowStoring.h"
#include "platform/defaults/UserDefaults.h"

namespace kestrovane {

namespace {

constexpr double videoModeWidth = 802;
constexpr double screenshotModeWidth = 660;
constexpr double betaUpdateExtraWidth = 76;
constexpr double toolbarHeight = 66;
constexpr double toolbarHeightWithHotkeyNotice = 138;

}

double AppState::currentHomeWindowWidth() const
{
    const double width = captureMode.get() == CaptureMode::screenshot ? screenshotModeWidth : videoModeWidth;
    return betaUpdateAvailable.get() ? width + betaUpdateExtraWidth : width;
}

double AppState::currentHomeWindowHeight() const
{
    return failedHotkeyActions.get().empty() ? toolbarHeight : toolbarHeightWithHotkeyNotice;
}

bool AppState::canApplyCurrentHomeToolbarReassertion(const std::shared_ptr<AppWindow>& window) const
{
    return window && m_currentScreen == Screen::home && mainWindowForHotkey() == window && !isRecordingLifecycleOccupied()
        && !m_screenshotCaptureSession.screenshotPreviewTransitionID && !isWelcomePresentationVisible()
        && !m_environment.editorWindows.hasVisibleEditorWindow();
}

bool AppState::hasCompletedOnboarding() const
{
    return m_environment.preferences->boolValue("hasCompletedOnboarding").value_or(false);
}

void AppState::reapplyHomeToolbarWindowLayout(bool animated)
{
    if (!hasCompletedOnboarding() || m_currentScreen != Screen::home)
        return;
    if (auto* controller = homeWindowController())
        controller->reapplyLayout(animated);
}

void AppState::presentHomeToolbar(bool animated, const HomeToolbarDisplayIntent& intent)
{
    setCurrentScreen(Screen::home);
    if (hasCompletedOnboarding()) {
        if (auto* controller = homeWindowController())
            controller->show(animated, intent);
        return;
    }
    const bool runtimePermitted = !hooks().isRuntimePermitted || hooks().isRuntimePermitted();
    if (runtimePermitted && hooks().showOnboardingWelcome)
        hooks().showOnboardingWelcome();
}

}
