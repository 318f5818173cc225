#include "app/ui/kit/DesignSystem/Components/HoverHighlight.h"

#include "app/ui/kit/DesignSystem/Components/DSOverlay.h"
#include "app/ui/kit/DesignSystem/DSGlass.h"
#include "app/ui/kit/DesignSystem/DSMotion.h"
#include "app/ui/kit/DesignSystem/DSMovement.h"
#include "app/ui/kit/DesignSystem/DSShapes.h"

#include <QEvent>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace kestrovane {

HoverHighlight::HoverHighlight(QWidget& widget, qreal cornerRadius)
    : QObject(&widget)
    , m_widget(widget)
    , m_cornerRadius(std::isfinite(cornerRadius) && cornerRadius > 0 ? cornerRadius : 0)
{
    m_wash = new DSOverlay(widget, "hoverWash", [this](QPainter& painter, const QRectF& bounds) {
        const double amount = std::clamp(washAmount(), 0.0, 1.0);
        if (amount > 0)
            painter.fillPath(DSShapes::roundedRectangle(bounds, m_cornerRadius), DS::Colors::toQColor(DS::Colors::withOpacity(DS::Overlay::hover, amount)));
    });
    m_fade = new DSMovementAnimator(0, [this](double) {
        if (m_wash)
            m_wash->update();
    }, this);
    widget.setAttribute(Qt::WA_Hover);
    widget.installEventFilter(this);
}

double HoverHighlight::washAmount() const
{
    return m_fade->value();
}

QWidget* HoverHighlight::wash() const
{
    return m_wash;
}

bool HoverHighlight::eventFilter(QObject* watched, QEvent* event)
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
    default:
        break;
    }
    return false;
}

void HoverHighlight::setHovering(bool hovering)
{
    if (hovering == m_isHovering)
        return;
    m_isHovering = hovering;
    m_fade->animateTo(hovering ? 1 : 0, DS::Motion::hover);
}

HoverHighlight* hoverHighlight(QWidget& widget, qreal cornerRadius)
{
    return new HoverHighlight(widget, cornerRadius);
}

}
