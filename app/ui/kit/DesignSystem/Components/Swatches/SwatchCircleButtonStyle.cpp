#include "app/ui/kit/DesignSystem/Components/Swatches/SwatchCircleButtonStyle.h"

#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSGlass.h"
#include "app/ui/kit/DesignSystem/DSShadowCache.h"
#include "app/ui/kit/DesignSystem/DSShapes.h"

#include <QPainter>

namespace kestrovane {

using DS::Colors::System;

namespace {

void scaleAboutCentre(QPainter& painter, const QRectF& bounds, double scale)
{
    painter.translate(bounds.center());
    painter.scale(scale, scale);
    painter.translate(-bounds.center());
}

}

RGBAColor SwatchCircleButtonStyle::swatchBorder() const
{
    if (isSelected)
        return DS::Colors::withOpacity(DS::Colors::resolveForDarkAppearance(System::label), 0.36);
    if (isHovering)
        return DS::Colors::withOpacity(DS::Colors::resolveForDarkAppearance(System::separator), 0.4);
    return DS::Colors::clear;
}

SwatchCircleButtonStyle::Shadow SwatchCircleButtonStyle::shadow(bool hovered)
{
    return hovered ? Shadow { DS::Colors::black(0.16), 9, { 0, 3 } } : Shadow { DS::Colors::black(0.08), 5, { 0, 2 } };
}

void SwatchCircleButtonStyle::paintShadow(QPainter& painter, const QRectF& bounds, double hover, double scale)
{
    painter.save();
    scaleAboutCentre(painter, bounds, scale);
    for (const bool hovered : { false, true }) {
        const double share = hovered ? hover : 1 - hover;
        if (share <= 0)
            continue;
        const Shadow drawn = shadow(hovered);
        DSShadowCache::shared().draw(painter, bounds, int(cornerRadius), drawn.radius, DS::Colors::withOpacity(drawn.color, share), drawn.offset);
    }
    painter.restore();
}

void SwatchCircleButtonStyle::paint(QPainter& painter, const QRectF& bounds, double hover, double scale,
    const std::function<void(QPainter&, const QRectF&)>& content) const
{
    painter.save();
    scaleAboutCentre(painter, bounds, scale);
    content(painter, bounds);
    if (!isSelected && hover > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(DS::Colors::toQColor(DS::Colors::withOpacity(DS::Overlay::hover, hover)));
        painter.drawPath(DSShapes::roundedRectangle(bounds, cornerRadius));
    }
    const RGBAColor border = isSelected ? swatchBorder() : DS::Colors::withOpacity(SwatchCircleButtonStyle { false, true }.swatchBorder(), hover);
    DSShapes::strokeInside(painter, bounds, cornerRadius, border, borderWidth());
    painter.restore();
}

}
