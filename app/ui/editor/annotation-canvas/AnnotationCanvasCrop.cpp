#include "app/ui/editor/annotation-canvas/AnnotationCanvasCrop.h"

#include "app/ui/editor/annotation-canvas/AnnotationCanvasDrawing.h"
#include "app/ui/editor/annotation-canvas/AnnotationCanvasHitTesting.h"
#include "app/ui/kit/DesignSystem/DSColors.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kestrovane::AnnotationCanvasCrop {

namespace {

double finiteOr(double value, double fallback) { return std::isfinite(value) ? value : fallback; }

// At most 1 − size, then at least 0.
double originWithin(double origin, double size) { return std::max(std::min(origin, 1 - size), 0.0); }

double distance(Point a, QPointF b) { return std::hypot(a.x - b.x(), a.y - b.y()); }

}

Rect cropRectClampedToImage(const Rect& rect)
{
    double left = finiteOr(std::min(rect.x, rect.x + rect.width), 0);
    double top = finiteOr(std::min(rect.y, rect.y + rect.height), 0);
    double right = finiteOr(std::max(rect.x, rect.x + rect.width), 1);
    double bottom = finiteOr(std::max(rect.y, rect.y + rect.height), 1);
    const double centreX = std::clamp((left + right) / 2, 0.0, 1.0);
    const double centreY = std::clamp((top + bottom) / 2, 0.0, 1.0);
    left = std::clamp(left, 0.0, 1.0);
    right = std::clamp(right, 0.0, 1.0);
    top = std::clamp(top, 0.0, 1.0);
    bottom = std::clamp(bottom, 0.0, 1.0);
    const double width = std::min(std::max(minimumSide, right - left), 1.0);
    const double height = std::min(std::max(minimumSide, bottom - top), 1.0);
    return { originWithin(centreX - width / 2, width), originWithin(centreY - height / 2, height), width, height };
}

Rect constrainCropRect(const Rect& rect, CropInteraction interaction, const std::optional<Rect>& original, std::optional<double> aspectRatio, Size contentSize)
{
    const Rect r = cropRectClampedToImage(rect);
    if (!aspectRatio)
        return r;
    const double k = *aspectRatio / (contentSize.width / contentSize.height);
    if (!std::isfinite(k) || !(k > 0))
        return r;
    double width = k * r.height <= 1 ? k * r.height : r.width;
    double height = k * r.height <= 1 ? r.height : r.width / k;
    width = std::clamp(width, minimumSide, 1.0);
    height = std::clamp(height, minimumSide, 1.0);
    const Rect a = original ? *original : r;
    const double midX = a.x + a.width / 2, midY = a.y + a.height / 2, maxX = a.x + a.width, maxY = a.y + a.height;
    Point origin;
    switch (interaction) {
    case CropInteraction::none:
    case CropInteraction::creating:
    case CropInteraction::moving:
        origin = { r.x + r.width / 2 - width / 2, r.y + r.height / 2 - height / 2 };
        break;
    case CropInteraction::resizingTop: origin = { midX - width / 2, maxY - height }; break;
    case CropInteraction::resizingRight: origin = { a.x, midY - height / 2 }; break;
    case CropInteraction::resizingBottom: origin = { midX - width / 2, a.y }; break;
    case CropInteraction::resizingLeft: origin = { maxX - width, midY - height / 2 }; break;
    case CropInteraction::resizingTL: origin = { maxX - width, maxY - height }; break;
    case CropInteraction::resizingTR: origin = { a.x, maxY - height }; break;
    case CropInteraction::resizingBL: origin = { maxX - width, a.y }; break;
    case CropInteraction::resizingBR: origin = { a.x, a.y }; break;
    }
    return cropRectClampedToImage({ originWithin(origin.x, width), originWithin(origin.y, height), width, height });
}

CropInteraction interactionAt(Point press, const std::optional<QRectF>& crop)
{
    if (!crop)
        return CropInteraction::creating;
    const QRectF v = crop->normalized();
    const QPointF p(press.x, press.y);
    const std::pair<QPointF, CropInteraction> corners[] = { { v.topLeft(), CropInteraction::resizingTL }, { v.topRight(), CropInteraction::resizingTR },
        { v.bottomLeft(), CropInteraction::resizingBL }, { v.bottomRight(), CropInteraction::resizingBR } };
    for (const auto& [corner, interaction] : corners)
        if (distance(press, corner) < grabDistance)
            return interaction;
    const std::tuple<QPointF, QPointF, CropInteraction> edges[] = { { v.topLeft(), v.topRight(), CropInteraction::resizingTop },
        { v.topRight(), v.bottomRight(), CropInteraction::resizingRight }, { v.bottomLeft(), v.bottomRight(), CropInteraction::resizingBottom },
        { v.topLeft(), v.bottomLeft(), CropInteraction::resizingLeft } };
    for (const auto& [from, to, interaction] : edges)
        if (AnnotationCanvasHitTesting::distToSegment(p, from, to) < grabDistance)
            return interaction;
    return v.contains(p) ? CropInteraction::moving : CropInteraction::creating;
}

