#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidLayers.h"

#include "app/ui/kit/DesignSystem/DSGlass.h"
#include "app/ui/kit/DesignSystem/DSShapes.h"

#include <cmath>

namespace kestrovane::LiquidLayers {

qreal radius(double cornerRadius)
{
    return std::isfinite(cornerRadius) && cornerRadius > 0 ? cornerRadius : 0;
}

void innerHairline(QPainter& painter, const QRectF& bounds, qreal cornerRadius, qreal lineWidth, const QBrush& brush)
{
    DSShapes::strokeAlong(painter, bounds.adjusted(0.5, 0.5, -0.5, -0.5), DSShapes::concentricRadius(cornerRadius, 0.5), brush, lineWidth);
}

QLinearGradient surfaceSheen(const QRectF& bounds)
{
    return DSShapes::linearGradient(bounds, { 0, 0 }, { 0, 1 },
        { { DS::Glass::Surface::topHighlight, 0 }, { DS::Colors::clear, 0.5 }, { DS::Glass::Surface::bottomShadow, 1 } });
}

}
