#include "app/ui/editor/canvas/PreviewScreenshotStack.h"

#include "app/model/look/WindowScreenshotGeometry.h"
#include "app/ui/editor/canvas/PreviewRoundedRect.h"
#include "app/ui/kit/DesignSystem/DSColors.h"

#include <QPainter>

#include <cmath>

namespace kestrovane {

namespace {

std::optional<Rect> rectOf(const std::optional<CodableRect>& rect)
{
    if (!rect)
        return std::nullopt;
    return Rect { rect->x, rect->y, rect->width, rect->height };
}

// A content layer is the content's size, so centring it on the content rectangle moves its origin there.
void paintContent(QPainter& painter, const PreviewScreenshotContentLayer& layer, const Rect& contentRect)
{
    painter.save();
    painter.translate(contentRect.x, contentRect.y);
    layer.paint(painter);
    painter.restore();
}

}

PreviewScreenshotStack PreviewScreenshotStack::make(const Inputs& inputs)
{
    using namespace PreviewScreenshotContentClips;
    PreviewScreenshotStack stack;
    const ContentBorderRecipe& recipe = inputs.recipe;
    stack.isBorderVisible = recipe.blend > 0 && !recipe.layers.empty();
    const bool resolvedWindow = inputs.isWindowCapture && inputs.surface.isResolved;
    stack.usesSurface = stack.isBorderVisible && resolvedWindow;
    if (stack.usesSurface)
        stack.normalizedSurface = WindowScreenshotGeometry::sanitizedSurfaceRect(rectOf(inputs.surface.rect));
    const Size size = sanitizedPreviewSize(inputs.contentSize);
    const double extent = std::isfinite(recipe.outwardExtent) && recipe.outwardExtent > 0 ? recipe.outwardExtent : 0;
    stack.layout = PreviewContentBorderLayout::make(size, stack.normalizedSurface, extent);
    const Rect surfaceInContent = WindowScreenshotGeometry::topLeftSurfaceRect(stack.normalizedSurface, { 0, 0, size.width, size.height });
    const double previewRadius = std::isfinite(inputs.previewCornerRadius) ? inputs.previewCornerRadius : 0;
    stack.windowRadius = WindowScreenshotGeometry::cornerRadius(inputs.surface, stack.layout.surfaceRect, previewRadius);
    const auto underlayLayers = recipe.underlayLayers();
    const bool hasUnderlay = !underlayLayers.empty();
    const double underlayExtent = hasUnderlay ? extent : 0;
    const bool splitsAtSurface = stack.usesSurface && hasUnderlay;

    PreviewScreenshotContentLayer content { inputs.image, inputs.pixelatedImage, inputs.mosaicRegions, size, None {} };
    if (stack.isBorderVisible && inputs.shadow.enabled && !inputs.isCropActive) {
        stack.shadow = PreviewContentBorderShadow { stack.layout.canvasSize, stack.layout.surfaceRect, stack.windowRadius, recipe,
            DS::Colors::black(std::clamp(std::isfinite(inputs.shadow.opacity) ? inputs.shadow.opacity : 0, 0.0, 1.0)), inputs.shadow.radius,
            inputs.shadow.offsetY };
    }
    if (stack.normalizedSurface && splitsAtSurface) {
        stack.outerPicture = content;
        stack.outerPicture->clip = OutsideSurface { surfaceInContent.insetBy(-underlayExtent, -underlayExtent), stack.windowRadius + underlayExtent };
    }
    if (stack.isBorderVisible) {
        stack.underlay = PreviewContentBorderLayers { underlayLayers, stack.layout.canvasSize, stack.layout.surfaceRect, stack.windowRadius, inputs.cornerStyle };
        stack.overlay = PreviewContentBorderLayers { recipe.overlayLayers(), stack.layout.canvasSize, stack.layout.surfaceRect, stack.windowRadius,
            inputs.cornerStyle };
        if (splitsAtSurface)
            stack.underlayMask = PreviewWindowInverseRoundedRectMask { stack.layout.surfaceRect, stack.windowRadius, stack.layout.canvasSize };
    }
    stack.screenshot = std::move(content);
    if (splitsAtSurface)
        stack.screenshot.clip = InsideSurface { surfaceInContent, stack.windowRadius };
    else if (stack.usesSurface && stack.normalizedSurface)
        stack.screenshot.clip = None {};
    else if (stack.usesSurface)
        stack.screenshot.clip = RoundedRect { stack.windowRadius, inputs.cornerStyle };
    else
        stack.screenshot.clip = RoundedRect { previewRadius, inputs.cornerStyle };
    return stack;
}

QRectF PreviewScreenshotStack::bounds() const
{
    QRectF area(0, 0, layout.canvasSize.width, layout.canvasSize.height);
    if (shadow)
        area = area.united(shadow->paintedRect());
    return area;
}

void PreviewScreenshotStack::paint(QPainter& painter) const
{
    if (shadow)
        shadow->paint(painter);
    if (outerPicture)
        paintContent(painter, *outerPicture, layout.contentRect);
    // Masked by the inverse mask, nothing of the underlay falls on the window itself.
    if (underlay)
        underlay->paint(painter, underlayMask ? std::optional(underlayMask->coverage()) : std::nullopt);
    paintContent(painter, screenshot, layout.contentRect);
    if (overlay)
        overlay->paint(painter);
}

}
