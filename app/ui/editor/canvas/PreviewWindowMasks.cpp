#include "app/ui/editor/canvas/PreviewWindowMasks.h"

#include "app/ui/editor/canvas/PreviewRoundedRect.h"

#include <QPainter>

namespace kestrovane {

namespace {

QPainterPath hole(const Rect& rect, double radius)
{
    return previewRoundedRect(toQRectF(rect), radius);
}

QPainterPath areaPath(const QRectF& area)
{
    QPainterPath path;
    if (area.isValid())
        path.addRect(area);
    return path;
}

void paintOutside(QPainter& painter, const QRectF& area, const Rect& rect, double radius)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(areaPath(area), Qt::white);
    painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    painter.fillPath(hole(rect, radius), Qt::white);
    painter.restore();
}

}

QPainterPath PreviewWindowRoundedRectMask::coverage() const
{
    return hole(rect, radius);
}

void PreviewWindowRoundedRectMask::paint(QPainter& painter) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(coverage(), Qt::white);
    painter.restore();
}

QPainterPath PreviewWindowOutsideMask::coverage(const QRectF& area) const
{
    return areaPath(area).subtracted(hole(rect, radius));
}

void PreviewWindowOutsideMask::paint(QPainter& painter, const QRectF& area) const
{
    paintOutside(painter, area, rect, radius);
}

QPainterPath PreviewWindowInverseRoundedRectMask::coverage() const
{
    return areaPath(previewArea(canvasSize)).subtracted(hole(rect, radius));
}

void PreviewWindowInverseRoundedRectMask::paint(QPainter& painter) const
{
    paintOutside(painter, previewArea(canvasSize), rect, radius);
}

}
