#include "app/shell/SettingsWindowController.h"
#include "app/shell/menus/AppCommandMenuCoordinator.h"
#include "app/shell/menus/AppCommandMenuTree.h"
#include "app/shell/menus/KestrovaneAppCommands.h"
#include "app/shell/menus/QtMenuRenderer.h"
#include "app/ui/editor/commands/EditorWindowCommandRegistry.h"

#include "app/ui/settings/SettingsSidebarOptionButton.h"
#include "app/ui/settings/SettingsView.h"
#include "tests/support/QtEventWait.h"
#include "tests/support/ScreenshotFolder.h"
#include "tests/support/X11ApplicationEnvironment.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

// After gtest and Qt: Xlib's macros would break their headers.
#include "tests/support/X11WindowManager.h"

namespace kestrovane::settingsWindowX11Tests {
namespace {

test::X11ApplicationEnvironment* const application
    = static_cast<test::X11ApplicationEnvironment*>(::testing::AddGlobalTestEnvironment(new test::X11ApplicationEnvironment()));

using Tab = SettingsView::Tab;

struct SettingsWindowOnX11 : ::testing::Test {
    SettingsOpener opener;
    int feedbackShown = 0;
    std::optional<SettingsWindowController> controller;
    std::optional<test::X11WindowManager> windowManager;

