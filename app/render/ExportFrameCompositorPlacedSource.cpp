#include "app/render/ExportFrameCompositor.h"

#include <cmath>

namespace kestrovane::ExportFrameCompositor {

namespace {

std::optional<int> wholePixels(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    const double nearest = std::round(value);
    if (std::abs(value - nearest) > wholePixelTolerance || std::abs(nearest) > 1 << 30)
        return std::nullopt;
    return static_cast<int>(nearest);
}

// Whether every frame draws its picture through the final placement alone: anything that reads the
// picture at its own size (a crop, mosaic regions, the camera, annotations with their magnifier, a
// device screen, a background made from the picture) needs the source's own pixels.
bool drawsSourceOnlyThroughPlacement(const FrameRenderResources& resources)
{
    return !VideoExportGeometry::effectiveCropRect(resources.sourceCropRect) && resources.videoMosaicTrack.regions.empty()
        && resources.zoomPlaybackPlan.empty() && resources.videoAnnotations.empty() && !resources.layout.deviceFrameActive
        && !resources.blurBackgroundRadius;
}

}

std::optional<QSize> placedSourceSize(const FrameRenderResources& resources, QSize sourceSize)
{
    if (sourceSize.isEmpty() || !drawsSourceOnlyThroughPlacement(resources))
        return std::nullopt;
    const PlacementTransform& placement = resources.layout.finalTransform;
    const Rect& canvas = resources.layout.renderRect;
    if (!std::isfinite(placement.scale) || !(placement.scale > 0))
        return std::nullopt;
    const auto width = wholePixels(sourceSize.width() * placement.scale);
    const auto height = wholePixels(sourceSize.height() * placement.scale);
    // The picture's top-left corner in the output's rows, as the placed drawing puts it.
    const auto left = wholePixels(placement.dx - canvas.minX());
    const auto top = height ? wholePixels(canvas.maxY() - placement.dy - *height) : std::nullopt;
    if (!width || !height || !left || !top || *width < 1 || *height < 1)
        return std::nullopt;
    const QSize placed(*width, *height);
    if (placed == sourceSize)
        return std::nullopt;
    return placed;
}

}
