#include "app/shell/menus/AppCommandMenuCoordinator.h"
#include "app/shell/menus/AppCommandMenuTree.h"
#include "app/shell/menus/ApplicationMenu.h"
#include "app/shell/menus/KestrovaneAppCommands.h"
#include "app/shell/menus/QtMenuRenderer.h"
#include "app/ui/editor/commands/EditorWindowCommandRegistry.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <gtest/gtest.h>

namespace kestrovane::qtMenuRendererTests {
namespace {

struct Fixture {
    int argc = 1;
    char name[32] = "kv_shell_tests";
    char* argv[2] = { name, nullptr };
    QApplication application { argc, argv };
    QMainWindow window;
    QMenuBar global;
    QtMenuRenderer renderer;
    std::vector<std::string> calls;

    AppCommandMenuTree tree(bool canSave, std::int64_t pendingRecoveryCount = 0)
    {
        auto tree = AppCommandMenuTree::build({ .canSave = canSave, .canSaveAs = canSave, .pendingRecoveryCount = pendingRecoveryCount });
        // The test sees each action through the item it runs from.
        for (auto& menu : tree.menus)
            for (auto& item : menu.items)
                if (item.kind == AppCommandMenuItem::Kind::action)
                    item.action = [this, objectName = item.objectName] { calls.push_back(objectName); };
        return tree;
    }
};

QStringList menuTitles(QMenuBar& bar)
{
    QStringList titles;
    for (auto* action : bar.actions())
        titles << action->text();
    return titles;
}

TEST(QtMenuRenderer, RendersTheTreeIntoEveryBarWithSharedActions)
{
    Fixture fixture;
    auto* applicationMenu = &ApplicationMenu::of(fixture.window);
    fixture.renderer.attach(*fixture.window.menuBar());
    fixture.renderer.render(fixture.tree(true));
    fixture.renderer.attach(fixture.global);

    for (auto* bar : { fixture.window.menuBar(), &fixture.global })
        EXPECT_EQ(menuTitles(*bar), (QStringList { "Kestrovane", "File", "Edit", "Capture", "Help" }));
    // The window's application menu is the one it had, and keeps its place.
    EXPECT_EQ(&ApplicationMenu::of(fixture.window), applicationMenu);
    EXPECT_EQ(fixture.window.menuBar()->actions().front(), applicationMenu->menuAction());

    auto* save = fixture.renderer.findChild<QAction*>("saveItem");
    ASSERT_TRUE(save);
    EXPECT_EQ(save->text(), "Save");
    EXPECT_EQ(save->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
    EXPECT_TRUE(save->isEnabled());
    auto* file = fixture.window.menuBar()->findChild<QMenu*>("fileMenu");
    ASSERT_TRUE(file);
    EXPECT_TRUE(file->actions().contains(save));
    EXPECT_TRUE(fixture.global.findChild<QMenu*>("fileMenu")->actions().contains(save));
    auto* recent = file->findChild<QMenu*>("recentProjectsMenu");
    ASSERT_TRUE(recent);
    EXPECT_EQ(recent->actions().size(), 1);
    EXPECT_FALSE(recent->actions().front()->isEnabled());

    // The shortcut works from the window and fires once, however many bars show the item.
    fixture.window.show();
    fixture.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&fixture.window));
    QTest::keyClick(&fixture.window, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(fixture.calls, (std::vector<std::string> { "saveItem" }));

    // A new tree replaces the menus and their actions.
    fixture.renderer.render(fixture.tree(false, 2));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(fixture.window.menuBar()->findChildren<QMenu*>("fileMenu").size(), 1);
    save = fixture.renderer.findChild<QAction*>("saveItem");
    ASSERT_TRUE(save);
    EXPECT_FALSE(save->isEnabled());
    EXPECT_EQ(fixture.renderer.findChild<QAction*>("recoveryFilesItem")->text(), "Recovery Files (2)");
    fixture.calls.clear();
    QTest::keyClick(&fixture.window, Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(fixture.calls.empty());
}

// A tree rendered again replaces the actions at once: the old ones, whose deletion waits for the event
// loop (which a nested loop holds off), take no key from the new ones meanwhile.
TEST(QtMenuRenderer, AShortcutRightAfterANewTreeRunsTheNewItemOnceWhileTheOldActionsAwaitDeletion)
{
    Fixture fixture;
    fixture.renderer.attach(*fixture.window.menuBar());
    fixture.renderer.render(fixture.tree(true));
    fixture.window.show();
    fixture.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&fixture.window));

