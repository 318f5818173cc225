#include "app/ui/kit/DesignSystem/Components/DSAccessibleElement.h"

namespace kestrovane {

DSAccessibleElement::DSAccessibleElement(QWidget& widget, Texts texts, std::function<void()> defaultAction, bool containsChildren, QAccessible::Role role)
    : QAccessibleWidget(&widget, role)
    , m_texts(std::move(texts))
    , m_defaultAction(std::move(defaultAction))
    , m_containsChildren(containsChildren)
{
}

int DSAccessibleElement::childCount() const
{
    return m_containsChildren ? QAccessibleWidget::childCount() : 0;
}

QAccessibleInterface* DSAccessibleElement::child(int index) const
{
    return m_containsChildren ? QAccessibleWidget::child(index) : nullptr;
}

int DSAccessibleElement::indexOfChild(const QAccessibleInterface* child) const
{
    return m_containsChildren ? QAccessibleWidget::indexOfChild(child) : -1;
}

QAccessibleInterface* DSAccessibleElement::childAt(int x, int y) const
{
    return m_containsChildren ? QAccessibleWidget::childAt(x, y) : nullptr;
}

QString DSAccessibleElement::text(QAccessible::Text kind) const
{
    const auto read = [](const std::function<QString()>& text) { return text ? text() : QString(); };
    switch (kind) {
    case QAccessible::Name:
        return read(m_texts.label);
    case QAccessible::Value:
        return read(m_texts.value);
    case QAccessible::Help:
    case QAccessible::Description:
        return read(m_texts.hint);
    default:
        return QAccessibleWidget::text(kind);
    }
}

QStringList DSAccessibleElement::actionNames() const
{
    return m_defaultAction ? QStringList { pressAction() } : QStringList {};
}

void DSAccessibleElement::doAction(const QString& name)
{
    if (name == pressAction() && m_defaultAction)
        m_defaultAction();
}

}
