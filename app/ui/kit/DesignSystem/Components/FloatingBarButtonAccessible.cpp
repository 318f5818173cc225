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
        // A button without a hint of its own reads the description set on the widget.
        return m_hint ? m_hint() : QAccessibleWidget::text(kind);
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
