#include "app/model/project/VideoExportGeometry.h"

#include "app/model/project/Project.h"

#include <algorithm>
#include <cmath>

namespace kestrovane {

namespace {

double evenPixels(double side)
{
    return std::max(2 * std::ceil(side / 2), 2.0);
}

}

VideoExportGeometry::AutoPaddingLayout VideoExportGeometry::calculateAutoPaddingLayout(Size sourceSize, double canvasScale, bool roundOutput)
{
    double scale = std::isfinite(canvasScale) ? std::clamp(canvasScale, 0.5, 1.0) : 1.0;
    // NaN sides become the floor too: std::max keeps its first argument when the comparison fails.
    Size source { std::max(0.0001, sourceSize.width), std::max(0.0001, sourceSize.height) };
    double padding = std::min(source.width, source.height) * (1 - scale);
    Size canvas { scale * source.width + padding, scale * source.height + padding };
    AutoPaddingLayout layout;
    layout.outputSize = roundOutput ? Size { evenPixels(canvas.width), evenPixels(canvas.height) } : canvas;
    layout.outputScale = std::min(layout.outputSize.width / std::max(canvas.width, 0.0001), layout.outputSize.height / std::max(canvas.height, 0.0001));
    layout.scaledSourceSize = { source.width * layout.outputScale, source.height * layout.outputScale };
    layout.effectiveCanvasScale = scale;
    return layout;
}

double VideoExportGeometry::blurBackgroundDownsampleScale(Size renderSize, double blurRadius)
{
    if (!(blurRadius >= 16))
        return 1;
    double longer = std::max(renderSize.width, renderSize.height);
    if (!(longer > 0))
        return 1;
    double target = blurRadius >= 40 ? 960 : blurRadius >= 24 ? 1280 : 1600;
    double scale = target / longer;
    return scale < 1 ? std::max(scale, 0.25) : 1;
}

double VideoExportGeometry::computeContentCornerRadius(const Project& project, Size sourceSize, double contentShorterPx)
{
    if (!(contentShorterPx > 0))
        return 0;
    if (!project.isWindowCapture)
        return contentShorterPx * project.look.contentCornerRadius / 300;
    double shorterSource = std::min(sourceSize.width, sourceSize.height);
    if (!(shorterSource > 0))
        return 0;
    return contentShorterPx * std::max(project.windowCornerRadius * project.recordingPixelScale, 0.0) / shorterSource;
}

std::optional<Rect> VideoExportGeometry::effectiveCropRect(const std::optional<Rect>& normalizedCropRect)
{
    if (!normalizedCropRect)
        return std::nullopt;
    const Rect& crop = *normalizedCropRect;
    auto kept = Project::sanitizedVideoCropRect(CodableRect { crop.x, crop.y, crop.width, crop.height });
    if (!kept)
        return std::nullopt;
    return Rect { kept->x, kept->y, kept->width, kept->height };
}

Size VideoExportGeometry::sourcePixelSize(Size size, const std::optional<Rect>& normalizedCropRect)
{
    auto crop = effectiveCropRect(normalizedCropRect);
    if (!crop)
        return size;
    return { std::max(size.width * crop->width, 1.0), std::max(size.height * crop->height, 1.0) };
}

}
