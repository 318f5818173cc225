#include "app/ui/editor/canvas/PreviewContentBorderShadow.h"

#include "app/ui/editor/canvas/PreviewRoundedRect.h"
#include "app/ui/kit/DesignSystem/DSShadowCache.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kestrovane {

namespace {

double finiteOr0(double value)
{
    return std::isfinite(value) ? value : 0;
}

}

PreviewContentBorderShadow::Geometry PreviewContentBorderShadow::geometry() const
{
    const double extent = std::max(0.0, finiteOr0(recipe.outwardExtent));
    const double blur = std::max(0.0, finiteOr0(radius));
    const double offset = finiteOr0(offsetY);
    const Rect shape = contentRect.standardized().insetBy(-extent, -extent);
    const double margin = std::max(3 * blur, 2 * blur + std::fabs(offset));
    const double corner = previewLimitedRadius(finiteOr0(contentCornerRadius) + finiteOr0(recipe.shadowCornerRadiusOffset), toQRectF(shape));
    return { shape, corner, margin, shape.insetBy(-margin, -margin) };
}

// The shadow filter moves the shape's shadow by the offset inside the drawing canvas; the canvas holds
// it whole, so only the blur's own reach is drawn.
QRectF PreviewContentBorderShadow::paintedRect() const
{
    const Geometry g = geometry();
    const double reach = DSShadowCache::dropShadowReach(std::max(0.0, finiteOr0(radius)));
    return { g.shape.x - reach, g.shape.y - reach + finiteOr0(offsetY), g.shape.width + 2 * reach, g.shape.height + 2 * reach };
}

void PreviewContentBorderShadow::paint(QPainter& painter) const
{
    if (!contentRect.isFinite() || contentRect.isEmpty() || color.normalized().a <= 0)
        return;
    const Geometry g = geometry();
    const double blur = std::max(0.0, finiteOr0(radius));
    const QImage& shadow = DSShadowCache::shared().dropShadow(
        { QSizeF(g.shape.width, g.shape.height), g.cornerRadius, blur, color.normalized(), painter.device()->devicePixelRatioF() });
    if (shadow.isNull())
        return;
    const QRectF target = paintedRect();
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, shadow);
    painter.restore();
}

}
