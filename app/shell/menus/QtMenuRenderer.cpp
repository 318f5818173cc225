#include "app/shell/menus/QtMenuRenderer.h"

#include "app/shell/menus/ApplicationMenu.h"
#include "app/shell/menus/ShortcutTextTranslator.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>

#include <algorithm>

namespace kestrovane {

namespace {

constexpr const char* renderedMenuProperty = "kestrovaneRenderedMenu";

QString qText(const std::string& text)
{
    return QString::fromStdString(text);
}

std::shared_ptr<LiveMenu> liveMenu(const std::string& title, const std::string& objectName, const std::vector<AppCommandMenuItem>& items)
{
    auto menu = std::make_shared<LiveMenu>(LiveMenu { title, objectName, {} });
    for (const auto& item : items) {
        auto live = std::make_shared<LiveMenuItem>(LiveMenuItem {
            .title = item.title,
            .objectName = item.objectName,
            .isSeparator = item.kind == AppCommandMenuItem::Kind::separator,
            .shortcut = item.shortcut,
            .enabled = item.enabled,
            .actionName = {},
            .action = item.action,
            .submenu = nullptr,
        });
        if (item.kind == AppCommandMenuItem::Kind::submenu)
            live->submenu = liveMenu(item.title, item.objectName, item.items);
        menu->items.push_back(std::move(live));
    }
    return menu;
}

void mirrorInto(QAction& action, const LiveMenuItem& item)
{
    action.setText(qText(item.title));
    action.setShortcut(item.shortcut ? item.shortcut->keySequence() : QKeySequence());
    action.setEnabled(item.enabled);
}

}

QtMenuRenderer::QtMenuRenderer(QObject* parent)
    : QObject(parent)
{
    if (auto* application = QCoreApplication::instance())
        application->installEventFilter(this);
    // The shortcuts the menus show read as the desktop writes them.
    ShortcutTextTranslator::install();
}

QtMenuRenderer::~QtMenuRenderer()
{
    delete m_globalBar.data();
}

QtMenuRenderer& QtMenuRenderer::shared()
{
    static auto* renderer = [] {
        auto* made = new QtMenuRenderer();
        // Parentless, the bar is the one the desktop exports as its global menu where it offers one.
        made->m_globalBar = new QMenuBar(nullptr);
        made->m_globalBar->setObjectName("globalMenuBar");
        made->attach(*made->m_globalBar);
        return made;
    }();
    return *renderer;
}

void QtMenuRenderer::render(const AppCommandMenuTree& tree)
{
    m_mainMenu = {};
    m_mainMenu.root = std::make_shared<LiveMenu>();
    for (const auto& menu : tree.menus) {
        auto live = liveMenu(menu.title, menu.objectName, menu.items);
        if (menu.role == AppCommandMenuRole::help)
            m_mainMenu.excluded.push_back(live);
        m_mainMenu.root->items.push_back(std::make_shared<LiveMenuItem>(LiveMenuItem { .title = menu.title, .objectName = menu.objectName, .submenu = live }));
    }
    for (auto& mirror : m_mirrors)
        if (mirror.action) {
            // Its deletion waits for the event loop, which a nested loop can hold off: its shortcut goes
            // now, or a key would find it beside the new item's and run neither ("ambiguous").
            mirror.action->setShortcuts({});
            mirror.action->setEnabled(false);
            mirror.action->deleteLater();
        }
    m_mirrors.clear();
    std::erase_if(m_bars, [](const QPointer<QMenuBar>& bar) { return bar.isNull(); });
    for (auto& bar : m_bars)
        rebuild(*bar);
    lendActionsToShownWindows();
}

void QtMenuRenderer::attach(QMenuBar& bar)
{
    if (std::find(m_bars.begin(), m_bars.end(), &bar) == m_bars.end())
        m_bars.emplace_back(&bar);
    if (m_mainMenu.root) {
        rebuild(bar);
        lendActionsToShownWindows();
    }
}

void QtMenuRenderer::rebuild(QMenuBar& bar)
{
    for (auto* old : bar.findChildren<QMenu*>(Qt::FindDirectChildrenOnly))
        if (old->property(renderedMenuProperty).toBool()) {
            bar.removeAction(old->menuAction());
            old->deleteLater();
        }
    bool first = true;
    for (const auto& top : m_mainMenu.root->items) {
        const auto& menu = *top->submenu;
        QMenu* target = nullptr;
        if (first) {
            // The application menu is the bar's own, which keeps its place first.
            target = &ApplicationMenu::of(bar);
            target->clear();
            target->setTitle(qText(menu.title));
        } else {
            target = bar.addMenu(qText(menu.title));
            target->setObjectName(qText(menu.objectName));
            target->setProperty(renderedMenuProperty, true);
        }
        first = false;
        fill(*target, menu);
    }
}

void QtMenuRenderer::fill(QMenu& target, const LiveMenu& menu)
{
    // A menu kept across renders (the application menu) keeps only its newest validation.
    disconnect(&target, &QMenu::aboutToShow, this, nullptr);
    connect(&target, &QMenu::aboutToShow, this, [this, &menu, root = std::weak_ptr(m_mainMenu.root)] {
        // The model may have been replaced since this menu was made; the menu then goes soon.
        if (root.lock() == m_mainMenu.root)
            validate(menu);
    });
    for (const auto& item : menu.items) {
        if (item->isSeparator) {
            target.addSeparator();
        } else if (item->submenu) {
            auto* submenu = target.addMenu(qText(item->title));
            submenu->setObjectName(qText(item->objectName));
            fill(*submenu, *item->submenu);
        } else {
            target.addAction(actionFor(item));
        }
    }
}

QAction* QtMenuRenderer::actionFor(const std::shared_ptr<LiveMenuItem>& item)
{
    for (const auto& mirror : m_mirrors)
        if (mirror.item.lock() == item && mirror.action)
            return mirror.action;
    auto* action = new QAction(this);
    action->setObjectName(qText(item->objectName));
    // One action serves every bar, so its shortcut is the application's, wherever the focus is.
    action->setShortcutContext(Qt::ApplicationShortcut);
    action->setMenuRole(QAction::NoRole);
    connect(action, &QAction::triggered, this, [weak = std::weak_ptr(item)] {
        // A copy: the action may re-target its own item while it runs.
        if (auto live = weak.lock(); live && live->enabled && live->action)
            std::function<void()>(live->action)();
    });
    mirrorInto(*action, *item);
    m_mirrors.push_back({ item, action });
    return action;
}

void QtMenuRenderer::mirror()
{
    for (const auto& mirror : m_mirrors)
        if (auto item = mirror.item.lock(); item && mirror.action)
            mirrorInto(*mirror.action, *item);
}

void QtMenuRenderer::setApplicationMenuTitle(const std::string& title)
{
    if (m_mainMenu.root && !m_mainMenu.root->items.empty()) {
        m_mainMenu.root->items.front()->title = title;
        m_mainMenu.root->items.front()->submenu->title = title;
    }
    for (const auto& bar : m_bars)
        if (bar)
            ApplicationMenu::of(*bar).setTitle(qText(title));
}

bool QtMenuRenderer::carriesActions(const QWidget& window)
{
    if (!window.isWindow() || qobject_cast<const QMenu*>(&window) || window.windowModality() != Qt::NonModal)
        return false;
    const auto type = window.windowType();
    return type == Qt::Window || type == Qt::Dialog || type == Qt::Tool || type == Qt::Sheet;
}

bool QtMenuRenderer::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (carriesActions(*widget))
            lendActions(*widget);
    }
    return QObject::eventFilter(watched, event);
}

// A widget's actions are shown by it only in a context menu it asks for by policy; our windows ask for
// none, so the actions only make the shortcuts reachable.
void QtMenuRenderer::lendActions(QWidget& window) const
{
    const auto carried = window.actions();
    for (const auto& mirror : m_mirrors)
        if (mirror.action && !carried.contains(mirror.action.data()))
            window.addAction(mirror.action);
}

void QtMenuRenderer::lendActionsToShownWindows() const
{
    for (auto* window : QApplication::topLevelWidgets())
        if (window->isVisible() && carriesActions(*window))
            lendActions(*window);
}

void QtMenuRenderer::validate(const LiveMenu& menu)
{
    if (!m_validator)
        return;
    bool changed = false;
    for (const auto& item : menu.items) {
        if (item->actionName.empty())
            continue;
        if (const auto enabled = m_validator(*item); enabled && *enabled != item->enabled) {
            item->enabled = *enabled;
            changed = true;
        }
    }
    if (changed)
        mirror();
}

}
