#pragma once

#include "app/state/placement/ToolbarPresentationState.h"

#include <QPointer>

#include <memory>

namespace kestrovane {

class MainWindow;
class NotificationCenter;
class QtWindowSystem;

// The application's main window as the home toolbar's window: showing brings it back and in front
// with the keyboard, hiding takes it off the screen and posts didHideHomeToolbar. The main window
// keeps the size it has, so laying it out again changes nothing. Main thread only.
class MainWindowHomeController final : public HomeWindowControlling {
public:
    MainWindowHomeController(MainWindow&, std::shared_ptr<QtWindowSystem>, NotificationCenter&);

    std::shared_ptr<AppWindow> window() const override;
    void show(bool animated, const HomeToolbarDisplayIntent&) override;
    void reapplyLayout(bool animated) override;
    void hide() override;
    // The main window stays on the display it was put on: there is nothing to stop.
    void stopFollowingActiveApplicationDisplay() override;

private:
    QPointer<MainWindow> m_window;
    std::shared_ptr<QtWindowSystem> m_windowSystem;
    NotificationCenter& m_notifications;
};

}
