#include "app/state/AppState.h"

#include "app/state/hotkeys/AppHotkeys.h"
#include "app/state/menu/AppNotificationName.h"
#include "app/state/placement/HomeToolbarPlacement.h"
#include "app/state/recorders/CaptureFlowCoordinating.h"
#include "app/state/recorders/ScreenRecorderControl.h"
#include "app/state/windows/AppWindow.h"
#include "app/state/windows/EditorWindowStoring.h"
#include "app/state/windows/KestrovaneWindowID.h"
#include "app/state/windows/WindowSystem.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/exec/MainExecutor.h"

#include <algorithm>

namespace kestrovane {

namespace {

constexpr double videoModeWidth = 802;
constexpr double screenshotModeWidth = 660;
constexpr double betaUpdateExtraWidth = 76;
constexpr double toolbarHeight = 66;
constexpr double toolbarHeightWithHotkeyNotice = 138;
// The second attempt to bring the toolbar forward.
constexpr double frontmostRetryDelay = 0.05;

}

double AppState::currentHomeWindowWidth() const
{
    const double width = captureMode.get() == CaptureMode::screenshot ? screenshotModeWidth : videoModeWidth;
    return betaUpdateAvailable.get() ? width + betaUpdateExtraWidth : width;
}

double AppState::currentHomeWindowHeight() const
{
    return showsHomeToolbarNotice() ? toolbarHeightWithHotkeyNotice : toolbarHeight;
}

bool AppState::showsHomeToolbarNotice() const
{
    const auto recorder = screenRecorder();
    return !m_hotkeys->failedActions().get().empty() || (recorder && recorder->screenCaptureUnavailableReason());
}

bool AppState::canApplyCurrentHomeToolbarReassertion(const std::shared_ptr<AppWindow>& window) const
{
    return window && m_currentScreen == Screen::home && mainWindowForHotkey() == window && !recordingGates().isRecordingLifecycleOccupied()
        && !m_screenshotCaptureSession.screenshotPreviewTransitionID && !isWelcomePresentationVisible()
        && !m_environment.editorWindows.hasVisibleEditorWindow();
}

bool AppState::canFollowUpReassertion(const std::shared_ptr<AppWindow>& window) const
{
    return window && canApplyCurrentHomeToolbarReassertion(window) && window->isVisible() && !window->isMiniaturized()
        && !hasScreenshotSurfaceBlockingExclusiveOwnership();
}

void AppState::bringContentWindowToForeground(const std::shared_ptr<AppWindow>& window)
{
    if (!canApplyCurrentHomeToolbarReassertion(window))
        return;
    reassertContentWindowFrontmost(window, true);
    // Window managers may finish their own focus handling after ours.
    m_environment.mainExecutor.postAfter(frontmostRetryDelay, [weakState = weak_from_this(), weakWindow = std::weak_ptr<AppWindow>(window)] {
        auto state = weakState.lock();
        auto window = weakWindow.lock();
        if (!state || !state->canFollowUpReassertion(window))
            return;
        const auto& windows = state->m_environment.windowSystem;
        if (windows && windows->isKeyWindowOfActiveApplication(window))
            return;
        state->reassertContentWindowFrontmost(window, true);
    });
}

void AppState::reassertContentWindowFrontmost(const std::shared_ptr<AppWindow>& window, bool activateApp)
{
    if (!window)
        return;
    if (window->isMiniaturized())
        window->deminiaturize();
    if (!window->isVisible()) {
        const bool isHomeToolbar = window == registeredWindow(toolbarPresentationState.homeToolbarWindow.lock(), KestrovaneWindowID::main);
        std::optional<DisplayScreen> screen = window->screen();
        if (!screen && isHomeToolbar && m_environment.windowSystem)
            screen = m_environment.windowSystem->mouseScreen();
        if (!screen)
            screen = fallbackScreen(window);
        const bool uiTesting = hooks().isUITesting && hooks().isUITesting();
        const auto settings = ContentWindowSettings::forWindow(isHomeToolbar, uiTesting);
        if (hooks().applyContentWindowSettings)
            hooks().applyContentWindowSettings(window, settings);
        window->setFrame(HomeToolbarPlacement::toolbarFrame(screen.value_or(DisplayScreen {}), currentHomeWindowWidth(), currentHomeWindowHeight()));
        // A frame change may bring a titled window's buttons back.
        if (settings.style == ContentWindowSettings::Style::titledFullSizeContent && hooks().setStandardButtonsHidden)
            hooks().setStandardButtonsHidden(window, true);
    }
    bringWindowForward(window, activateApp);
    m_environment.mainExecutor.post([weakState = weak_from_this(), weakWindow = std::weak_ptr<AppWindow>(window), activateApp] {
        auto state = weakState.lock();
        auto window = weakWindow.lock();
        if (state && state->canFollowUpReassertion(window))
            state->bringWindowForward(window, activateApp);
    });
}

void AppState::bringWindowForward(const std::shared_ptr<AppWindow>& window, bool activateApp)
{
    if (activateApp && services().applicationActivator)
        services().applicationActivator(true);
    window->orderFrontRegardless();
    window->makeKey();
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
    showOnboardingWelcomeIfPermitted();
}

void AppState::showOnboardingWelcomeIfPermitted()
{
    const bool runtimePermitted = !hooks().isRuntimePermitted || hooks().isRuntimePermitted();
    if (runtimePermitted && hooks().showOnboardingWelcome)
        hooks().showOnboardingWelcome();
}

void AppState::triggerShowToolbar()
{
    if (!hasCompletedOnboarding()) {
        showOnboardingWelcomeIfPermitted();
        return;
    }
    const bool selectionActive = isAnySelectionSessionActive();
    if (m_screenshotCaptureSession.screenshotPreviewTransitionID && !selectionActive)
        return;
    if (isWelcomePresentationVisible())
        return;
    if (m_currentScreen == Screen::home && (recordingGates().isRecordingLifecycleOccupied() || m_screenshotCaptureSession.delayedScreenshotSessionID))
        return;

    const bool recorderNeedsArea = m_screenRecorder && m_screenRecorder->needsAreaSelection();
    bool captureInFlight = recorderNeedsArea || m_screenshotCaptureSession.hotkeyAreaScreenshotTask
        || m_screenshotCaptureSession.hotkeyAreaScreenshotWindowSnapshot;
    if (selectionActive) {
        if (hooks().transferSelectionToPreviewTransition)
            hooks().transferSelectionToPreviewTransition();
        captureInFlight = true;
    }

    if (auto* flow = captureFlowCoordinator())
        flow->cancelHotkeyAreaScreenshot(false);
    if (recorderNeedsArea)
        m_screenRecorder->cancelAreaSelection();
    if (hooks().dismissScreenshotPreview)
        hooks().dismissScreenshotPreview();

    if (m_currentScreen == Screen::recording) {
        showRecordingOverlayForHotkey();
        return;
    }
    // What is on screen decides, not whether the toolbar has the keyboard: a toolbar shown by the
    // launch or after a capture floats over everything without the focus, and a press must hide it.
    const auto window = mainWindowForHotkey();
    const bool onScreen = window && window->isVisible() && !window->isMiniaturized();
    if (!captureInFlight && onScreen) {
        hideToolbar();
        return;
    }
    presentHomeToolbar(false, HomeToolbarDisplayIntent::activeApplication());
}

bool AppState::bringRecordingOverlayForward()
{
    if (m_currentScreen != Screen::recording)
        return false;
    showRecordingOverlayForHotkey();
    return true;
}

void AppState::showRecordingOverlayForHotkey()
{
    const auto hotkeyWindow = mainWindowForHotkey();
    if (!hotkeyWindow)
        return;
    auto& toolbar = toolbarPresentationState;
    if (!toolbar.recordingOverlayWindowController && hooks().makeRecordingOverlayWindowController)
        toolbar.recordingOverlayWindowController = hooks().makeRecordingOverlayWindowController();
    if (!toolbar.recordingOverlayWindowController)
        return;
    auto fallbackWindow = registeredWindow(toolbar.homeToolbarWindow.lock(), KestrovaneWindowID::main);
    if (!fallbackWindow)
        fallbackWindow = hotkeyWindow;
    // Asked for: a concealed bar shows too.
    toolbar.recordingOverlayRevealed = true;
    toolbar.recordingOverlayWindowController->show(resolvedRecordingOverlayPlacement(fallbackWindow), "triggerShowToolbar");
}

void AppState::hideToolbar()
{
    const auto window = mainWindowForHotkey();
    if (!window)
        return;
    const auto& toolbar = toolbarPresentationState;
    const bool isControllersToolbar = toolbar.homeWindowController
        && registeredWindow(toolbar.homeToolbarWindow.lock(), KestrovaneWindowID::main) == window
        && registeredWindow(toolbar.homeWindowController->window(), KestrovaneWindowID::main) == window;
    if (isControllersToolbar) {
        toolbar.homeWindowController->hide();
        return;
    }
    dismissTransientPresentationWindows(window);
    window->setAlphaValue(1);
    window->orderOut();
    m_environment.notifications->post(AppNotificationName::didHideHomeToolbar, {});
}

std::vector<std::shared_ptr<AppWindow>> AppState::transientPresentationWindows(const std::shared_ptr<AppWindow>& anchor) const
{
    std::vector<std::shared_ptr<AppWindow>> attached;
    if (!anchor || !m_environment.windowSystem)
        return attached;
    for (auto& window : m_environment.windowSystem->windows()) {
        if (window == anchor || !window->isVisible())
            continue;
        if (m_environment.hooks.isFloatingBarPassthroughWindow && m_environment.hooks.isFloatingBarPassthroughWindow(*window))
            continue;
        if (window->isChildOf(*anchor))
            attached.push_back(std::move(window));
    }
    return attached;
}

void AppState::dismissTransientPresentationWindows(const std::shared_ptr<AppWindow>& anchor)
{
    for (const auto& window : transientPresentationWindows(anchor)) {
        window->orderOut();
        window->close();
    }
}

WindowHidePlan AppState::makeWindowHidePlan(const std::vector<std::shared_ptr<AppWindow>>& excluding) const
{
    const auto isShownAndNotExcluded = [&](const std::shared_ptr<AppWindow>& window) {
        return window->isVisible() && !window->isMiniaturized() && std::ranges::find(excluding, window) == excluding.end();
    };
    const auto hotkeyWindow = mainWindowForHotkey();
    if (!hotkeyWindow || !isShownAndNotExcluded(hotkeyWindow))
        return {};
    WindowHidePlan plan;
    plan.toolbarWindow = hotkeyWindow;
    for (auto& window : transientPresentationWindows(hotkeyWindow)) {
        if (isShownAndNotExcluded(window))
            plan.windows.push_back(std::move(window));
    }
    return plan;
}

}
