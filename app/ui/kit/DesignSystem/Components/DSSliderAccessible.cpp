#include "app/ui/kit/DesignSystem/Components/DSSliderAccessible.h"

namespace kestrovane {

DSSliderAccessible::DSSliderAccessible(QWidget& slider, Model model)
    : DSLeafAccessible(&slider, QAccessible::Slider)
    , m_model(std::move(model))
{
}

void* DSSliderAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::ValueInterface)
        return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QString DSSliderAccessible::text(QAccessible::Text kind) const
{
    if (kind == QAccessible::Name && m_model.name)
        return m_model.name();
    if (kind == QAccessible::Value)
        return m_model.valueText();
    return QAccessibleWidget::text(kind);
}

QStringList DSSliderAccessible::actionNames() const
{
    QStringList names = QAccessibleWidget::actionNames() << increaseAction() << decreaseAction();
    for (const auto& [name, action] : m_model.namedActions)
        names << name;
    return names;
}

void DSSliderAccessible::doAction(const QString& name)
{
    if (name == increaseAction())
        return m_model.increase();
    if (name == decreaseAction())
        return m_model.decrease();
    for (const auto& [named, action] : m_model.namedActions) {
        if (named == name)
            return action();
    }
    QAccessibleWidget::doAction(name);
}

}
