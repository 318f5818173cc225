#include "app/shell/X11WindowPresentation.h"

#include "app/capture/CaptureSurfaceSuppressionCoordinator.h"
#include "app/state/AppWindow.h"
#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"

#include <algorithm>

namespace kestrovane {

struct X11WindowPresentation::ReadinessWait {
    StaticScreenshotWindowSnapshot snapshot;
    std::set<std::uint64_t> watched;
    double startedAt = 0;
    double maxWait = 0;
    double pollInterval = 0;
    std::function<void()> ready;
};

X11WindowPresentation::X11WindowPresentation(Services services)
    : m_services(std::move(services))
{
}

void X11WindowPresentation::install(AppStateHooks& hooks)
{
    hooks.waitForStaticScreenshotReadiness = [this](const StaticScreenshotWindowSnapshot& snapshot, const std::set<std::uint64_t>& additional,
                                                 double maxWait, double pollInterval, std::function<void()> ready) {
        waitForStaticScreenshotReadiness(snapshot, additional, maxWait, pollInterval, std::move(ready));
    };
    hooks.applyContentWindowSettings = [this](const std::shared_ptr<AppWindow>& window, const ContentWindowSettings& settings) {
        if (window)
            applyContentWindowSettings(*window, settings);
    };
}

bool X11WindowPresentation::isStaticScreenshotReady(const StaticScreenshotWindowSnapshot& snapshot, const std::set<std::uint64_t>& hiddenWindowNumbers)
{
    auto watched = hiddenWindowNumbers;
    if (const auto& toolbar = snapshot.toolbarWindow) {
        if (toolbar->isVisible() && !toolbar->isMiniaturized())
            return false;
        // Hidden for the toolkit is not yet gone from the server.
        if (auto number = m_services.windowNumber(*toolbar))
            watched.insert(*number);
    }
    return !m_services.stack.anyViewable(watched);
}

void X11WindowPresentation::waitForStaticScreenshotReadiness(const StaticScreenshotWindowSnapshot& snapshot,
    const std::set<std::uint64_t>& additionalHiddenWindowNumbers, double maxWaitSeconds, double pollIntervalSeconds, std::function<void()> ready)
{
    auto wait = std::make_shared<ReadinessWait>(ReadinessWait { snapshot, snapshot.hiddenWindowNumbers,
        m_services.mainExecutor.clock().continuousNow(), maxWaitSeconds, pollIntervalSeconds, std::move(ready) });
    wait->watched.insert(additionalHiddenWindowNumbers.begin(), additionalHiddenWindowNumbers.end());
    pollReadiness(std::move(wait));
}

void X11WindowPresentation::pollReadiness(std::shared_ptr<ReadinessWait> wait)
{
    const double waited = m_services.mainExecutor.clock().continuousNow() - wait->startedAt;
    // Windows still on screen after the wait do not stop the capture: the suppression keeps them out
    // of what it records.
    // A wait that is over but for the rounding of the clock's seconds counts as over; otherwise it
    // would poll again at once, on a clock that has not moved.
    constexpr double clockResolution = 1e-6;
    if (isStaticScreenshotReady(wait->snapshot, wait->watched) || waited >= wait->maxWait - clockResolution) {
        if (wait->ready)
            wait->ready();
        return;
    }
    const double delay = std::min(wait->pollInterval, wait->maxWait - waited);
    m_services.mainExecutor.postAfter(delay, [this, lifetime = std::weak_ptr<int>(m_lifetime), wait = std::move(wait)]() mutable {
        if (lifetime.lock())
            pollReadiness(std::move(wait));
    });
}

void X11WindowPresentation::applyContentWindowSettings(const AppWindow& window, const ContentWindowSettings& settings)
{
    const auto before = m_services.windowNumber(window);
    if (m_services.configureToolkitWindow)
        m_services.configureToolkitWindow(window, settings);
    const auto number = m_services.windowNumber(window);
    // The toolkit replaced the X window; the old one is gone from the server.
    if (before && before != number)
        forgetWindow(*before);
    if (!number)
        return;
    m_services.stack.setLevel(*number, settings.level);
    m_services.stack.setSticky(*number, settings.joinsAllSpaces);
    shareReadOnly(*number);
}

void X11WindowPresentation::shareReadOnly(X11WindowStack::WindowID number)
{
    const auto& suppression = m_services.captureSurfaceSuppression;
    if (!suppression)
        return;
    const auto window = static_cast<CaptureSurfaceSuppressionCoordinator::WindowID>(number);
    suppression->registerWindow(window);
    suppression->setSharingReadOnly(window);
    suppression->refresh("content_window_settings");
}

void X11WindowPresentation::forgetWindow(X11WindowStack::WindowID number)
{
    m_services.stack.forget(number);
    if (m_services.captureSurfaceSuppression)
        m_services.captureSurfaceSuppression->unregisterWindow(static_cast<CaptureSurfaceSuppressionCoordinator::WindowID>(number));
}

}
