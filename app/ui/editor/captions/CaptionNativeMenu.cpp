#include "app/ui/editor/captions/CaptionNativeMenu.h"

#include <QAction>
#include <QMenu>
#include <QTextEdit>

namespace kestrovane {

namespace CaptionNativeMenu {

QMenu* build(QTextEdit& field, const std::vector<InspectorCaptionAction>& actions, std::function<bool()> captionExists)
{
    QMenu* menu = field.createStandardContextMenu();
    if (!menu)
        menu = new QMenu(&field);
    if (actions.empty())
        return menu;
    menu->addSeparator();
    for (const auto& action : actions) {
        QAction* item = menu->addAction(action.title);
        item->setObjectName(action.id);
        item->setEnabled(action.enabled);
        QObject::connect(item, &QAction::triggered, menu, [enabled = action.enabled, perform = action.perform, captionExists] {
            if (enabled && perform && (!captionExists || captionExists()))
                perform();
        });
    }
    return menu;
}

}

}
