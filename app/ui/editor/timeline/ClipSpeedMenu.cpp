#include "app/ui/editor/timeline/ClipSpeedMenu.h"

#include "app/ui/editor/timeline/ClipSpeedRules.h"
#include "platform/text/Localizer.h"

#include <QActionGroup>
#include <QMenu>

namespace kestrovane::ClipSpeedMenu {

QMenu* make(double selectedSpeed, std::function<void(double)> setSpeed, QWidget* parent)
{
    auto* menu = new QMenu(QString::fromStdString(Localizer::shared().localizedString("Speed")), parent);
    menu->setObjectName(identifier);
    auto* group = new QActionGroup(menu);
    group->setExclusive(true);
    const auto choices = ClipSpeedRules::menuChoices(selectedSpeed);
    for (const double speed : choices.choices) {
        auto* action = menu->addAction(QString::fromStdString(ClipSpeedRules::speedText(speed)));
        action->setCheckable(true);
        action->setChecked(speed == choices.selected);
        action->setData(speed);
        group->addAction(action);
        QObject::connect(action, &QAction::triggered, menu, [setSpeed, speed] { setSpeed(speed); });
    }
    return menu;
}

}
