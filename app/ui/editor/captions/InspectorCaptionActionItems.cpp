#include "app/ui/editor/captions/InspectorCaptionActionItems.h"

#include "app/ui/kit/DesignSystem/Components/DSMenu.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSSymbol.h"

#include <QAction>
#include <QMenu>

namespace kestrovane {

namespace InspectorCaptionActionItems {

void add(QMenu& menu, const std::vector<InspectorCaptionAction>& actions)
{
    for (const auto& action : actions) {
        const auto colour = action.destructive ? DS::Colors::System::red : DS::Colors::System::label;
        QAction* item = menu.addAction(QIcon(DSSymbol::pixmap(action.symbol, 16, DS::Colors::toQColor(DS::Colors::resolveForDarkAppearance(colour)))), action.title);
        item->setObjectName(action.id);
        item->setEnabled(action.enabled);
        DSMenu::setDestructive(*item, action.destructive);
        // A disabled item cannot be chosen; the check keeps a programmatic trigger inert too.
        QObject::connect(item, &QAction::triggered, &menu, [enabled = action.enabled, perform = action.perform] {
            if (enabled && perform)
                perform();
        });
    }
}

}

}
