#include "app/ui/kit/DesignSystem/Components/DSButtonStyle.h"

#include "app/ui/kit/DesignSystem/DSColors.h"

#include <QAbstractButton>
#include <QLinearGradient>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOptionButton>

namespace kestrovane {

namespace {

// The keyboard focus ring: the active border colour at 0.62, 1.5 wide, inside the outline.
QColor focusRingColor()
{
    return DS::Colors::withOpacity(QColor(255, 255, 255, 217), 0.62);
}

void strokeInside(QPainter& painter, const QRectF& bounds, qreal radius, const QColor& color, qreal width)
{
    if (color.alpha() == 0)
        return;
    QPen pen(color, width);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const qreal inset = width / 2;
    painter.drawRoundedRect(bounds.adjusted(inset, inset, -inset, -inset), std::max<qreal>(0, radius - inset), std::max<qreal>(0, radius - inset));
}

}

DSButtonStyle::DSButtonStyle(Settings settings)
    : QProxyStyle(QStyleFactory::create("Fusion"))
    , m_settings(settings)
{
}

void DSButtonStyle::apply(QAbstractButton& button)
{
    setParent(&button);
    button.setStyle(this);
    button.setAttribute(Qt::WA_Hover);
}

void DSButtonStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter, const QWidget* widget) const
{
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
    if (element != CE_PushButton || !button) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    const auto colours = look(*option);
    const QRectF bounds = QRectF(option->rect).adjusted(1, 1, -1, -1);
    const qreal radius = std::min({ m_settings.cornerRadius, bounds.width() / 2, bounds.height() / 2 });
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (!(option->state & State_Enabled))
        painter->setOpacity(disabledOpacity);
    if (option->state & State_Sunken) {
        const QPointF centre = bounds.center();
        painter->translate(centre);
        painter->scale(pressedScale(), pressedScale());
        painter->translate(-centre);
    }
    painter->setPen(Qt::NoPen);
    for (const auto& fill : colours.fills) {
        painter->setBrush(fill);
        painter->drawRoundedRect(bounds, radius, radius);
    }
    if (colours.sheen.alpha() > 0) {
        QLinearGradient sheen(bounds.topLeft(), bounds.bottomLeft());
        sheen.setColorAt(0, colours.sheen);
        sheen.setColorAt(1, Qt::transparent);
        painter->setBrush(sheen);
        painter->drawRoundedRect(bounds, radius, radius);
    }
    strokeInside(*painter, bounds, radius, colours.stroke, 1);
    if ((option->state & State_HasFocus) && (option->state & State_KeyboardFocusChange))
        strokeInside(*painter, bounds, radius, focusRingColor(), 1.5);
    if (!button->icon.isNull()) {
        const qreal ratio = widget ? widget->devicePixelRatioF() : 1;
        const QPixmap icon = button->icon.pixmap(button->iconSize, ratio);
        const QSizeF side = QSizeF(icon.size()) / icon.devicePixelRatio();
        painter->drawPixmap(QRectF(bounds.center() - QPointF(side.width() / 2, side.height() / 2), side).topLeft(), icon);
    } else if (!widget || !widget->layout()) {
        painter->setPen(colours.text);
        painter->setFont(widget ? widget->font() : painter->font());
        painter->drawText(option->rect.marginsRemoved(m_settings.padding), Qt::AlignCenter | Qt::TextSingleLine, button->text);
    }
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
