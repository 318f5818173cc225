#include "app/shell/menus/AppCommandMenuCoordinator.h"
#include "app/ui/editor/commands/EditorWindowCommandRegistry.h"
#include "app/ui/kit/Utilities/StandardWindowButtons.h"
#include "app/ui/kit/Utilities/WindowConfigurator.h"

#include <QApplication>
#include <QDialog>
#include <QWidget>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrovane::appCommandMenuCoordinatorTests {
namespace {

std::shared_ptr<LiveMenuItem> entry(const std::string& title, std::optional<MenuShortcut> shortcut = std::nullopt)
{
    auto item = std::make_shared<LiveMenuItem>();
    item->title = title;
    item->shortcut = shortcut;
    item->actionName = "framework:";
    item->action = [] { };
    return item;
}

std::shared_ptr<LiveMenu> menu(const std::string& title, std::vector<std::shared_ptr<LiveMenuItem>> items)
{
    return std::make_shared<LiveMenu>(LiveMenu { title, {}, std::move(items) });
}

MenuShortcut ctrl(char key, Qt::KeyboardModifiers more = {})
{
    return { key, Qt::ControlModifier | more };
}

// A main menu as the desktop may build it: a decoy File menu, the real one, an Edit menu with every
// kind of z item, and Window, Help and Services menus that hold look-alike items.
struct Fixture {
    int argc = 1;
    char name[32] = "kv_shell_tests";
    char* argv[2] = { name, nullptr };
    QApplication application { argc, argv };
    QWidget* key = nullptr;
    EditorWindowCommandRegistry registry { [this] { return key; } };
    int mirrors = 0;

    std::shared_ptr<LiveMenu> decoyFile = menu("File", { entry("Save", ctrl('s')), entry("Close", ctrl('w')) });
    std::shared_ptr<LiveMenu> file = menu("File", { entry("Open Project…", ctrl('o')), entry("Close", ctrl('w')), entry("Save", ctrl('s')),
        entry("Save As…", ctrl('s', Qt::ShiftModifier)), entry("Revert") });
    std::shared_ptr<LiveMenu> edit = menu("Edit", { entry("Undo", ctrl('z')), entry("Redo", ctrl('z', Qt::ShiftModifier)), entry("Redo Capital", ctrl('Z')),
        entry("Undo Option", ctrl('z', Qt::AltModifier)), entry("Plain z", MenuShortcut { 'z', Qt::MetaModifier }), entry("Cut", ctrl('x')) });
    std::shared_ptr<LiveMenu> window = menu("Window", { entry("Close", ctrl('w')), entry("Undo", ctrl('z')), entry("Redo", ctrl('z', Qt::ShiftModifier)) });
    std::shared_ptr<LiveMenu> help = menu("Help", { entry("Open Project…"), entry("Save", ctrl('s')) });
    std::shared_ptr<LiveMenu> services = menu("Services", { entry("Save As…") });
    LiveMainMenu main;
    AppCommandMenuCoordinator coordinator { AppCommandMenuCoordinator::Services {
        .mainMenu = [this] { return &main; },
        .mirror = [this] { ++mirrors; },
        .setApplicationMenuTitle = {},
        .registry = registry,
        .keyWindow = [this] { return key; },
    } };

    Fixture()
    {
        main.root = menu("", {});
        for (const auto& submenu : { help, decoyFile, window, file, edit, services }) {
            auto top = entry(submenu->title);
            top->submenu = submenu;
            main.root->items.push_back(top);
        }
        main.root->items.insert(main.root->items.begin() + 2, entry("No submenu"));
        main.excluded = { window, help, services };
    }

