#include "app/ui/kit/DesignSystem/Components/FloatingBarButtonAccessible.h"

#include <QAbstractButton>

namespace kestrovane {

FloatingBarButtonAccessible::FloatingBarButtonAccessible(QAbstractButton& button, std::function<QString()> label, std::function<QString()> value,
    std::function<QString()> hint)
    : DSLeafAccessible(&button, QAccessible::Button)
    , m_button(button)
    , m_label(std::move(label))
    , m_value(std::move(value))
    , m_hint(std::move(hint))
{
}

QString FloatingBarButtonAccessible::text(QAccessible::Text kind) const
{
    switch (kind) {
    case QAccessible::Name:
        return m_label();
    case QAccessible::Value:
        return m_value ? m_value() : QString();
    case QAccessible::Description:
        return m_hint ? m_hint() : QString();
    default:
        return QAccessibleWidget::text(kind);
    }
}

QStringList FloatingBarButtonAccessible::actionNames() const
{
    return QAccessibleWidget::actionNames() << pressAction();
}

void FloatingBarButtonAccessible::doAction(const QString& name)
{
    if (name == pressAction() && m_button.isEnabled())
        m_button.click();
    else
        QAccessibleWidget::doAction(name);
}

}
