#include "app/model/project/VideoExportGeometry.h"

#include "app/model/look/DeviceFrameMetrics.h"
#include "app/model/project/Project.h"

#include <algorithm>
#include <cmath>

namespace kestrovane {

namespace {

double evenPixels(double side)
{
    return std::max(2 * std::ceil(side / 2), 2.0);
}

Size atLeastOnePixel(Size size)
{
    return { std::max(1.0, size.width), std::max(1.0, size.height) };
}

Size deviceFrameOutputSize(Size sourceSize, ExportPreset preset, double scale, double canvasScale, DeviceFrameStyle style,
    DeviceFrameOrientation orientation)
{
    const Size scaled { atLeastOnePixel(sourceSize).width * scale, atLeastOnePixel(sourceSize).height * scale };
    return VideoExportGeometry::exportOutputSize(scaled, preset, canvasScale, style, orientation);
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

Size VideoExportGeometry::exportOutputSize(Size scaledSource, ExportPreset preset, double canvasScale, DeviceFrameStyle style,
    DeviceFrameOrientation orientation)
{
    if (preset != ExportPreset::automatic)
        return calculateRenderSize(scaledSource, preset);
    if (auto frame = nativeFrameSize(style, scaledSource, orientation))
        return calculateAutoPaddingLayout(*frame, 1, true).outputSize;
    return calculateAutoPaddingLayout(scaledSource, canvasScale, true).outputSize;
}

Size VideoExportGeometry::calculateRenderSize(Size sourceSize, ExportPreset preset)
{
    const Size source = atLeastOnePixel(sourceSize);
    Size size = source;
    // A square is the shorter side on both axes, as the general rule gives for the ratio 1.
    if (auto ratio = aspectRatio(preset))
        size = source.height >= source.width / *ratio ? Size { source.width, source.width / *ratio } : Size { source.height * *ratio, source.height };
    return { evenPixels(size.width), evenPixels(size.height) };
}

double VideoExportGeometry::clampedVideoExportResolutionScale(Size sourceSize, ExportPreset preset, double requestedScale, double canvasScale,
    DeviceFrameStyle style, DeviceFrameOrientation orientation)
{
    double scale = std::isfinite(requestedScale) && requestedScale > 0 ? requestedScale : 1;
    if (style == DeviceFrameStyle::none) {
        const Size scaled { atLeastOnePixel(sourceSize).width * scale, atLeastOnePixel(sourceSize).height * scale };
        const Size output = preset == ExportPreset::automatic ? calculateAutoPaddingLayout(scaled, canvasScale, true).outputSize
                                                              : calculateRenderSize(scaled, preset);
        const double longer = std::max(output.width, output.height);
        if (std::isfinite(longer) && longer > maximumEncodeDimension)
            scale = std::max(scale * maximumEncodeDimension / longer, 0.01);
        return scale;
    }
    return fittedScale(scale, { maximumEncodeDimension, maximumEncodeDimension },
        [&](double t) { return deviceFrameOutputSize(sourceSize, preset, t, canvasScale, style, orientation); });
}

double VideoExportGeometry::fittedScale(double startScale, Size maximum, const std::function<Size(double)>& sizeAt)
{
    double scale = startScale;
    for (int pass = 0; pass < 8; ++pass) {
        const Size output = sizeAt(scale);
        if (!std::isfinite(output.width) || !std::isfinite(output.height) || !(output.width > 0) || !(output.height > 0))
            break;
        const double fit = std::min(maximum.width / output.width, maximum.height / output.height);
        if (fit >= 1)
            break;
        scale = std::max(scale * fit, 1e-6);
        const Size refit = sizeAt(scale);
        if (refit.width <= maximum.width && refit.height <= maximum.height)
            break;
        scale = std::max(scale * 0.999999, 1e-6);
    }
    return scale;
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

Size VideoExportGeometry::sourcePixelSize(Size size, const Project& project)
{
    std::optional<Rect> crop;
    if (project.videoCropRect)
        crop = Rect { project.videoCropRect->x, project.videoCropRect->y, project.videoCropRect->width, project.videoCropRect->height };
    return sourcePixelSize(size, crop);
}

}
