#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidSwatch.h"

#include "app/ui/kit/DesignSystem/Components/DSCompositedLayers.h"
#include "app/ui/kit/DesignSystem/Components/DSKeyboardFocusModifier.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidPressableStyle.h"
#include "app/ui/kit/DesignSystem/DSGlass.h"
#include "app/ui/kit/DesignSystem/DSMotion.h"
#include "app/ui/kit/DesignSystem/DSMovement.h"
#include "app/ui/kit/DesignSystem/DSShapes.h"

#include <QPainter>

#include <array>
#include <cmath>

namespace kestrovane {

LiquidSwatch::LiquidSwatch(std::function<void()> onTap, QWidget* parent)
    : QAbstractButton(parent)
    , m_onTap(std::move(onTap))
    , m_hover(new DSMovementAnimator(0, [this](double) { updateWithShadow(); }, this))
{
    setAttribute(Qt::WA_Hover);
    setAttribute(Qt::WA_NoSystemBackground);
    m_focus = dsKeyboardFocus(*this, radius, 0.62, 1.5, [this] {
        if (m_onTap)
            m_onTap();
    });
    m_focus->setRingInsets(margin());
    new LiquidPressable(*this, LiquidPressableStyle { .scale = 0.95 });
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_onTap)
            m_onTap();
    });
}

QMarginsF LiquidSwatch::margin()
{
    // The lift grows the tile by 2 % of its side on each side: 2 points covers tiles of up to 100.
    return { 2, 2 + hoverLift, 2, 2 };
}

std::array<DSShadow, 2> LiquidSwatch::shadows() const
{
    const bool glowing = m_selected && glows();
    return { DSShadow { DS::Colors::black(0.25), 2, { 0, 1 } }, DSShadow { glowing ? DS::Glass::Surface::activeGlow : DS::Colors::clear, 6, { 0, 0 } } };
}

QRectF LiquidSwatch::presentedTileRect() const
{
    const QRectF tile = tileRect();
    const double lift = hoverAmount();
    const qreal scale = 1 + (hoverScale - 1) * lift;
    const QSizeF size = tile.size() * scale;
    const QPointF centre = tile.center() + QPointF(0, -hoverLift * lift) + QPointF(pos());
    return { centre - QPointF(size.width() / 2, size.height() / 2), size };
}

void LiquidSwatch::updateWithShadow()
{
    update();
    // The grid beneath casts the shadow, which follows the lift.
    if (QWidget* grid = parentWidget())
        grid->update(geometry().adjusted(-16, -16, 16, 16));
}

QRectF LiquidSwatch::tileRect() const
{
    return QRectF(rect()).marginsRemoved(margin());
}

double LiquidSwatch::hoverAmount() const
{
    return m_hover->value();
}

void LiquidSwatch::setSwatchSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    updateWithShadow();
}

void LiquidSwatch::setOnTap(std::function<void()> onTap)
{
    m_onTap = std::move(onTap);
}

bool LiquidSwatch::hitButton(const QPoint& point) const
{
    return DSShapes::roundedRectangle(tileRect(), radius).contains(point);
}

void LiquidSwatch::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    m_hover->animateTo(1, DS::Glass::Motion::hover);
    QAbstractButton::enterEvent(event);
}

void LiquidSwatch::leaveEvent(QEvent* event)
{
    m_hovered = false;
    m_hover->animateTo(0, DS::Glass::Motion::hover);
    QAbstractButton::leaveEvent(event);
}

void LiquidSwatch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF tile = tileRect();
    if (tile.isEmpty())
        return;
    const QRectF lifted = presentedTileRect().translated(-QPointF(pos()));
    painter.translate(lifted.center());
    painter.scale(lifted.width() / tile.width(), lifted.height() / tile.height());
    painter.translate(-tile.center());
    paintContent(painter, tile);
    const auto [colour, width] = border();
    DSShapes::strokeInside(painter, tile, radius, colour, width);
}

}
