#include "app/shell/MainWindowHomeController.h"

#include "app/shell/MainWindow.h"
#include "app/shell/QtWindowSystem.h"
#include "app/state/menu/AppNotificationName.h"
#include "app/state/windows/AppWindow.h"
#include "app/state/windows/KestrovaneWindowID.h"
#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"
#include "platform/exec/NotificationCenter.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace kestrovane::mainWindowHomeControllerTests {

TEST(MainWindowHomeController, TheMainWindowIsTheToolbarWindowShownAndHiddenThroughIt)
{
    int argc = 1;
    char name[] = "kv_shell_tests";
    char* argv[] = { name, nullptr };
    QApplication application(argc, argv);
    ManualClock clock;
    MainExecutor executor { clock };
    NotificationCenter notifications { executor };
    auto windowSystem = std::make_shared<QtWindowSystem>();
    int hiddenNotices = 0;
    auto observation = notifications.addObserver(AppNotificationName::didHideHomeToolbar, [&](const std::any&) { ++hiddenNotices; });

    auto window = std::make_unique<MainWindow>();
    MainWindowHomeController controller(*window, windowSystem, notifications);
    ASSERT_TRUE(controller.window());
    EXPECT_EQ(controller.window()->identifier(), KestrovaneWindowID::main);
    EXPECT_EQ(controller.window(), windowSystem->window(*window));

    controller.show(false, HomeToolbarDisplayIntent::current());
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(controller.window()->isVisible());
    executor.runUntilIdle();
    EXPECT_EQ(hiddenNotices, 0);

    controller.hide();
    executor.runUntilIdle();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(hiddenNotices, 1);

    // A minimized window comes back.
    window->showMinimized();
    controller.show(false, HomeToolbarDisplayIntent::current());
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isMinimized());

    // Once the window is gone there is nothing to show or hide.
    window.reset();
    EXPECT_FALSE(controller.window());
    controller.hide();
    executor.runUntilIdle();
    EXPECT_EQ(hiddenNotices, 1);
}

}
