#include "app/shell/menus/AppCommandMenuCoordinator.h"

#include "app/shell/menus/QtMenuRenderer.h"
#include "app/ui/editor/commands/EditorWindowCommandRegistry.h"
#include "app/ui/kit/Utilities/StandardWindowButtons.h"
#include "platform/text/Localizer.h"

#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <cstring>

namespace kestrovane {

namespace {

// Command, as the main menu writes it, is the Ctrl key.
bool isCommandZ(const LiveMenuItem& item)
{
    return item.shortcut && (item.shortcut->key == 'z' || item.shortcut->key == 'Z') && item.shortcut->modifiers.testFlag(Qt::ControlModifier);
}

bool isUndoItem(const LiveMenuItem& item)
{
    return isCommandZ(item) && !item.shortcut->modifiers.testFlag(Qt::ShiftModifier) && item.shortcut->key != 'Z';
}

bool isRedoItem(const LiveMenuItem& item)
{
    return isCommandZ(item) && (item.shortcut->modifiers.testFlag(Qt::ShiftModifier) || item.shortcut->key == 'Z');
}

bool hasItem(const LiveMenu& menu, bool (*matches)(const LiveMenuItem&))
{
    return std::any_of(menu.items.begin(), menu.items.end(), [matches](const auto& item) { return matches(*item); });
}

}

AppCommandMenuCoordinator::AppCommandMenuCoordinator(Services services)
    : m_services(std::move(services))
{
    if (!m_services.keyWindow)
        m_services.keyWindow = [] { return QApplication::activeWindow(); };
}

AppCommandMenuCoordinator& AppCommandMenuCoordinator::shared()
{
    static AppCommandMenuCoordinator coordinator(Services {
        .mainMenu = []() -> LiveMainMenu* {
            auto& menu = QtMenuRenderer::shared().mainMenu();
            return menu.root ? &menu : nullptr;
        },
        .mirror = [] { QtMenuRenderer::shared().mirror(); },
        .setApplicationMenuTitle = [](const std::string& title) { QtMenuRenderer::shared().setApplicationMenuTitle(title); },
        .registry = EditorWindowCommandRegistry::shared(),
        .keyWindow = {},
    });
    return coordinator;
}

std::vector<LiveMenu*> AppCommandMenuCoordinator::editorCommandMenus(const LiveMenu* mainMenu, const std::vector<std::shared_ptr<LiveMenu>>& excluding)
{
    std::vector<LiveMenu*> menus;
    if (!mainMenu)
        return menus;
    for (const auto& item : mainMenu->items) {
        if (!item->submenu)
            continue;
        const bool excluded = std::any_of(excluding.begin(), excluding.end(), [&](const auto& menu) { return menu == item->submenu; });
        if (!excluded)
            menus.push_back(item->submenu.get());
    }
    return menus;
}

LiveMenu* AppCommandMenuCoordinator::findFileMenu(const LiveMenu* mainMenu, const std::vector<std::shared_ptr<LiveMenu>>& excluding)
{
    const auto openTitle = Localizer::shared().localizedString("Open Project…");
    const auto saveTitle = Localizer::shared().localizedString("Save");
    for (auto* menu : editorCommandMenus(mainMenu, excluding))
        if (menu->item(openTitle) && menu->item(saveTitle))
            return menu;
    return nullptr;
}

LiveMenu* AppCommandMenuCoordinator::findEditMenu(const LiveMenu* mainMenu, const std::vector<std::shared_ptr<LiveMenu>>& excluding)
{
    for (auto* menu : editorCommandMenus(mainMenu, excluding))
        if (hasItem(*menu, isUndoItem) && hasItem(*menu, isRedoItem))
            return menu;
    return nullptr;
}

void AppCommandMenuCoordinator::target(LiveMenuItem& item, const char* actionName, void (AppCommandMenuCoordinator::*action)(), bool enabled)
{
    item.actionName = actionName;
    item.action = [this, action] { (this->*action)(); };
    item.enabled = enabled;
}

void AppCommandMenuCoordinator::refreshEditorCommandItems()
{
    auto* main = m_services.mainMenu ? m_services.mainMenu() : nullptr;
    if (!main)
        return;
    const auto& registry = m_services.registry;
    if (auto* file = findFileMenu(main->root.get(), main->excluded)) {
        const auto save = Localizer::shared().localizedString("Save");
        const auto saveAs = Localizer::shared().localizedString("Save As…");
        const auto close = Localizer::shared().localizedString("Close");
        for (const auto& item : file->items) {
            if (item->isSeparator)
                continue;
            if (item->title == save)
                target(*item, saveEditorAction, &AppCommandMenuCoordinator::saveEditor, registry.canSave().get());
            else if (item->title == saveAs)
                target(*item, saveEditorAsAction, &AppCommandMenuCoordinator::saveEditorAs, registry.canSaveAs().get());
            else if (item->title == close)
                target(*item, closeKeyWindowAction, &AppCommandMenuCoordinator::closeKeyWindow, keyWindowCanClose());
        }
    }
    if (auto* edit = findEditMenu(main->root.get(), main->excluded)) {
        for (const auto& item : edit->items) {
            if (!isCommandZ(*item))
                continue;
            if (isUndoItem(*item))
                target(*item, undoEditorAction, &AppCommandMenuCoordinator::undoEditor, registry.canUndo().get());
            else
                target(*item, redoEditorAction, &AppCommandMenuCoordinator::redoEditor, registry.canRedo().get());
        }
    }
    if (m_services.mirror)
        m_services.mirror();
}

void AppCommandMenuCoordinator::applyApplicationMenuTitle(const std::string& title)
{
    if (m_services.setApplicationMenuTitle)
        m_services.setApplicationMenuTitle(title);
}

bool AppCommandMenuCoordinator::validateMenuItem(const LiveMenuItem& item) const
{
    const auto& registry = m_services.registry;
    const auto& action = item.actionName;
    if (action == saveEditorAction)
        return registry.canSave().get();
    if (action == saveEditorAsAction)
        return registry.canSaveAs().get();
    if (action == undoEditorAction)
        return registry.canUndo().get();
    if (action == redoEditorAction)
        return registry.canRedo().get();
    if (action == closeKeyWindowAction)
        return keyWindowCanClose();
    return true;
}

bool AppCommandMenuCoordinator::keyWindowCanClose() const
{
    QWidget* key = m_services.keyWindow();
    if (!key)
        return false;
    // Our windows draw their own title bar (an editor's, Settings'): one that shows its close button
    // closes as a titled window does; one that hides it (a floating bar, onboarding) does not.
    if (const auto* buttons = StandardWindowButtons::find(*key->window())) {
        const auto* close = buttons->button(StandardWindowButtons::Kind::close);
        return close && close->isEnabled();
    }
    const auto flags = key->window()->windowFlags();
    if (flags.testFlag(Qt::FramelessWindowHint) || key->window()->windowType() == Qt::Popup || key->window()->windowType() == Qt::ToolTip)
        return false;
    // A window that customises its title bar has a close button only when it asks for one.
    return !flags.testFlag(Qt::CustomizeWindowHint) || flags.testFlag(Qt::WindowCloseButtonHint);
}

void AppCommandMenuCoordinator::saveEditor()
{
    auto& registry = m_services.registry;
    registry.refreshActiveWindow();
    if (const auto& actions = registry.activeActions(); actions && actions->save)
        actions->save();
}

void AppCommandMenuCoordinator::saveEditorAs()
{
    auto& registry = m_services.registry;
    registry.refreshActiveWindow();
    if (const auto& actions = registry.activeActions(); actions && actions->saveAs)
        actions->saveAs();
}

void AppCommandMenuCoordinator::undoEditor()
{
    m_services.registry.undo();
}

void AppCommandMenuCoordinator::redoEditor()
{
    m_services.registry.redo();
}

void AppCommandMenuCoordinator::closeKeyWindow()
{
    if (QWidget* key = m_services.keyWindow())
        key->window()->close();
}

}
