#include "app/ui/editor/timeline/TrimHandle.h"

#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSMotion.h"
#include "app/ui/kit/DesignSystem/DSMovement.h"

#include <QPainter>
#include <QPainterPath>

namespace kestrovane {

namespace {

double between(double rest, double active, double amount) { return rest + (active - rest) * amount; }

}

TrimHandle::TrimHandle(ClipTrimRules::TrimEdge edge, QWidget* parent)
    : QWidget(parent)
    , m_edge(edge)
{
    setObjectName(edge == ClipTrimRules::TrimEdge::start ? "timelineClip_startHandle" : "timelineClip_endHandle");
    setAttribute(Qt::WA_Hover);
    m_activeAmount = new DSMovementAnimator(0, [this](double) { update(); }, this);
}

void TrimHandle::setDragging(bool dragging)
{
    if (dragging == m_isDragging)
        return;
    m_isDragging = dragging;
    followActive();
}

void TrimHandle::enterEvent(QEnterEvent*)
{
    setHovering(true);
}

void TrimHandle::leaveEvent(QEvent*)
{
    setHovering(false);
}

void TrimHandle::hideEvent(QHideEvent*)
{
    m_cursor.release();
    m_isHovering = false;
    followActive();
}

void TrimHandle::setHovering(bool hovering)
{
    if (m_isDragging)
        return;
    m_isHovering = hovering;
    if (hovering)
        m_cursor.hold();
    else
        m_cursor.release();
    followActive();
}

void TrimHandle::followActive()
{
    const auto animation = isActive() ? DS::Motion::press : DS::Glass::Motion::release;
    m_activeAmount->animateTo(isActive() ? 1 : 0, dsMovementAnimation(animation));
}

QRectF TrimHandle::gripRect() const
{
    const double amount = m_activeAmount->value();
    const double gripWidth = between(3, 4, amount);
    const double inset = between(14, 11, amount);
    const double shift = m_edge == ClipTrimRules::TrimEdge::start ? inwardShift : -inwardShift;
    const double centre = width() / 2.0 + shift;
    return QRectF(centre - gripWidth / 2, inset, gripWidth, std::max(0.0, height() - 2 * inset));
}

void TrimHandle::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double amount = m_activeAmount->value();
    const QRectF grip = gripRect();
    QPainterPath path;
    path.addRoundedRect(grip, 1.5, 1.5);
    // The shadow: radius 1, no offset.
    painter.setPen(QPen(DS::Colors::toQColor(DS::Colors::black(between(0.18, 0.28, amount))), 2));
    painter.drawPath(path);
    const auto label = DS::Colors::resolveForDarkAppearance(DS::Colors::System::label);
    painter.fillPath(path, DS::Colors::toQColor(DS::Colors::withOpacity(label, between(0.92, 1, amount))));
}

}
