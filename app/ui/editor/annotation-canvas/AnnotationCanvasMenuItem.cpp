#include "app/ui/editor/annotation-canvas/AnnotationCanvasMenuItem.h"

#include "app/ui/kit/DesignSystem/Components/DSMenu.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>

namespace kestrovane {

void AnnotationCanvasMenuItem::fill(QMenu& menu, const std::vector<AnnotationCanvasMenuItem>& items)
{
    for (const AnnotationCanvasMenuItem& item : items) {
        if (item.role == Role::separator) {
            menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(QString::fromStdString(item.title));
        if (!item.shortcut.empty()) {
            // Shown beside the title only: a live shortcut would take the key from the canvas's handling.
            action->setShortcut(QKeySequence(QString::fromStdString(item.shortcut)));
            action->setShortcutContext(Qt::WidgetShortcut);
            action->setShortcutVisibleInContextMenu(true);
        }
        DSMenu::setDestructive(*action, item.role == Role::destructive);
        QObject::connect(action, &QAction::triggered, &menu, [run = item.action] {
            if (run)
                run();
        });
    }
}

}
