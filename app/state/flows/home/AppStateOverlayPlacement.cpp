#include "app/state/AppState.h"

#include "app/state/menu/AppNotificationName.h"
#include "app/state/placement/FloatingWindowReposition.h"
#include "app/state/placement/HomeToolbarDisplayResolver.h"
#include "app/state/windows/AppWindow.h"
#include "app/state/windows/KestrovaneWindowID.h"
#include "app/state/windows/WindowSystem.h"
#include "platform/log/Log.h"

namespace kestrovane {

namespace {

const Log& screenChangeLogger()
{
    static const Log log("ScreenChange");
    return log;
}

}

std::optional<DisplayScreen> AppState::fallbackScreen(const std::shared_ptr<AppWindow>& window) const
{
    if (window) {
        if (auto screen = window->screen())
            return screen;
    }
    const auto& windows = m_environment.windowSystem;
    if (!windows)
        return std::nullopt;
    return HomeToolbarDisplayResolver::fallbackScreen(windows->mainScreen(), windows->screens());
}

RecordingOverlayPlacement AppState::primeRecordingOverlayPlacement(std::uint32_t displayID, const std::shared_ptr<AppWindow>& fallbackWindow)
{
    const auto& windows = m_environment.windowSystem;
    auto screen = windows ? windows->screen(displayID) : std::nullopt;
    if (!screen)
        screen = fallbackScreen(fallbackWindow);
    RecordingOverlayPlacement placement { displayID, {} };
    if (screen) {
        placement.targetDisplayID = screen->displayID.value_or(displayID);
        placement.preferredOrigin = RecordingOverlayPlacement::anchoredOrigin(screen->visibleFrame);
    }
    toolbarPresentationState.recordingOverlayPlacement = placement;
    return placement;
}

RecordingOverlayPlacement AppState::resolvedRecordingOverlayPlacement(const std::shared_ptr<AppWindow>& fallbackWindow)
{
    const auto& windows = m_environment.windowSystem;
    auto& stored = toolbarPresentationState.recordingOverlayPlacement;
    const auto fallback = fallbackScreen(fallbackWindow);
    if (!stored) {
        auto displayID = fallback ? fallback->displayID : std::nullopt;
        if (!displayID) {
            const auto main = windows ? windows->mainScreen() : std::nullopt;
            displayID = main ? main->displayID : std::nullopt;
        }
        return primeRecordingOverlayPlacement(displayID.value_or(0), fallbackWindow);
    }
    RecordingOverlayPlacement placement = *stored;
    // Only a display that is still there is trusted with the overlay.
    if (const auto screen = windows ? windows->screen(placement.targetDisplayID) : std::nullopt) {
        if (!RecordingOverlayPlacement::fits(placement.preferredOrigin, screen->visibleFrame)) {
            placement.preferredOrigin = RecordingOverlayPlacement::anchoredOrigin(screen->visibleFrame);
            stored = placement;
        }
        return placement;
    }
    // The display is gone: the stored placement keeps naming it, so the overlay goes back to it when it
    // returns.
    if (!fallback)
        return placement;
    return { placement.targetDisplayID, RecordingOverlayPlacement::anchoredOrigin(fallback->visibleFrame) };
}

void AppState::installScreenChangeObserver()
{
    if (m_screenChangeObserver)
        return;
    m_screenChangeObserver = m_environment.notifications->addObserver(AppNotificationName::didChangeScreenParameters,
        [weakState = weak_from_this()](const std::any&) {
            if (auto state = weakState.lock())
                state->handleScreenParametersDidChange();
        });
}

void AppState::handleScreenParametersDidChange()
{
    screenChangeLogger().info("didChangeScreenParameters: re-anchoring floating windows");
    const auto& windows = m_environment.windowSystem;
    auto& toolbar = toolbarPresentationState;
    if (m_currentScreen == Screen::recording) {
        if (toolbar.recordingOverlayWindowController)
            toolbar.recordingOverlayWindowController->refreshPlacement("screen_parameters_changed", nullptr);
        if (const auto& preview = toolbar.deviceRecordingPreviewWindowController) {
            const auto anchor = registeredWindow(toolbar.recordingOverlayWindow.lock(), KestrovaneWindowID::recordingOverlay);
            std::optional<DisplayScreen> screen = anchor ? anchor->screen() : std::nullopt;
            if (!screen && windows) {
                if (toolbar.recordingOverlayPlacement)
                    screen = windows->screen(toolbar.recordingOverlayPlacement->targetDisplayID);
                if (!screen)
                    screen = windows->mainScreen();
            }
            if (preview->hasWindow() && preview->isWindowVisible()) {
                const Rect frame = preview->windowFrame().standardized();
                const Size size { frame.width, frame.height };
                const Point origin = preview->origin(size, anchor, screen ? screen->displayID : std::nullopt);
                preview->setWindowFrame({ origin.x, origin.y, size.width, size.height });
            }
        }
    }
    const auto panel = hooks().screenshotPreviewPanel ? hooks().screenshotPreviewPanel() : nullptr;
    if (!panel || !panel->isVisible() || !windows)
        return;
    if (const auto target = FloatingWindowReposition::snapTargetFrame(panel->frame(), windows->screens())) {
        screenChangeLogger().info("preview panel stranded; snapping to primary screen");
        panel->setFrame(*target);
    }
}

}