Rect resizedCropRect(const Rect& o, CropInteraction interaction, Point q)
{
    double minX = o.x, minY = o.y, maxX = o.x + o.width, maxY = o.y + o.height;
    const bool top = interaction == CropInteraction::resizingTop || interaction == CropInteraction::resizingTL || interaction == CropInteraction::resizingTR;
    const bool bottom = interaction == CropInteraction::resizingBottom || interaction == CropInteraction::resizingBL || interaction == CropInteraction::resizingBR;
    const bool left = interaction == CropInteraction::resizingLeft || interaction == CropInteraction::resizingTL || interaction == CropInteraction::resizingBL;
    const bool right = interaction == CropInteraction::resizingRight || interaction == CropInteraction::resizingTR || interaction == CropInteraction::resizingBR;
    if (top)
        minY = std::max(0.0, std::min(q.y, o.y + o.height - minimumSide));
    if (bottom)
        maxY = std::min(1.0, std::max(q.y, o.y + minimumSide));
    if (left)
        minX = std::max(0.0, std::min(q.x, o.x + o.width - minimumSide));
    if (right)
        maxX = std::min(1.0, std::max(q.x, o.x + minimumSide));
    return { minX, minY, maxX - minX, maxY - minY };
}

Rect movedCropRect(const Rect& original, Point origin)
{
    return { originWithin(origin.x, original.width), originWithin(origin.y, original.height), original.width, original.height };
}

QPainterPath cropGridPath(const QRectF& v)
{
    QPainterPath path;
    for (const double share : { 1.0 / 3, 2.0 / 3 }) {
        path.moveTo(v.left() + v.width() * share, v.top());
        path.lineTo(v.left() + v.width() * share, v.bottom());
    }
    for (const double share : { 1.0 / 3, 2.0 / 3 }) {
        path.moveTo(v.left(), v.top() + v.height() * share);
        path.lineTo(v.right(), v.top() + v.height() * share);
    }
    return path;
}

QPainterPath cropSelectionHandlePath(const QRectF& v)
{
    const double insetX = std::min(v.width() / 2, 2.0), insetY = std::min(v.height() / 2, 2.0);
    const QRectF h = v.adjusted(insetX, insetY, -insetX, -insetY).normalized();
    const double c = std::min({ 16.0, h.width() / 2, h.height() / 2 });
    const double e = std::min({ 14.0, h.width(), h.height() });
    QPainterPath path;
    const auto bracket = [&path](QPointF from, QPointF corner, QPointF to) {
        path.moveTo(from);
        path.lineTo(corner);
        path.lineTo(to);
    };
    bracket({ h.left(), h.top() + c }, h.topLeft(), { h.left() + c, h.top() });
    bracket({ h.right() - c, h.top() }, h.topRight(), { h.right(), h.top() + c });
    bracket({ h.right(), h.bottom() - c }, h.bottomRight(), { h.right() - c, h.bottom() });
    bracket({ h.left() + c, h.bottom() }, h.bottomLeft(), { h.left(), h.bottom() - c });
    const QPointF centre = h.center();
    const auto tick = [&path](QPointF from, QPointF to) {
        path.moveTo(from);
        path.lineTo(to);
    };
    tick({ centre.x() - e / 2, h.top() }, { centre.x() + e / 2, h.top() });
    tick({ h.right(), centre.y() - e / 2 }, { h.right(), centre.y() + e / 2 });
    tick({ centre.x() - e / 2, h.bottom() }, { centre.x() + e / 2, h.bottom() });
    tick({ h.left(), centre.y() - e / 2 }, { h.left(), centre.y() + e / 2 });
    return path;
}

void drawCropOverlay(QPainter& painter, const QRectF& crop, const QSizeF& layer)
{
    const QRectF v = crop.normalized();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath dimmed;
    dimmed.setFillRule(Qt::OddEvenFill);
    dimmed.addRect(QRectF(QPointF(0, 0), layer));
    dimmed.addRect(v);
    painter.fillPath(dimmed, DS::Colors::toQColor(DS::Colors::black(0.18)));
    const QColor faint = DS::Colors::toQColor(DS::Colors::white(0.96 * 0.18));
    painter.setBrush(Qt::NoBrush);
    painter.setPen(AnnotationCanvasDrawing::pen(faint, 1));
    painter.drawRect(v);
    painter.drawPath(cropGridPath(v));
    const QPainterPath handles = cropSelectionHandlePath(v);
    painter.setPen(AnnotationCanvasDrawing::pen(DS::Colors::toQColor(DS::Colors::black(0.24)), 4, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(handles);
    painter.setPen(AnnotationCanvasDrawing::pen(DS::Colors::toQColor(DS::Colors::white(0.96)), 3, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(handles);
    painter.restore();
}

}
