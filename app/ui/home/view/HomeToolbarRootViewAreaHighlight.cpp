#include "app/ui/home/view/HomeToolbarRootView.h"

#include "app/state/AppState.h"
#include "app/state/windows/WindowSystem.h"
#include "app/ui/home/view/AreaHighlightPanel.h"
#include "app/ui/kit/Utilities/WindowStyle.h"
#include "platform/compositing/DesktopCompositing.h"
#include "platform/log/Log.h"

#include <algorithm>

namespace kestrovane {

namespace {

// An area the panels can outline: finite, with a size, and on at least one of the screens.
bool isOutlinable(const Rect& area, const std::vector<DisplayScreen>& screens)
{
    if (!area.isFinite() || area.standardized().isEmpty())
        return false;
    return std::ranges::any_of(screens, [&](const DisplayScreen& screen) { return screen.frame.intersects(area.standardized()); });
}

}

std::vector<DisplayScreen> HomeToolbarRootView::currentScreens() const
{
    if (m_services.screens)
        return m_services.screens();
    const auto state = m_appState.lock();
    const auto& windows = state ? state->environment().windowSystem : nullptr;
    return windows ? windows->screens() : std::vector<DisplayScreen> {};
}

void HomeToolbarRootView::showAreaHighlightPanels(const Rect& area)
{
    if (m_areaHighlightPanelsRefused)
        return;
    const auto screens = currentScreens();
    if (!isOutlinable(area, screens)) {
        dismissAreaHighlightPanels();
        return;
    }
    if (!areaHighlightPanelsMatchCurrentScreens(screens)) {
        dismissAreaHighlightPanels();
        const bool translucent
            = m_services.hasCompositingManager ? m_services.hasCompositingManager() : DesktopCompositing::applicationIsComposited();
        for (const auto& screen : screens)
            m_areaHighlightPanels.push_back(std::make_unique<AreaHighlightPanel>(screen.frame, translucent));
        m_areaHighlightPanelsNeedInputCheck = true;
    }
    for (std::size_t index = 0; index < screens.size() && index < m_areaHighlightPanels.size(); ++index) {
        AreaHighlightPanel& panel = *m_areaHighlightPanels[index];
        panel.setFrame(screens[index].frame);
        updateAreaHighlightPanel(panel, screens[index].frame, area);
        panel.orderFront();
        // Below the recording bar, which is on a higher level among our windows.
        if (m_services.setWindowLevel && panel.isVisible())
            m_services.setWindowLevel(panel, static_cast<int>(WindowStyle::Level::floating));
    }
    if (std::exchange(m_areaHighlightPanelsNeedInputCheck, false))
        confirmAreaHighlightPanelsPassInput();
}

void HomeToolbarRootView::confirmAreaHighlightPanelsPassInput()
{
    const auto passesInput = [this](const AreaHighlightPanel& panel) {
        return m_services.panelPassesInput ? m_services.panelPassesInput(panel) : panel.hasEmptyInputRegion();
    };
    const bool eatsClicks = std::ranges::any_of(m_areaHighlightPanels, [&](const auto& panel) {
        return panel->isVisible() && passesInput(*panel) == std::optional(false);
    });
    if (!eatsClicks)
        return;
    static const Log log(logCategory);
    log.error("Area highlight panels closed: the X server would not let clicks pass through them");
    m_areaHighlightPanelsRefused = true;
    dismissAreaHighlightPanels();
}

bool HomeToolbarRootView::areaHighlightPanelsMatchCurrentScreens(const std::vector<DisplayScreen>& screens) const
{
    if (m_areaHighlightPanels.size() != screens.size())
        return false;
    for (std::size_t index = 0; index < screens.size(); ++index) {
        if (m_areaHighlightPanels[index]->frame() != screens[index].frame)
            return false;
    }
    return true;
}

void HomeToolbarRootView::updateAreaHighlightPanel(AreaHighlightPanel& panel, const Rect& screenFrame, const Rect& areaRect)
{
    panel.setContent(screenFrame, areaRect);
}

void HomeToolbarRootView::dismissAreaHighlightPanels()
{
    for (const auto& panel : m_areaHighlightPanels) {
        panel->clearContent();
        panel->close();
    }
    m_areaHighlightPanels.clear();
}

}
