#include "app/ui/editor/preview/PreviewDecorationState.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kestrovane {

QColor previewLayerColor(const RGBAColor& color)
{
    const auto component = [](double value, double fallback) { return std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : fallback; };
    return QColor::fromRgbF(static_cast<float>(component(color.r, 0)), static_cast<float>(component(color.g, 0)),
        static_cast<float>(component(color.b, 0)), static_cast<float>(component(color.a, 1)));
}

bool PreviewDecorationState::operator==(const PreviewDecorationState& other) const
{
    return canvasBounds == other.canvasBounds && contentFrame == other.contentFrame && contentCornerRadius == other.contentCornerRadius
        && borderWidth == other.borderWidth && borderColor == other.borderColor && borderRecipe == other.borderRecipe
        && sourceCropRect == other.sourceCropRect && deviceFrameStyle == other.deviceFrameStyle
        && deviceFrameContentFit == other.deviceFrameContentFit && deviceFrameOrientation == other.deviceFrameOrientation
        && shadowEnabled == other.shadowEnabled && shadowOpacity == other.shadowOpacity && shadowRadius == other.shadowRadius
        && shadowOffsetY == other.shadowOffsetY && backgroundMode == other.backgroundMode && backgroundColor == other.backgroundColor
        && gradientColors == other.gradientColors && gradientStartPoint == other.gradientStartPoint
        && gradientEndPoint == other.gradientEndPoint && presetImage.cacheKey() == other.presetImage.cacheKey()
        && presetImage.isNull() == other.presetImage.isNull();
}

std::pair<Point, Point> gradientLayerPoints(double angleDegrees, Size size)
{
    const double theta = angleDegrees * std::numbers::pi / 180;
    const double s = std::sin(theta);
    const double c = std::cos(theta);
    const double w = size.width;
    const double h = size.height;
    const double m = std::max(w, h);
    if (w > 0 && h > 0 && std::isfinite(m)) {
        const double a = (w / m) * (w / m);
        const double b = (h / m) * (h / m);
        const double t = (s * s * a + c * c * b) / (s * s * a * a + c * c * b * b);
        const double dx = 0.5 * s * a * t;
        const double dy = 0.5 * c * b * t;
        return { { 0.5 - dx, 0.5 - dy }, { 0.5 + dx, 0.5 + dy } };
    }
    return { { 0.5 - 0.5 * s, 0.5 - 0.5 * c }, { 0.5 + 0.5 * s, 0.5 + 0.5 * c } };
}

}
