#include "app/ui/kit/DesignSystem/Components/DSMenu.h"

#include "app/ui/kit/DesignSystem/DSColors.h"

#include <QAction>
#include <QStyleOptionMenuItem>

namespace kestrovane {

namespace {

constexpr const char* destructiveProperty = "kestrovaneDestructive";

}

DSMenu::DSMenu(QWidget* parent)
    : QMenu(parent)
{
}

void DSMenu::setDestructive(QAction& action, bool destructive)
{
    action.setProperty(destructiveProperty, destructive);
}

bool DSMenu::isDestructive(const QAction& action)
{
    return action.property(destructiveProperty).toBool();
}

QColor DSMenu::destructiveColor()
{
    return DS::Colors::toQColor(DS::Colors::resolveForDarkAppearance(DS::Colors::System::red));
}

void DSMenu::initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const
{
    QMenu::initStyleOption(option, action);
    if (!action || !isDestructive(*action) || !action->isEnabled())
        return;
    for (const auto role : { QPalette::Text, QPalette::ButtonText, QPalette::WindowText, QPalette::HighlightedText })
        option->palette.setColor(role, destructiveColor());
}

}
