#include "app/capture/permissions/CaptureSurfaceSuppressionCoordinator.h"

#include "platform/capture/CaptureSurfaceExclusions.h"
#include "platform/exec/MainExecutor.h"

#include <algorithm>
#include <utility>

namespace kestrovane {

std::shared_ptr<CaptureSurfaceSuppressionCoordinator> CaptureSurfaceSuppressionCoordinator::make(MainExecutor& mainExecutor,
    ExcludedWindowsPublisher publisher)
{
    return std::shared_ptr<CaptureSurfaceSuppressionCoordinator>(new CaptureSurfaceSuppressionCoordinator(mainExecutor, std::move(publisher)));
}

const std::shared_ptr<CaptureSurfaceSuppressionCoordinator>& CaptureSurfaceSuppressionCoordinator::shared()
{
    // Never destroyed: tokens may still reach it while the process exits.
    static const auto* instance = new std::shared_ptr<CaptureSurfaceSuppressionCoordinator>(make(MainExecutor::shared(),
        [](const std::vector<WindowID>& windows) { CaptureSurfaceExclusions::shared().publish({ windows.begin(), windows.end() }); }));
    return *instance;
}

CaptureSurfaceSuppressionCoordinator::CaptureSurfaceSuppressionCoordinator(MainExecutor& mainExecutor, ExcludedWindowsPublisher publisher)
    : m_mainExecutor(mainExecutor)
    , m_publisher(std::move(publisher))
{
}

CaptureSurfaceSuppressionToken CaptureSurfaceSuppressionCoordinator::begin(bool suppressesMenuBarStatusItem, bool hidesWindows)
{
    const Uuid id = Uuid::random();
    m_activeTokens[id] = ActiveToken { suppressesMenuBarStatusItem, hidesWindows };
    refresh("begin");
    return CaptureSurfaceSuppressionToken(id, weak_from_this());
}

void CaptureSurfaceSuppressionCoordinator::refresh(std::string_view)
{
    if (m_activeTokens.empty())
        return;
    bool changed = false;
    for (const auto& window : m_windows) {
        // Noted once per period, so the snapshot always holds the type from before the period.
        m_windowSnapshots.try_emplace(window->serial, WindowSnapshot { window, window->sharingType });
        changed |= apply(*window, WindowSharingType::none);
    }
    if (changed)
        excludedWindowsDidChange();
    reconcileMenuBarStatusItem();
    reconcileWindowHiding();
}

void CaptureSurfaceSuppressionCoordinator::registerWindow(WindowID window)
{
    if (!find(window))
        m_windows.push_back(std::make_shared<RegisteredWindow>(RegisteredWindow { window, WindowSharingType::readOnly, m_nextSerial++ }));
}

void CaptureSurfaceSuppressionCoordinator::unregisterWindow(WindowID window)
{
    const auto registered = std::find_if(m_windows.begin(), m_windows.end(), [&](const auto& candidate) { return candidate->id == window; });
    if (registered == m_windows.end())
        return;
    m_windows.erase(registered);
    std::erase(m_hiddenWindows, window);
    if (std::erase(m_excludedWindows, window) > 0)
        excludedWindowsDidChange();
}

void CaptureSurfaceSuppressionCoordinator::setSharingType(WindowID window, WindowSharingType type)
{
    if (auto* registered = find(window); registered && apply(*registered, type))
        excludedWindowsDidChange();
}

std::optional<WindowSharingType> CaptureSurfaceSuppressionCoordinator::sharingType(WindowID window) const
{
    const auto* registered = find(window);
    return registered ? std::optional(registered->sharingType) : std::nullopt;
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
    reconcileWindowHiding();
}

void CaptureSurfaceSuppressionCoordinator::setWindowHidingHook(WindowHidingHook hook)
{
    m_windowHidingHook = std::move(hook);
}

void CaptureSurfaceSuppressionCoordinator::reconcileWindowHiding()
{
    const bool wanted = std::any_of(m_activeTokens.begin(), m_activeTokens.end(), [](const auto& entry) { return entry.second.hidesWindows; });
    if (!wanted) {
        // Only what was hidden for the captures is shown again: a window the user hid stays hidden.
        for (const auto window : std::exchange(m_hiddenWindows, {})) {
            if (m_windowHidingHook)
                m_windowHidingHook(window, false);
        }
        return;
    }
    for (const auto& window : m_windows) {
        if (std::find(m_hiddenWindows.begin(), m_hiddenWindows.end(), window->id) != m_hiddenWindows.end())
            continue;
        m_hiddenWindows.push_back(window->id);
        if (m_windowHidingHook)
            m_windowHidingHook(window->id, true);
    }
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
    bool changed = false;
    for (const auto& [serial, snapshot] : m_windowSnapshots) {
        // A window closed during the period is gone, and its number may already be another window's.
        if (const auto window = snapshot.window.lock())
            changed |= apply(*window, snapshot.sharingType);
    }
    m_windowSnapshots.clear();
    if (changed)
        excludedWindowsDidChange();
}

bool CaptureSurfaceSuppressionCoordinator::apply(RegisteredWindow& window, WindowSharingType type)
{
    if (window.sharingType == type)
        return false;
    window.sharingType = type;
    if (type == WindowSharingType::none)
        m_excludedWindows.push_back(window.id);
    else
        std::erase(m_excludedWindows, window.id);
    return true;
}

void CaptureSurfaceSuppressionCoordinator::excludedWindowsDidChange()
{
    if (m_publisher)
        m_publisher(m_excludedWindows);
    m_excludedWindowsChanged.emit();
}

CaptureSurfaceSuppressionCoordinator::RegisteredWindow* CaptureSurfaceSuppressionCoordinator::find(WindowID window) const
{
    const auto found = std::find_if(m_windows.begin(), m_windows.end(), [&](const auto& candidate) { return candidate->id == window; });
    return found == m_windows.end() ? nullptr : found->get();
}

}
