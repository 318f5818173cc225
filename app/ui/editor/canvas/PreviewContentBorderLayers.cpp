#include "app/ui/editor/canvas/PreviewContentBorderLayers.h"

#include "app/ui/editor/canvas/PreviewRoundedRect.h"
#include "app/ui/kit/DesignSystem/DSColors.h"

#include <QPainter>
#include <QPainterPathStroker>

#include <variant>

namespace kestrovane {

namespace {

constexpr double strokeMiterLimit = 10;

struct LayerOutline {
    PreviewCanvasLayout::CornerStyle style;

    QPainterPath rounded(const ContentBorderRoundedRect& shape) const { return previewRoundedRect(toQRectF(shape.rect), shape.cornerRadius, style); }

    QPainterPath operator()(const ContentBorderLayerShape::Filled& filled) const { return rounded(filled.shape); }

    QPainterPath operator()(const ContentBorderLayerShape::Ring& ring) const
    {
        QPainterPath path = rounded(ring.outer);
        if (ring.inner)
            path.addPath(rounded(*ring.inner));
        path.setFillRule(Qt::OddEvenFill);
        return path;
    }

    // The stroke as the area it covers: centred on the outline, butt caps, miter joins, no dash.
    QPainterPath operator()(const ContentBorderLayerShape::Stroked& stroked) const
    {
        QPainterPathStroker stroker;
        stroker.setWidth(stroked.lineWidth);
        stroker.setCapStyle(Qt::FlatCap);
        stroker.setJoinStyle(Qt::MiterJoin);
        stroker.setMiterLimit(strokeMiterLimit);
        return stroker.createStroke(rounded(stroked.shape));
    }
};

}

void PreviewContentBorderLayers::paint(QPainter& painter, const std::optional<QPainterPath>& within) const
{
    const Rect content = contentRect.standardized();
    if (!content.isFinite() || content.isEmpty())
        return;
    const Rect atOrigin { 0, 0, content.width, content.height };
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Every resolved shape is concentric with the content, so moving the origin centres it there.
    painter.translate(content.x, content.y);
    const std::optional<QPainterPath> area = within ? std::optional(within->translated(-content.x, -content.y)) : std::nullopt;
    for (const ContentBorderLayer& layer : layers) {
        const auto shape = ContentBorderLayerShape::resolve(layer, atOrigin, contentCornerRadius);
        if (!shape)
            continue;
        QPainterPath path = std::visit(LayerOutline { cornerStyle }, shape->shape);
        if (area)
            path = path.intersected(*area);
        painter.fillPath(path, DS::Colors::toQColor(layer.color.normalized()));
    }
    painter.restore();
}

}