    std::vector<std::string> actionNames(const LiveMenu& live) const
    {
        std::vector<std::string> names;
        for (const auto& item : live.items)
            names.push_back(item->actionName);
        return names;
    }
};

TEST(AppCommandMenuCoordinator, FindsTheMenusAmongTheCandidates)
{
    Fixture fixture;
    const auto candidates = AppCommandMenuCoordinator::editorCommandMenus(fixture.main.root.get(), fixture.main.excluded);
    EXPECT_EQ(candidates, (std::vector<LiveMenu*> { fixture.decoyFile.get(), fixture.file.get(), fixture.edit.get() }));
    EXPECT_EQ(AppCommandMenuCoordinator::findFileMenu(fixture.main.root.get(), fixture.main.excluded), fixture.file.get());
    EXPECT_EQ(AppCommandMenuCoordinator::findEditMenu(fixture.main.root.get(), fixture.main.excluded), fixture.edit.get());
    // Without the exclusions the Help and Window menus' look-alikes would come first.
    EXPECT_EQ(AppCommandMenuCoordinator::findFileMenu(fixture.main.root.get(), {}), fixture.help.get());
    EXPECT_EQ(AppCommandMenuCoordinator::findEditMenu(fixture.main.root.get(), {}), fixture.window.get());
    EXPECT_EQ(AppCommandMenuCoordinator::findFileMenu(nullptr, {}), nullptr);
    EXPECT_TRUE(AppCommandMenuCoordinator::editorCommandMenus(nullptr, {}).empty());
}

TEST(AppCommandMenuCoordinator, RetargetsOnlyTheEditorItemsAndRepeatsToTheSameState)
{
    Fixture fixture;
    QWidget editor;
    fixture.registry.registerWindow(editor, EditorCommandActions { .canSave = true, .canUndo = true, .canRedo = false });
    fixture.key = &editor;
    fixture.registry.refreshActiveWindow();

    fixture.coordinator.refreshEditorCommandItems();
    const auto framework = std::string("framework:");
    EXPECT_EQ(fixture.actionNames(*fixture.file),
        (std::vector<std::string> { framework, "closeKeyWindow:", "saveEditor:", "saveEditorAs:", framework }));
    EXPECT_EQ(fixture.actionNames(*fixture.edit), (std::vector<std::string> { "undoEditor:", "redoEditor:", "redoEditor:", "undoEditor:", framework, framework }));
    for (const auto& untouched : { fixture.decoyFile, fixture.window, fixture.help, fixture.services })
        for (const auto& item : untouched->items)
            EXPECT_EQ(item->actionName, framework) << untouched->title << " " << item->title;

    const auto enabled = [](const LiveMenu& live) {
        std::vector<bool> states;
        for (const auto& item : live.items)
            states.push_back(item->enabled);
        return states;
    };
    EXPECT_EQ(enabled(*fixture.file), (std::vector<bool> { true, true, true, true, true }));
    EXPECT_EQ(enabled(*fixture.edit), (std::vector<bool> { true, false, false, true, true, true }));
    EXPECT_GT(fixture.mirrors, 0);

    const auto fileBefore = fixture.actionNames(*fixture.file);
    const auto editBefore = enabled(*fixture.edit);
    fixture.coordinator.refreshEditorCommandItems();
    fixture.coordinator.refreshEditorCommandItems();
    EXPECT_EQ(fixture.actionNames(*fixture.file), fileBefore);
    EXPECT_EQ(enabled(*fixture.edit), editBefore);

    // With no editor, the editor items are disabled, and so is Close without a key window.
    fixture.key = nullptr;
    fixture.registry.refreshActiveWindow();
    fixture.coordinator.refreshEditorCommandItems();
    EXPECT_EQ(enabled(*fixture.file), (std::vector<bool> { true, false, false, false, true }));
    EXPECT_EQ(enabled(*fixture.edit), (std::vector<bool> { false, false, false, false, true, true }));
}

TEST(AppCommandMenuCoordinator, CloseNeedsAKeyWindowWithACloseButton)
{
    Fixture fixture;
    QWidget plain;
    QWidget frameless(nullptr, Qt::FramelessWindowHint);
    QWidget customised(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    QWidget customisedWithClose(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    QDialog dialog;
    // As an editor and Settings are: frameless, with the close button they draw themselves.
    QWidget drawnClose(nullptr, Qt::Window | Qt::FramelessWindowHint);
    StandardWindowButtons::of(drawnClose);
    // As a floating bar is: its drawn buttons hidden.
    QWidget drawnCloseHidden(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    StandardWindowButtons::of(drawnCloseHidden);
    WindowConfigurator::setStandardButtonsHidden(drawnCloseHidden, true);
    const struct {
        const char* name;
        QWidget* key;
        bool canClose;
    } cases[] = {
        { "no key window", nullptr, false },
        { "a plain window", &plain, true },
        { "a frameless window", &frameless, false },
        { "a title bar without a close button", &customised, false },
        { "a title bar with a close button", &customisedWithClose, true },
        { "a dialog", &dialog, true },
        { "a frameless window showing the close button it draws", &drawnClose, true },
        { "a frameless window whose drawn close button is hidden", &drawnCloseHidden, false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        fixture.key = testCase.key;
        fixture.coordinator.refreshEditorCommandItems();
        EXPECT_EQ(fixture.file->item("Close")->enabled, testCase.canClose);
        EXPECT_EQ(fixture.coordinator.validateMenuItem(*fixture.file->item("Close")), testCase.canClose);
    }
}

TEST(AppCommandMenuCoordinator, ValidationAndActionsGoThroughTheRegistry)
{
    Fixture fixture;
    std::vector<std::string> calls;
    QWidget editor;
    fixture.registry.registerWindow(editor, EditorCommandActions {
        .save = [&] { calls.push_back("save"); },
        .saveAs = [&] { calls.push_back("saveAs"); },
        .undo = [&] { calls.push_back("undo"); },
        .redo = [&] { calls.push_back("redo"); },
        .canSave = false,
        .canUndo = true,
        .canRedo = true,
    });
    fixture.key = &editor;
    fixture.registry.refreshActiveWindow();
    fixture.coordinator.refreshEditorCommandItems();

    EXPECT_FALSE(fixture.coordinator.validateMenuItem(*fixture.file->item("Save")));
    EXPECT_TRUE(fixture.coordinator.validateMenuItem(*fixture.file->item("Save As…")));
    EXPECT_TRUE(fixture.coordinator.validateMenuItem(*fixture.edit->item("Undo")));
    EXPECT_TRUE(fixture.coordinator.validateMenuItem(*fixture.file->item("Revert")));
    EXPECT_TRUE(fixture.coordinator.validateMenuItem(LiveMenuItem {}));

    for (const char* title : { "Save", "Save As…" })
        fixture.file->item(title)->action();
    for (const char* title : { "Undo", "Redo" })
        fixture.edit->item(title)->action();
    EXPECT_EQ(calls, (std::vector<std::string> { "save", "saveAs", "undo", "redo" }));

    // Close asks the key window to close.
    editor.show();
    fixture.file->item("Close")->action();
    EXPECT_FALSE(editor.isVisible());
}

}
}
