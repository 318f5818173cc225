#include "app/ui/kit/DSButtonStyle.h"

#include "app/ui/kit/DSColors.h"

#include <QPainter>
#include <QStyleFactory>
#include <QStyleOptionButton>

namespace kestrovane {

DSButtonStyle::DSButtonStyle(Settings settings)
    : QProxyStyle(QStyleFactory::create("Fusion"))
    , m_settings(settings)
{
}

void DSButtonStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter, const QWidget* widget) const
{
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
    if (element != CE_PushButton || !button) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    const auto colours = look(*option);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF plate = QRectF(option->rect).adjusted(1.5, 1.5, -1.5, -1.5);
    painter->setPen(colours.stroke.alpha() > 0 ? QPen(colours.stroke, 1) : Qt::NoPen);
    painter->setBrush(colours.fill);
    painter->drawRoundedRect(plate, m_settings.cornerRadius, m_settings.cornerRadius);
    if ((option->state & State_HasFocus) && (option->state & State_KeyboardFocusChange)) {
        painter->setPen(QPen(DS::Colors::accent(), 2));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(QRectF(option->rect).adjusted(1, 1, -1, -1), m_settings.cornerRadius + 0.5, m_settings.cornerRadius + 0.5);
    }
    painter->setPen(colours.text);
    painter->setFont(widget ? widget->font() : painter->font());
    painter->drawText(option->rect.marginsRemoved(m_settings.padding), Qt::AlignCenter | Qt::TextSingleLine, button->text);
    painter->restore();
}

QSize DSButtonStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contents, const QWidget* widget) const
{
    if (type != CT_PushButton)
        return QProxyStyle::sizeFromContents(type, option, contents, widget);
    const QSize padded = contents.grownBy(m_settings.padding);
    return { padded.width(), std::max(padded.height(), m_settings.minHeight) };
}

}
