#include "app/ui/kit/DesignSystem/Components/DestructiveMenuItemStyle.h"

#include "app/ui/kit/DesignSystem/DSColors.h"

#include <QStyleOptionMenuItem>

namespace kestrovane {

DestructiveMenuItemStyle::DestructiveMenuItemStyle(QStringList texts)
    : m_texts(std::move(texts))
{
}

void DestructiveMenuItemStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter, const QWidget* widget) const
{
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (element != CE_MenuItem || !item || !m_texts.contains(item->text))
        return QProxyStyle::drawControl(element, option, painter, widget);
    QStyleOptionMenuItem red(*item);
    const QColor colour = DS::Colors::toQColor(DS::Colors::resolveForDarkAppearance(DS::Colors::System::red));
    for (auto role : { QPalette::Text, QPalette::WindowText, QPalette::ButtonText, QPalette::HighlightedText }) {
        red.palette.setColor(QPalette::Active, role, colour);
        red.palette.setColor(QPalette::Inactive, role, colour);
    }
    QProxyStyle::drawControl(element, &red, painter, widget);
}

}
