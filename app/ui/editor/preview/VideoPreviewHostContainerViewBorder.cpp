#include "app/ui/editor/preview/VideoPreviewHostContainerView.h"

#include <QPainterPath>

#include <algorithm>
#include <variant>

namespace kestrovane {

namespace {

QPainterPath roundedRect(const ContentBorderRoundedRect& shape)
{
    QPainterPath path;
    const Rect rect = shape.rect.standardized();
    const QRectF area(rect.x, rect.y, rect.width, rect.height);
    const double radius = std::isfinite(shape.cornerRadius) ? std::clamp(shape.cornerRadius, 0.0, std::min(rect.width, rect.height) / 2) : 0;
    if (radius > 0)
        path.addRoundedRect(area, radius, radius);
    else
        path.addRect(area);
    return path;
}

// Gives a shape layer the path, fill, stroke and line width of one resolved border shape.
struct BorderShapeLayerSetter {
    PreviewShapeLayer& layer;
    QColor color;

    void operator()(const ContentBorderLayerShape::Filled& filled) const
    {
        layer.setPath(roundedRect(filled.shape));
        layer.setFillRule(Qt::WindingFill);
        layer.setFillColor(color);
        layer.setStrokeColor(std::nullopt);
        layer.setLineWidth(0);
    }
    void operator()(const ContentBorderLayerShape::Stroked& stroked) const
    {
        layer.setPath(roundedRect(stroked.shape));
        layer.setFillRule(Qt::WindingFill);
        layer.setFillColor(std::nullopt);
        layer.setStrokeColor(color);
        layer.setLineWidth(stroked.lineWidth);
    }
    void operator()(const ContentBorderLayerShape::Ring& ring) const
    {
        QPainterPath path = roundedRect(ring.outer);
        if (ring.inner)
            path.addPath(roundedRect(*ring.inner));
        layer.setPath(std::move(path));
        // The inner outline cuts the hole.
        layer.setFillRule(Qt::OddEvenFill);
        layer.setFillColor(color);
        layer.setStrokeColor(std::nullopt);
        layer.setLineWidth(0);
    }
};

void clear(PreviewShapeLayer& layer)
{
    layer.setHidden(true);
    layer.setPath({});
}

}

void VideoPreviewHostContainerView::updateBorderLayers(const ContentBorderRecipe& recipe, double contentCornerRadius)
{
    if (!(recipe.blend > 0) || recipe.layers.empty()) {
        hideBorderLayers();
        return;
    }
    positionBorderOverlay(recipe);
    const std::vector<ContentBorderLayer> underlay = recipe.underlayLayers();
    const std::vector<ContentBorderLayer> overlay = recipe.overlayLayers();
    m_borderUnderlayView->setHidden(underlay.empty());
    m_borderOverlayView->setHidden(overlay.empty());
    const double outward = std::isfinite(recipe.outwardExtent) ? recipe.outwardExtent : 0;
    const Rect contentRect = m_borderOverlayView->bounds().insetBy(outward, outward);
    configureBorderLayers({ m_borderUnderlayLayers.begin(), m_borderUnderlayLayers.end() }, underlay, m_borderUnderlayView->bounds(), contentRect,
        contentCornerRadius);
    configureBorderLayers({ m_borderLayer, m_borderOverlayDetailLayers[0], m_borderOverlayDetailLayers[1] }, overlay, m_borderOverlayView->bounds(),
        contentRect, contentCornerRadius);
}

void VideoPreviewHostContainerView::hideBorderLayers()
{
    m_borderUnderlayView->setHidden(true);
    m_borderOverlayView->setHidden(true);
    for (const auto& layer : m_borderUnderlayLayers)
        clear(*layer);
    clear(*m_borderLayer);
    for (const auto& layer : m_borderOverlayDetailLayers)
        clear(*layer);
}

// An inset border lies on the video inside the card's clip, under the cursor, clicks and annotations;
// every other style over the card's edge, above the clip.
void VideoPreviewHostContainerView::positionBorderOverlay(const ContentBorderRecipe& recipe)
{
    const bool inset = recipe.style == ContentBorderStyle::inset;
    PreviewLayer& parent = inset ? *m_contentClipView : *m_shadowHostView;
    if (m_borderOverlayView->superlayer() == &parent)
        return;
    m_borderOverlayView->removeFromSuperlayer();
    const PreviewLayer& neighbour = inset ? *m_overlayHostView : *m_contentClipView;
    const auto& siblings = parent.sublayers();
    const auto found = std::find_if(siblings.begin(), siblings.end(), [&](const auto& layer) { return layer.get() == &neighbour; });
    const auto index = static_cast<std::size_t>(found - siblings.begin());
    parent.insertSublayer(m_borderOverlayView, found == siblings.end() ? siblings.size() : inset ? index : index + 1);
}

void VideoPreviewHostContainerView::configureBorderLayers(const std::vector<std::shared_ptr<PreviewShapeLayer>>& layers,
    const std::vector<ContentBorderLayer>& specs, const Rect& hostBounds, const Rect& contentRect, double contentCornerRadius)
{
    for (std::size_t i = 0; i < layers.size(); ++i) {
        PreviewShapeLayer& layer = *layers[i];
        const auto shape = i < specs.size() ? ContentBorderLayerShape::resolve(specs[i], contentRect, contentCornerRadius) : std::nullopt;
        if (!shape) {
            clear(layer);
            continue;
        }
        layer.setFrame(hostBounds);
        std::visit(BorderShapeLayerSetter { layer, previewLayerColor(specs[i].color) }, shape->shape);
        layer.setHidden(false);
    }
}

}
