#include "app/shell/X11WindowPresentation.h"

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
    hooks.bringContentWindowToForeground = [this](const std::shared_ptr<AppWindow>& window) { bringContentWindowToForeground(window); };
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

void X11WindowPresentation::bringContentWindowToForeground(const std::shared_ptr<AppWindow>& window)
{
    if (!window)
        return;
    reassertFrontmost(*window);
    m_services.mainExecutor.postAfter(reassertionDelay, [this, lifetime = std::weak_ptr<int>(m_lifetime), weakWindow = std::weak_ptr<AppWindow>(window)] {
        auto window = weakWindow.lock();
        if (!lifetime.lock() || !window || !window->isVisible() || window->isMiniaturized() || m_services.isKeyWindow(*window))
            return;
        reassertFrontmost(*window);
    });
}

void X11WindowPresentation::reassertFrontmost(const AppWindow& window)
{
    m_services.showWindow(window);
    if (auto number = m_services.windowNumber(window))
        m_services.stack.activate(*number);
}

void X11WindowPresentation::setWindowLevel(const AppWindow& window, int level)
{
    if (auto number = m_services.windowNumber(window))
        m_services.stack.setLevel(*number, level);
}

void X11WindowPresentation::orderFrontRegardless(const AppWindow& window)
{
    m_services.showWindow(window);
    if (auto number = m_services.windowNumber(window))
        m_services.stack.orderFrontRegardless(*number);
}

void X11WindowPresentation::applyContentWindowSettings(const AppWindow& window, const ContentWindowSettings& settings)
{
    if (m_services.setToolkitFlags)
        m_services.setToolkitFlags(window, settings);
    setWindowLevel(window, settings.level);
    if (auto number = m_services.windowNumber(window))
        m_services.stack.setSticky(*number, settings.joinsAllSpaces);
}

}
