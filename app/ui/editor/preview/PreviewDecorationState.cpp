#include "app/ui/editor/preview/PreviewDecorationState.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kestrovane {

namespace {

bool samePicture(const QImage& one, const QImage& other)
{
    return one.cacheKey() == other.cacheKey() && one.isNull() == other.isNull();
}

}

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
        && gradientEndPoint == other.gradientEndPoint && samePicture(presetImage, other.presetImage) && samePicture(meshImage, other.meshImage)
        && deviceFrameColorway == other.deviceFrameColorway && deviceFrameContentOffsetX == other.deviceFrameContentOffsetX
        && deviceFrameContentOffsetY == other.deviceFrameContentOffsetY && blurRadius == other.blurRadius && cursorEnabled == other.cursorEnabled
        && cursorStyle == other.cursorStyle && cursorScale == other.cursorScale && clickHighlightEnabled == other.clickHighlightEnabled
        && clickHighlightColor == other.clickHighlightColor && clickHighlightRadius == other.clickHighlightRadius
        && keystrokeOverlayEnabled == other.keystrokeOverlayEnabled && keystrokeOverlayScale == other.keystrokeOverlayScale;
}

double previewClickHighlightRadius(double cursorScale)
{
    return cursorScale <= 0.5 ? 9 : std::min(cursorScale, 4.0) * 18;
}

double previewKeystrokeOverlayScale(double scale)
{
    return std::isfinite(scale) ? std::clamp(scale, 0.5, 2.0) : 1;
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
