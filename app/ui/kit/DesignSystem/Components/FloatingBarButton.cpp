#include "app/ui/kit/DesignSystem/Components/FloatingBarButton.h"

#include "app/ui/kit/DesignSystem/Components/FloatingBarButtonAccessible.h"
#include "app/ui/kit/DesignSystem/Components/FloatingToolbarTooltipModifier.h"
#include "app/ui/kit/Utilities/FloatingBarDragSurface.h"

namespace kestrovane {

FloatingBarButton::FloatingBarButton(std::function<void()> action, Parts parts, LiquidControlServices services, QWidget* parent)
    : QAbstractButton(parent)
    , m_action(std::move(action))
    , m_services(services)
{
    DSAccessible::installFactory();
    setAttribute(Qt::WA_Hover);
    setAttribute(Qt::WA_NoSystemBackground);
    m_focus = new DSKeyboardFocusModifier(*this, parts.focusShape, 0.62, 1.5, [this] {
        if (m_action)
            m_action();
    });
    if (parts.pressStyle)
        new LiquidPressable(*this, *parts.pressStyle, m_services.motionOrShared());
    if (parts.tooltipTitle)
        m_tooltip = new FloatingToolbarTooltipModifier(*this, parts.tooltipTitle, m_services.executorOrShared());
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_action)
            m_action();
    });
    floatingBarControlRegion(*this);
}

QAccessibleInterface* FloatingBarButton::createAccessibleInterface()
{
    return new FloatingBarButtonAccessible(*this, [this] { return accessibleLabel(); }, [this] { return accessibleValue(); },
        [this] { return accessibleHint(); });
}

void FloatingBarButton::refreshTooltipHover()
{
    if (m_tooltip)
        m_tooltip->setHovering(tooltipHover());
}

bool FloatingBarButton::hitButton(const QPoint& point) const
{
    return hitShape().contains(QPointF(point) + QPointF(0.5, 0.5));
}

void FloatingBarButton::enterEvent(QEnterEvent* event)
{
    if (takesHoverOnEntry())
        setHovering(true);
    QAbstractButton::enterEvent(event);
}

void FloatingBarButton::leaveEvent(QEvent* event)
{
    setHovering(false);
    QAbstractButton::leaveEvent(event);
}

void FloatingBarButton::setHovering(bool hovering)
{
    if (hovering == m_isHovering)
        return;
    m_isHovering = hovering;
    hoverChanged();
    refreshTooltipHover();
    update();
}

}
