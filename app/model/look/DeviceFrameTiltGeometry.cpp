#include "app/model/look/DeviceFrameTiltGeometry.h"

#include <algorithm>
#include <cmath>

namespace kestrovane {

namespace {

constexpr double turnAngle = 0.3141592653589793;
constexpr double leanAngle = 0.08726646259971647;
constexpr double projectionEpsilon = 1e-6;
constexpr double cornerEpsilon = 1e-4;

// (x, y, 0, 1) through the transform; a point at the horizon keeps its coordinates.
Point projected(const Transform3D& t, double x, double y)
{
    double den = x * t.m14 + y * t.m24 + t.m44;
    if (!(std::fabs(den) > projectionEpsilon))
        return { x, y };
    return { (x * t.m11 + y * t.m21 + t.m41) / den, (x * t.m12 + y * t.m22 + t.m42) / den };
}

}

std::optional<DeviceFrameTiltGeometry> DeviceFrameTiltGeometry::make(DeviceFrameTilt tilt, Size frameSize, double progress)
{
    const double w = frameSize.width;
    const double h = frameSize.height;
    if (tilt == DeviceFrameTilt::none || !(progress > 0.0001) || !(w > 0) || !(h > 0) || !std::isfinite(w) || !std::isfinite(h))
        return std::nullopt;
    const double p = std::min(progress, 1.0);
    const double turn = (tilt == DeviceFrameTilt::left ? turnAngle : -turnAngle) * p;
    const double lean = leanAngle * p;

    Transform3D perspective;
    perspective.m34 = -1 / std::max(1.6 * std::sqrt(w * w + h * h), 1.0);
    Transform3D turned = perspective.rotated(turn, 0, 1, 0).rotated(lean, 1, 0, 0);

    double scale = 1;
    for (double x : { -w / 2, w / 2 }) {
        for (double y : { -h / 2, h / 2 }) {
            Point corner = projected(turned, x, y);
            if (std::fabs(corner.x) > cornerEpsilon)
                scale = std::min(scale, (w / 2) / std::fabs(corner.x));
            if (std::fabs(corner.y) > cornerEpsilon)
                scale = std::min(scale, (h / 2) / std::fabs(corner.y));
        }
    }
    return DeviceFrameTiltGeometry { concat(turned, Transform3D::scale(scale, scale, 1)), scale };
}

Point DeviceFrameTiltGeometry::projectedCIPoint(Point point, Point center) const
{
    Point local = projected(transform, point.x - center.x, center.y - point.y);
    return { center.x + local.x, center.y - local.y };
}

}