    void SetUp() override
    {
        if (!application->application)
            GTEST_SKIP() << application->server->failure();
        windowManager.emplace();
        ASSERT_TRUE(windowManager->ready()) << "openbox never started";
        controller.emplace(opener,
            SettingsWindowController::Services {
                .panes = [](Tab tab) -> QWidget* {
                    const std::string_view name = SettingsView::tabName(tab);
                    return new QLabel(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
                },
                .openFeedback = [this] { ++feedbackShown; },
            });
    }
    void TearDown() override
    {
        controller.reset();
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
    }

    bool activeAndShown() const
    {
        QWidget* window = controller->window();
        return window && window->isVisible() && window->isActiveWindow();
    }
    static QPoint availableCentre() { return QGuiApplication::primaryScreen()->availableGeometry().center(); }
};

TEST_F(SettingsWindowOnX11, AShowWhileOpenKeepsTheWindowWithAFreshViewAndAfterACloseMakesANewCentredOne)
{
    EXPECT_EQ(controller->window(), nullptr);
    EXPECT_TRUE(opener.hasWindow());
    opener.open(SettingsOpener::Tab::general);
    ASSERT_TRUE(test::processEventsUntil([&] { return activeAndShown(); })) << "the settings window never became active";
    QPointer<QWidget> first = controller->window();
    EXPECT_EQ(first->objectName().toStdString(), "settings");
    EXPECT_EQ(first->windowTitle().toStdString(), "Settings");
    EXPECT_TRUE(first->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(first->size(), QSize(820, 580));
    EXPECT_EQ(first->minimumSize(), QSize(720, 520));
    EXPECT_EQ(first->geometry().center(), availableCentre());
    EXPECT_EQ(controller->view()->selectedTab(), Tab::general);

    // Moved, resized and on another tab, then shown again on Shortcuts.
    // The X server confirms each move and resize later: the geometry is read once it has.
    const QPoint movedTo = first->pos() + QPoint(37, 21);
    first->move(movedTo);
    first->resize(1000, 700);
    QTest::mouseClick(controller->view()->sidebarButton(Tab::advanced), Qt::LeftButton);
    ASSERT_TRUE(test::processEventsUntil([&] { return first->size() == QSize(1000, 700) && first->pos() == movedTo; }))
        << "the move and resize never settled";
    QPointer<SettingsView> firstView = controller->view();
    opener.open(SettingsOpener::Tab::shortcuts);
    QCoreApplication::processEvents();
    EXPECT_EQ(controller->window(), first.data());
    EXPECT_TRUE(firstView.isNull());
    EXPECT_EQ(controller->view()->selectedTab(), Tab::shortcuts);
    test::processEventsUntil([&] { return first->size() == QSize(820, 580) && first->pos() == movedTo; });
    EXPECT_EQ(first->size(), QSize(820, 580));
    EXPECT_EQ(first->pos(), movedTo);
    EXPECT_TRUE(activeAndShown());

    // Too small a size is refused.
    first->resize(300, 200);
    EXPECT_EQ(first->size(), QSize(720, 520));

    first->close();
    ASSERT_TRUE(test::processEventsUntil([&] { return !first->isVisible(); }));
    EXPECT_EQ(controller->window(), first.data());
    controller->show(Tab::automation);
    EXPECT_TRUE(first.isNull());
    ASSERT_TRUE(test::processEventsUntil([&] { return activeAndShown(); })) << "the new settings window never became active";
    EXPECT_EQ(controller->window()->geometry().center(), availableCentre());
    EXPECT_EQ(controller->view()->selectedTab(), Tab::automation);
    ASSERT_TRUE(test::processEventsUntil([&] { return controller->view()->sidebarButton(Tab::automation)->hasFocus(); }));

    QTest::mouseClick(controller->view()->feedbackButton(), Qt::LeftButton);
    EXPECT_EQ(feedbackShown, 1);
    EXPECT_EQ(controller->view()->selectedTab(), Tab::automation);
    const auto folder = test::screenshotFolder() / "settings";
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(controller->window()->grab().save(QString::fromStdString((folder / "settings-window-x11.png").string())));
}

// Ctrl+W, the application menu's File › Close, closes Settings: a frameless window that draws its own
// close button closes as a titled one does.
TEST_F(SettingsWindowOnX11, CtrlWThroughTheApplicationsMenuClosesSettings)
{
    // As the application's: one parentless bar, which no window shows, whose Close the coordinator
    // targets at the key window.
    QtMenuRenderer renderer;
    QMenuBar global;
    renderer.attach(global);
    renderer.render(AppCommandMenuTree::build({}));
    EditorWindowCommandRegistry registry;
    AppCommandMenuCoordinator coordinator({
        .mainMenu = [&]() -> LiveMainMenu* { return &renderer.mainMenu(); },
        .mirror = [&] { renderer.mirror(); },
        .setApplicationMenuTitle = {},
        .registry = registry,
        .keyWindow = {},
    });

    opener.open(SettingsOpener::Tab::general);
    ASSERT_TRUE(test::processEventsUntil([&] { return activeAndShown(); })) << "the settings window never became active";
    QPointer<QWidget> window = controller->window();
    // What a change of the focus window sets off in the application.
    coordinator.refreshEditorCommandItems();
    const auto* close = renderer.findChild<QAction*>("closeItem");
    ASSERT_TRUE(close);
    EXPECT_TRUE(close->isEnabled()) << "File › Close is greyed over Settings";
    QTest::keyClick(window, Qt::Key_W, Qt::ControlModifier);
    EXPECT_TRUE(test::processEventsUntil([&] { return !window || !window->isVisible(); })) << "Ctrl+W left Settings open";
}

TEST_F(SettingsWindowOnX11, OpenersAskingForCaptionsOrShortcutsGetThoseTabsAndAnyOtherGeneral)
{
    EXPECT_EQ(SettingsWindowController::initialTab(SettingsOpener::Tab::general), Tab::general);
    EXPECT_EQ(SettingsWindowController::initialTab(SettingsOpener::Tab::shortcuts), Tab::shortcuts);
    EXPECT_EQ(SettingsWindowController::initialTab(SettingsOpener::Tab::transcription), Tab::transcription);
    opener.open(SettingsOpener::Tab::transcription);
    ASSERT_TRUE(controller->view());
    EXPECT_EQ(controller->view()->selectedTab(), Tab::transcription);
}

}
}
