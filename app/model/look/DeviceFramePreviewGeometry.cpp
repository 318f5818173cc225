#include "app/model/look/DeviceFramePreviewGeometry.h"

#include <algorithm>
#include <cmath>

namespace kestrovane {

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

}
