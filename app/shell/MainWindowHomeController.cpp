#include "app/shell/MainWindowHomeController.h"

#include "app/shell/MainWindow.h"
#include "app/shell/QtWindowSystem.h"
#include "app/state/menu/AppNotificationName.h"
#include "platform/exec/NotificationCenter.h"

namespace kestrovane {

MainWindowHomeController::MainWindowHomeController(MainWindow& window, std::shared_ptr<QtWindowSystem> windowSystem, NotificationCenter& notifications)
    : m_window(&window)
    , m_windowSystem(std::move(windowSystem))
    , m_notifications(notifications)
{
}

std::shared_ptr<AppWindow> MainWindowHomeController::window() const
{
    return m_window ? m_windowSystem->window(*m_window) : nullptr;
}

void MainWindowHomeController::show(bool, const HomeToolbarDisplayIntent&)
{
    if (!m_window)
        return;
    m_window->showNormal();
    m_window->raise();
    m_window->activateWindow();
}

void MainWindowHomeController::reapplyLayout(bool)
{
}

void MainWindowHomeController::hide()
{
    if (!m_window)
        return;
    m_window->hide();
    m_notifications.post(AppNotificationName::didHideHomeToolbar, {});
}

void MainWindowHomeController::stopFollowingActiveApplicationDisplay()
{
}

}
