#include "app/ui/editor/canvas/PreviewRoundedRect.h"

#include "app/ui/kit/DesignSystem/DSShapes.h"

#include <algorithm>
#include <cmath>

namespace kestrovane {

namespace {

bool isFinite(const QRectF& rect)
{
    return std::isfinite(rect.x()) && std::isfinite(rect.y()) && std::isfinite(rect.width()) && std::isfinite(rect.height());
}

double finiteNonNegative(double value)
{
    return std::isfinite(value) && value > 0 ? value : 0;
}

}

double previewLimitedRadius(double radius, const QRectF& rect)
{
    const double limit = std::max(0.0, std::min(std::fabs(rect.width()), std::fabs(rect.height())) / 2);
    return std::isfinite(radius) ? std::clamp(radius, 0.0, std::isfinite(limit) ? limit : 0.0) : 0;
}

QPainterPath previewRoundedRect(const QRectF& rect, double radius, PreviewCanvasLayout::CornerStyle style)
{
    const QRectF shape = rect.normalized();
    if (!isFinite(shape) || shape.isEmpty())
        return {};
    const double limited = previewLimitedRadius(radius, shape);
    if (style == PreviewCanvasLayout::CornerStyle::continuous)
        return DSShapes::roundedRectangle(shape, limited);
    QPainterPath path;
    path.addRoundedRect(shape, limited, limited);
    return path;
}

QRectF toQRectF(const Rect& rect)
{
    return { rect.x, rect.y, rect.width, rect.height };
}

Size sanitizedPreviewSize(Size size)
{
    return { finiteNonNegative(size.width), finiteNonNegative(size.height) };
}

QRectF previewArea(Size size)
{
    const Size sanitized = sanitizedPreviewSize(size);
    return { 0, 0, sanitized.width, sanitized.height };
}

}
