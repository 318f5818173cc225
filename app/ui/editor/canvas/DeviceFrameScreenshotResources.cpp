#include "app/ui/editor/canvas/DeviceFrameScreenshotResources.h"

#include "app/model/look/DeviceFrameSourceGeometry.h"

#include <algorithm>
#include <cmath>

namespace kestrovane {

bool isDeviceFrameFit(DeviceFrameStyle projectStyle, DeviceFrameContentFit fit)
{
    return !isWindowFrame(projectStyle) && projectStyle != DeviceFrameStyle::none && fit == DeviceFrameContentFit::fit;
}

std::optional<double> deviceFrameCanvasScale(double canvasScale, Size canvasSize, Size frameSize)
{
    if (!canvasSize.hasArea() || !frameSize.hasArea())
        return std::nullopt;
    const double clamped = std::isnan(canvasScale) ? 0.05 : std::clamp(canvasScale, 0.05, 1.0);
    const double k = clamped * std::min(canvasSize.width / frameSize.width, canvasSize.height / frameSize.height);
    if (!std::isfinite(k) || k <= 0)
        return std::nullopt;
    return k;
}

std::optional<DeviceFrameLayout> deviceFrameLayoutOnCanvas(
    DeviceFrameStyle style, Size contentSize, DeviceFrameOrientation orientation, double canvasScale, Size canvasSize)
{
    const auto metrics = deviceFrameMetrics(style, contentSize, orientation);
    if (!metrics)
        return std::nullopt;
    const auto k = deviceFrameCanvasScale(canvasScale, canvasSize, metrics->frameSize);
    if (!k)
        return std::nullopt;
    DeviceFrameLayout layout;
    const Size frame { metrics->frameSize.width * *k, metrics->frameSize.height * *k };
    layout.frameRect = { (canvasSize.width - frame.width) / 2, (canvasSize.height - frame.height) / 2, frame.width, frame.height };
    layout.screenRect = { layout.frameRect.x + metrics->screenRect.x * *k, layout.frameRect.y + metrics->screenRect.y * *k,
        metrics->screenRect.width * *k, metrics->screenRect.height * *k };
    layout.screenCornerRadius = metrics->screenCornerRadius * *k;
    layout.screenCorners = metrics->screenCorners;
    layout.outerCornerRadius = metrics->outerCornerRadius * *k;
    return layout;
}

std::optional<DeviceFrameScreenshotResources> makeDeviceFrameResources(const DeviceFrameResourceInputs& inputs, const DeviceFrameChromeSource& chromeSource)
{
    if (inputs.mediaKind != MediaKind::screenshot || !inputs.picturePixelSize || !inputs.picturePixelSize->hasArea()
        || inputs.style == DeviceFrameStyle::none)
        return std::nullopt;
    const Size picture = *inputs.picturePixelSize;
    const bool fit = isDeviceFrameFit(inputs.projectStyle, inputs.contentFit);
    const auto laidOut = deviceFrameLayoutOnCanvas(inputs.style, inputs.contentSize, inputs.orientation, inputs.canvasScale, inputs.canvasSize);
    if (!laidOut)
        return std::nullopt;
    DeviceFramePreviewGeometry geometry;
    geometry.layout = *laidOut;
    const DeviceFrameLayout& layout = geometry.layout;
    const Size frame { layout.frameRect.width, layout.frameRect.height };

    if (fit) {
        geometry.contentRect = DeviceFrameLayout::contentFitRect(picture, layout.screenRect);
        geometry.visibleContentRect = geometry.contentRect;
    } else {
        const DeviceFrameSourceGeometry source { picture, DeviceFrameSourceGeometry::sanitized(inputs.visibleSourceRect) };
        const auto placement = source.fillPlacement(layout.screenRect, inputs.contentOffsetX, inputs.contentOffsetY);
        geometry.contentRect = placement.contentRect;
        geometry.visibleContentRect = placement.visibleContentRect;
        geometry.usesVisibleSourceRect = placement.usesVisibleSourceRect;
    }

    if (!chromeSource || !std::isfinite(inputs.displayScale) || inputs.displayScale <= 0)
        return std::nullopt;
    const auto chrome = chromeSource(inputs.style, inputs.colorway, { frame.width * inputs.displayScale, frame.height * inputs.displayScale });
    if (!chrome || chrome->isNull())
        return std::nullopt;
    return DeviceFrameScreenshotResources { geometry, *chrome };
}

}
