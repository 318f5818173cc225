#include "app/model/look/WindowScreenshotGeometry.h"

#include <algorithm>
#include <cmath>

namespace kestrovane {

namespace {

constexpr double smallestSurfaceSide = 0.05;
constexpr double wholeImageTolerance = 1e-6;
constexpr double cropContainmentTolerance = 1e-5;

bool isFinite(const Rect& rect)
{
    return std::isfinite(rect.x) && std::isfinite(rect.y) && std::isfinite(rect.width) && std::isfinite(rect.height);
}

std::optional<Rect> asRect(const std::optional<CodableRect>& stored)
{
    if (!stored)
        return std::nullopt;
    return Rect { stored->x, stored->y, stored->width, stored->height };
}

std::optional<CodableRect> asStored(const std::optional<Rect>& rect)
{
    if (!rect)
        return std::nullopt;
    return CodableRect { rect->x, rect->y, rect->width, rect->height };
}

std::optional<double> validRatio(std::optional<double> ratio)
{
    return WindowScreenshotGeometry::isValidCornerRadiusRatio(ratio) ? ratio : std::nullopt;
}

WindowCaptureSurface resolved(const std::optional<Rect>& rect, std::optional<double> ratio)
{
    return { .isResolved = true, .rect = asStored(rect), .cornerRadiusRatio = ratio };
}

bool contains(const Rect& outer, const Rect& inner)
{
    return inner.minX() >= outer.minX() && inner.maxX() <= outer.maxX() && inner.minY() >= outer.minY()
        && inner.maxY() <= outer.maxY();
}

// The window's ratio against the cut picture's shorter side, where the window now fills the picture.
std::optional<double> rescaledRatio(std::optional<double> ratio, const Rect& surface, const Rect& crop, Size pixels)
{
    if (!WindowScreenshotGeometry::isValidCornerRadiusRatio(ratio) || !std::isfinite(pixels.width)
        || !std::isfinite(pixels.height) || !(pixels.width > 0) || !(pixels.height > 0))
        return std::nullopt;
    const double surfaceSide = std::min(surface.width * pixels.width, surface.height * pixels.height);
    const double cropSide = std::min(crop.width * pixels.width, crop.height * pixels.height);
    if (!(surfaceSide > 0) || !(cropSide > 0))
        return std::nullopt;
    return validRatio(*ratio * surfaceSide / cropSide);
}

}

std::optional<Rect> WindowScreenshotGeometry::sanitizedUnitRect(const std::optional<Rect>& rect)
{
    if (!rect || !isFinite(*rect))
        return std::nullopt;
    Rect inside = rect->standardized().intersection(Rect::unit());
    if (inside.isEmpty() || !(inside.width > 0) || !(inside.height > 0))
        return std::nullopt;
    return inside;
}

bool WindowScreenshotGeometry::coversUnitSquare(const Rect& rect)
{
    auto near = [](double value, double target) { return std::fabs(value - target) <= wholeImageTolerance; };
    return near(rect.minX(), 0) && near(rect.minY(), 0) && near(rect.maxX(), 1) && near(rect.maxY(), 1);
}

bool WindowScreenshotGeometry::isValidCornerRadiusRatio(std::optional<double> ratio)
{
    return ratio && std::isfinite(*ratio) && *ratio >= 0 && *ratio <= 0.5;
}

std::optional<Rect> WindowScreenshotGeometry::sanitizedSurfaceRect(const std::optional<Rect>& rect)
{
    auto inside = sanitizedUnitRect(rect);
    if (!inside || inside->width < smallestSurfaceSide || inside->height < smallestSurfaceSide || coversUnitSquare(*inside))
        return std::nullopt;
    return inside;
}

WindowCaptureSurface WindowScreenshotGeometry::resolvedSurface(const WindowCaptureSurface& surface, const QImage& image,
    const SurfaceDetection& detect)
{
    if (surface.isResolved)
        return resolved(sanitizedSurfaceRect(asRect(surface.rect)), validRatio(surface.cornerRadiusRatio));
    if (detect) {
        if (auto detected = detect(image))
            return *detected;
    }
    return resolved(std::nullopt, std::nullopt);
}

WindowCaptureSurface WindowScreenshotGeometry::resolvedSurface(const WindowCaptureSurface& surface, const QImage& image, std::stop_token stop)
{
    return resolvedSurface(surface, image, [&stop](const QImage& picture) { return detectSurface(picture, stop); });
}

Rect WindowScreenshotGeometry::topLeftSurfaceRect(const std::optional<Rect>& unitRect, const Rect& target)
{
    const auto surface = sanitizedSurfaceRect(unitRect);
    if (!surface)
        return target;
    return Rect { target.minX() + target.width * surface->minX(), target.minY() + target.height * surface->minY(), target.width * surface->width,
        target.height * surface->height };
}

double WindowScreenshotGeometry::cornerRadius(const WindowCaptureSurface& surface, const Rect& rect, double fallback)
{
    const double shorter = std::min(std::fabs(rect.width), std::fabs(rect.height));
    if (!std::isfinite(shorter))
        return 0;
    if (isValidCornerRadiusRatio(surface.cornerRadiusRatio))
        return *surface.cornerRadiusRatio * shorter;
    if (std::isnan(fallback))
        return 0;
    return std::max(0.0, std::min(shorter / 2, fallback));
}

WindowCaptureSurface WindowScreenshotGeometry::surfaceRect(const WindowCaptureSurface& surface, const Rect& afterCroppingTo,
    Size sourcePixelSize)
{
    if (!surface.isResolved)
        return {};
    const Rect window = sanitizedSurfaceRect(asRect(surface.rect)).value_or(Rect::unit());
    const auto crop = sanitizedUnitRect(afterCroppingTo);
    if (!crop)
        return resolved(std::nullopt, validRatio(surface.cornerRadiusRatio));
    if (!contains(crop->insetBy(-cropContainmentTolerance, -cropContainmentTolerance), window))
        return resolved(std::nullopt, std::nullopt);
    const Rect mapped { (window.minX() - crop->minX()) / crop->width, (window.minY() - crop->minY()) / crop->height,
        window.width / crop->width, window.height / crop->height };
    if (const auto rect = sanitizedSurfaceRect(mapped))
        return resolved(rect, validRatio(surface.cornerRadiusRatio));
    return resolved(std::nullopt, rescaledRatio(surface.cornerRadiusRatio, window, *crop, sourcePixelSize));
}

}
