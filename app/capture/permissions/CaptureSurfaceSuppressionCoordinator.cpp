#include "app/capture/permissions/CaptureSurfaceSuppressionCoordinator.h"

#include "platform/exec/MainExecutor.h"

#include <algorithm>

namespace kestrovane {

std::shared_ptr<CaptureSurfaceSuppressionCoordinator> CaptureSurfaceSuppressionCoordinator::make(MainExecutor& mainExecutor)
{
    return std::shared_ptr<CaptureSurfaceSuppressionCoordinator>(new CaptureSurfaceSuppressionCoordinator(mainExecutor));
}

const std::shared_ptr<CaptureSurfaceSuppressionCoordinator>& CaptureSurfaceSuppressionCoordinator::shared()
{
    // Never destroyed: tokens may still reach it while the process exits.
    static const auto* instance = new std::shared_ptr<CaptureSurfaceSuppressionCoordinator>(make(MainExecutor::shared()));
    return *instance;
}

CaptureSurfaceSuppressionCoordinator::CaptureSurfaceSuppressionCoordinator(MainExecutor& mainExecutor)
    : m_mainExecutor(mainExecutor)
{
}

CaptureSurfaceSuppressionToken CaptureSurfaceSuppressionCoordinator::begin(bool suppressesMenuBarStatusItem)
{
    const Uuid id = Uuid::random();
    m_activeTokens[id] = ActiveToken { suppressesMenuBarStatusItem };
    refresh("begin");
    return CaptureSurfaceSuppressionToken(id, weak_from_this());
}

void CaptureSurfaceSuppressionCoordinator::refresh(std::string_view)
{
    if (m_activeTokens.empty())
        return;
    bool changed = false;
    for (WindowID window : m_windows) {
        if (std::find(m_excludedWindows.begin(), m_excludedWindows.end(), window) != m_excludedWindows.end())
            continue;
        m_excludedWindows.push_back(window);
        changed = true;
    }
    if (changed)
        m_excludedWindowsChanged.emit();
    reconcileMenuBarStatusItem();
}

void CaptureSurfaceSuppressionCoordinator::registerWindow(WindowID window)
{
    if (std::find(m_windows.begin(), m_windows.end(), window) == m_windows.end())
        m_windows.push_back(window);
}

void CaptureSurfaceSuppressionCoordinator::unregisterWindow(WindowID window)
{
    std::erase(m_windows, window);
    setSharingReadOnly(window);
}

void CaptureSurfaceSuppressionCoordinator::setSharingReadOnly(WindowID window)
{
    if (std::erase(m_excludedWindows, window) > 0)
        m_excludedWindowsChanged.emit();
}

void CaptureSurfaceSuppressionCoordinator::setMenuBarStatusItemHook(MenuBarStatusItemHook hook)
{
    m_menuBarStatusItemHook = std::move(hook);
}

void CaptureSurfaceSuppressionCoordinator::endToken(const Uuid& id)
{
    const bool removed = m_activeTokens.erase(id) > 0;
    if (removed && !m_activeTokens.empty()) {
        refresh("end");
        return;
    }
    if (removed)
        restoreSuppressedWindows();
    reconcileMenuBarStatusItem();
}

void CaptureSurfaceSuppressionCoordinator::reconcileMenuBarStatusItem()
{
    const bool wanted = std::any_of(m_activeTokens.begin(), m_activeTokens.end(),
        [](const auto& entry) { return entry.second.suppressesMenuBarStatusItem; });
    if (wanted == m_isMenuBarStatusItemSuppressed)
        return;
    m_isMenuBarStatusItemSuppressed = wanted;
    if (m_menuBarStatusItemHook)
        m_menuBarStatusItemHook(wanted);
}

void CaptureSurfaceSuppressionCoordinator::restoreSuppressedWindows()
{
    if (m_excludedWindows.empty())
        return;
    m_excludedWindows.clear();
    m_excludedWindowsChanged.emit();
}

}
