#include "app/state/flows/screenshots/ScreenshotFlow.h"

#include "app/state/AppState.h"

#include "app/state/menu/AppNotificationName.h"
#include "app/state/windows/AppWindow.h"
#include "app/state/windows/KestrovaneWindowID.h"
#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"

#include <algorithm>

namespace kestrovane {

ScreenshotFlow::ScreenshotFlow(AppState& state)
    : m_state(state)
{
}

void ScreenshotFlow::onMain(std::function<void(ScreenshotFlow&)> work)
{
    m_state.environment().mainExecutor.post([weakState = m_state.weak_from_this(), work = std::move(work)] {
        if (auto state = weakState.lock())
            work(state->screenshotFlow());
    });
}

StaticScreenshotWindowSnapshot ScreenshotFlow::prepareForStaticScreenshotCapture(const std::vector<std::shared_ptr<AppWindow>>& excluding)
{
    auto& hooks = m_state.hooks();
    StaticScreenshotWindowSnapshot snapshot;
    // The suppression comes first: whatever is still on screen while the windows leave stays out of the
    // picture.
    if (hooks.beginCaptureSuppression)
        snapshot.captureSuppression = hooks.beginCaptureSuppression(true);
    // A panel an earlier capture suspended is this capture's to give back as well, without a second
    // suspension.
    const bool alreadySuspended = hooks.isScreenshotPreviewSuspendedForCapture && hooks.isScreenshotPreviewSuspendedForCapture();
    snapshot.shouldRestoreScreenshotPreview
        = alreadySuspended || (hooks.suspendScreenshotPreviewForCapture && hooks.suspendScreenshotPreviewForCapture());

    const auto plan = m_state.makeWindowHidePlan(excluding);
    for (const auto& window : plan.windows) {
        const auto number = hooks.windowNumber ? hooks.windowNumber(*window) : std::nullopt;
        if (number && *number > 0)
            snapshot.hiddenWindowNumbers.insert(*number);
    }
    for (const auto& window : plan.windows) {
        if (hooks.isPopoverWindow && hooks.isPopoverWindow(*window))
            window->close();
        else
            window->orderOut();
    }
    if (const auto& toolbarWindow = plan.toolbarWindow) {
        const auto main = m_state.registeredWindow(toolbarWindow, KestrovaneWindowID::main);
        const auto& controller = m_state.toolbarPresentationState.homeWindowController;
        // Following the active display would bring the toolbar back in the middle of the capture.
        if (main && controller && m_state.registeredWindow(controller->window(), KestrovaneWindowID::main) == main)
            controller->stopFollowingActiveApplicationDisplay();
        toolbarWindow->orderOut();
    }
    m_state.environment().notifications->post(AppNotificationName::didHideHomeToolbar, {});
    if (snapshot.captureSuppression)
        snapshot.captureSuppression->refresh("static_screenshot_prepared");
    snapshot.toolbarWindow = plan.toolbarWindow;
    return snapshot;
}

bool ScreenshotFlow::isStaticScreenshotReady(const StaticScreenshotWindowSnapshot& snapshot, const std::set<std::uint64_t>& hiddenWindowNumbers) const
{
    const auto& hooks = m_state.hooks();
    auto watched = hiddenWindowNumbers;
    if (const auto& toolbar = snapshot.toolbarWindow) {
        if (toolbar->isVisible() && !toolbar->isMiniaturized())
            return false;
        // Hidden for the toolkit is not yet gone from the display server.
        const auto number = hooks.windowNumber ? hooks.windowNumber(*toolbar) : std::nullopt;
        if (number && *number > 0)
            watched.insert(*number);
    }
    if (!watched.empty() && hooks.isAnyWindowViewable && hooks.isAnyWindowViewable(watched))
        return false;
    if (!snapshot.shouldRestoreScreenshotPreview)
        return true;
    if (!hooks.isScreenshotPreviewSuspendedForCapture || !hooks.isScreenshotPreviewSuspendedForCapture())
        return false;
    const auto panel = hooks.screenshotPreviewPanel ? hooks.screenshotPreviewPanel() : nullptr;
    return !panel || !panel->isVisible();
}

void ScreenshotFlow::waitForStaticScreenshotReadiness(const StaticScreenshotWindowSnapshot& snapshot,
    const std::set<std::uint64_t>& additionalHiddenWindowNumbers, double maxWait, double pollInterval, std::function<void(double waited)> done)
{
    auto watched = snapshot.hiddenWindowNumbers;
    watched.insert(additionalHiddenWindowNumbers.begin(), additionalHiddenWindowNumbers.end());
    pollStaticScreenshotReadiness(snapshot, std::move(watched), m_state.environment().mainExecutor.clock().continuousNow(), maxWait, pollInterval,
        std::move(done));
}

void ScreenshotFlow::pollStaticScreenshotReadiness(StaticScreenshotWindowSnapshot snapshot, std::set<std::uint64_t> watched, double startedAt,
    double maxWait, double pollInterval, std::function<void(double)> done)
{
    if (snapshot.captureSuppression)
        snapshot.captureSuppression->refresh("static_screenshot_readiness");
    const double waited = m_state.environment().mainExecutor.clock().continuousNow() - startedAt;
    // A wait that is over but for the rounding of the clock's seconds counts as over; otherwise it would
    // poll again at once, on a clock that has not moved. Windows still on screen then do not stop the
    // capture: the suppression keeps them out of what it records.
    constexpr double clockResolution = 1e-6;
    if (isStaticScreenshotReady(snapshot, watched) || waited >= maxWait - clockResolution) {
        if (done)
            done(waited);
        return;
    }
    const double delay = std::min(pollInterval, maxWait - waited);
    m_state.environment().mainExecutor.postAfter(delay,
        [weakState = m_state.weak_from_this(), snapshot = std::move(snapshot), watched = std::move(watched), startedAt, maxWait, pollInterval,
            done = std::move(done)]() mutable {
            if (auto state = weakState.lock())
                state->screenshotFlow().pollStaticScreenshotReadiness(
                    std::move(snapshot), std::move(watched), startedAt, maxWait, pollInterval, std::move(done));
        });
}

void ScreenshotFlow::endStaticScreenshotCapture(const StaticScreenshotWindowSnapshot& snapshot, bool keepToolbarHidden)
{
    if (snapshot.shouldRestoreScreenshotPreview && m_state.hooks().restoreSuspendedScreenshotPreview)
        m_state.hooks().restoreSuspendedScreenshotPreview();
    if (snapshot.captureSuppression)
        snapshot.captureSuppression->end();
    if (m_state.hooks().finishScreenshotSelection)
        m_state.hooks().finishScreenshotSelection(keepToolbarHidden);
}

void ScreenshotFlow::restoreToolbarWindow(const std::shared_ptr<AppWindow>& window)
{
    if (!window || window->isMiniaturized())
        return;
    auto& toolbar = m_state.toolbarPresentationState;
    const auto main = m_state.registeredWindow(toolbar.homeToolbarWindow.lock(), KestrovaneWindowID::main);
    const auto& controller = toolbar.homeWindowController;
    if (main == window && controller && m_state.registeredWindow(controller->window(), KestrovaneWindowID::main) == window) {
        // The toolbar comes back on the screen it was on before the capture.
        controller->show(false, HomeToolbarDisplayIntent::current());
        return;
    }
    m_state.bringContentWindowToForeground(window);
}

void ScreenshotFlow::restoreAfterHotkeyAreaScreenshot(bool keepToolbarHidden)
{
    auto snapshot = std::exchange(m_state.screenshotCaptureSession().hotkeyAreaScreenshotWindowSnapshot, std::nullopt);
    if (!snapshot) {
        if (m_state.hooks().restoreSuspendedScreenshotPreview)
            m_state.hooks().restoreSuspendedScreenshotPreview();
        if (m_state.hooks().finishScreenshotSelection)
            m_state.hooks().finishScreenshotSelection(keepToolbarHidden);
        return;
    }
    if (!keepToolbarHidden)
        restoreToolbarWindow(snapshot->toolbarWindow);
    endStaticScreenshotCapture(*snapshot, keepToolbarHidden);
}

}