    fixture.renderer.render(fixture.tree(true, 1));
    QTest::keyClick(&fixture.window, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(fixture.calls, (std::vector<std::string> { "saveItem" }));
}

// No bar shows while only the home toolbar or a panel is up (a desktop without a global menu): the
// shortcuts still reach the window in front, one shown before the menus were made or after, but not
// past a question that must be answered first.
TEST(QtMenuRenderer, TheShortcutsWorkFromEveryWindowWithoutABarButNotPastAModalQuestion)
{
    struct Case {
        const char* name;
        Qt::WindowType type;
        bool shownBeforeTheMenus;
        Qt::WindowModality modality;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        { "a tool window shown after the menus", Qt::Tool, false, Qt::NonModal, { "saveItem" } },
        { "a tool window shown before the menus", Qt::Tool, true, Qt::NonModal, { "saveItem" } },
        { "a plain window", Qt::Window, false, Qt::NonModal, { "saveItem" } },
        { "a question that must be answered", Qt::Dialog, false, Qt::ApplicationModal, {} },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        Fixture fixture;
        fixture.renderer.attach(fixture.global);
        QWidget toolbar(nullptr, Qt::Tool | Qt::FramelessWindowHint);
        toolbar.resize(200, 60);
        QWidget front(nullptr, testCase.type);
        front.setWindowModality(testCase.modality);
        front.resize(200, 60);
        if (testCase.shownBeforeTheMenus) {
            toolbar.show();
            front.show();
        }
        fixture.renderer.render(fixture.tree(true));
        toolbar.show();
        front.show();
        front.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&front));
        ASSERT_FALSE(fixture.global.isVisible());
        QTest::keyClick(&front, Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(fixture.calls, testCase.calls);
    }
}

// The menus write a shortcut as this desktop does, in the order Settings and the welcome window use:
// Ctrl and Shift as they are, the Super key (which a global shortcut bound for command uses) by its
// name rather than the toolkit's "Meta".
TEST(QtMenuRenderer, ShortcutsReadInTheDesktopsWords)
{
    Fixture fixture;
    QtMenuRenderer renderer;
    KestrovaneAppCommands commands;
    commands.showToolbarHotkey = HotkeyBinding { 23, 0x100 | 0x200 };
    commands.areaScreenshotHotkey = HotkeyBinding { 21, 0x1000 | 0x200 };
    QMenuBar bar;
    renderer.attach(bar);
    renderer.render(AppCommandMenuTree::build(commands));
    struct Case {
        const char* item;
        const char* shown;
    };
    const Case cases[] = {
        { "showToolbarItem", "Super+Shift+5" },
        { "areaScreenshotItem", "Ctrl+Shift+4" },
        { "quitItem", "Ctrl+Q" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.item);
        const auto* action = renderer.findChild<QAction*>(testCase.item);
        ASSERT_TRUE(action);
        EXPECT_EQ(action->shortcut().toString(QKeySequence::NativeText).toStdString(), testCase.shown);
    }
}

TEST(QtMenuRenderer, TheCoordinatorsChangesReachTheToolkit)
{
    Fixture fixture;
    QWidget* key = nullptr;
    EditorWindowCommandRegistry registry { [&] { return key; } };
    AppCommandMenuCoordinator coordinator({
        .mainMenu = [&]() -> LiveMainMenu* { return &fixture.renderer.mainMenu(); },
        .mirror = [&] { fixture.renderer.mirror(); },
        .setApplicationMenuTitle = [&](const std::string& title) { fixture.renderer.setApplicationMenuTitle(title); },
        .registry = registry,
        .keyWindow = [&] { return key; },
    });
    fixture.renderer.setValidator([&](const LiveMenuItem& item) { return std::optional(coordinator.validateMenuItem(item)); });
    fixture.renderer.attach(*fixture.window.menuBar());
    fixture.renderer.render(fixture.tree(true));

    std::vector<std::string> saves;
    QWidget editor;
    registry.registerWindow(editor, EditorCommandActions { .save = [&] { saves.push_back("editor"); }, .canSave = true });
    key = &editor;
    registry.refreshActiveWindow();
    coordinator.refreshEditorCommandItems();
    auto* save = fixture.renderer.findChild<QAction*>("saveItem");
    auto* close = fixture.renderer.findChild<QAction*>("closeItem");
    EXPECT_TRUE(save->isEnabled());
    EXPECT_TRUE(close->isEnabled());
    save->trigger();
    EXPECT_EQ(saves, (std::vector<std::string> { "editor" }));
    EXPECT_TRUE(fixture.calls.empty());

    // Without an editor the menu, as it opens, disables the editor items.
    key = nullptr;
    registry.refreshActiveWindow();
    auto* file = fixture.window.menuBar()->findChild<QMenu*>("fileMenu");
    QMetaObject::invokeMethod(file, "aboutToShow");
    EXPECT_FALSE(save->isEnabled());
    EXPECT_FALSE(close->isEnabled());

    coordinator.applyApplicationMenuTitle("Kestrovane Dev");
    EXPECT_EQ(ApplicationMenu::of(fixture.window).title(), "Kestrovane Dev");
}

}
}
