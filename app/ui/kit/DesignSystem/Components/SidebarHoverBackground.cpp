#include "app/ui/kit/DesignSystem/Components/SidebarHoverBackground.h"

#include "app/ui/kit/DesignSystem/Components/DSOverlay.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSGlass.h"
#include "app/ui/kit/DesignSystem/DSMotion.h"
#include "app/ui/kit/DesignSystem/DSMovement.h"
#include "app/ui/kit/DesignSystem/DSShapes.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace kestrovane {

SidebarHoverBackground::SidebarHoverBackground(QWidget& widget, qreal cornerRadius)
    : QObject(&widget)
    , m_widget(widget)
    , m_cornerRadius(std::isfinite(cornerRadius) && cornerRadius > 0 ? cornerRadius : 0)
{
    m_overlay = new DSOverlay(widget, "sidebarHover", [this](QPainter& painter, const QRectF& bounds) {
        const double shown = std::clamp(amount(), 0.0, 1.0);
        if (shown <= 0)
            return;
        painter.fillPath(DSShapes::roundedRectangle(bounds, m_cornerRadius), DS::Colors::toQColor(DS::Colors::withOpacity(DS::Overlay::hover, shown)));
        const RGBAColor outline = DS::Colors::withOpacity(DS::Colors::resolveForDarkAppearance(DS::Colors::System::separator), 0.4 * shown);
        DSShapes::strokeInside(painter, bounds, m_cornerRadius, outline, 1);
    });
    m_fade = new DSMovementAnimator(0, [this](double) {
        if (m_overlay)
            m_overlay->update();
    }, this);
    widget.setAttribute(Qt::WA_Hover);
    widget.installEventFilter(this);
}

double SidebarHoverBackground::amount() const
{
    return m_fade->value();
}

QWidget* SidebarHoverBackground::overlay() const
{
    return m_overlay;
}

bool SidebarHoverBackground::inHitShape(QPointF point) const
{
    return DSShapes::roundedRectangle(m_widget.rect(), m_cornerRadius).contains(point);
}

bool SidebarHoverBackground::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != &m_widget)
        return false;
    switch (event->type()) {
    case QEvent::Enter:
        setHovering(true);
        break;
    case QEvent::Leave:
    case QEvent::Hide:
        setHovering(false);
        break;
    case QEvent::HoverMove:
        setHovering(inHitShape(static_cast<QHoverEvent*>(event)->position()));
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // Outside the rounded rectangle the row is not there: the press goes on to its parent.
        if (!inHitShape(static_cast<QMouseEvent*>(event)->position())) {
            event->ignore();
            return true;
        }
        break;
    default:
        break;
    }
    return false;
}

void SidebarHoverBackground::setHovering(bool hovering)
{
    if (hovering == m_isHovering)
        return;
    m_isHovering = hovering;
    m_fade->animateTo(hovering ? 1 : 0, DS::Motion::hover);
}

SidebarHoverBackground* sidebarHover(QWidget& widget, qreal cornerRadius)
{
    return new SidebarHoverBackground(widget, cornerRadius);
}

}
