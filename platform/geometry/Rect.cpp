#include "platform/geometry/Rect.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestrovane {

Rect Rect::null()
{
    constexpr double infinity = std::numeric_limits<double>::infinity();
    return { infinity, infinity, 0, 0 };
}

Rect Rect::infinite()
{
    constexpr double largest = std::numeric_limits<double>::max();
    return { -largest / 2, -largest / 2, largest, largest };
}

bool Rect::isFinite() const
{
    return std::isfinite(x) && std::isfinite(y) && std::isfinite(width) && std::isfinite(height);
}

bool Rect::isInfinite() const
{
    return *this == infinite();
}

bool Rect::isNull() const
{
    return std::isinf(x) || std::isinf(y);
}

bool Rect::isEmpty() const
{
    return isNull() || width == 0 || height == 0;
}

bool Rect::contains(const Point& point) const
{
    return point.x >= minX() && point.x < maxX() && point.y >= minY() && point.y < maxY();
}

Rect Rect::standardized() const
{
    if (isNull())
        return null();
    return { minX(), minY(), std::fabs(width), std::fabs(height) };
}

Rect Rect::intersection(const Rect& other) const
{
    auto hasNaN = [](const Rect& r) { return std::isnan(r.x) || std::isnan(r.y) || std::isnan(r.width) || std::isnan(r.height); };
    if (isNull() || other.isNull() || hasNaN(*this) || hasNaN(other))
        return null();
    double left = std::max(minX(), other.minX());
    double right = std::min(maxX(), other.maxX());
    double bottom = std::max(minY(), other.minY());
    double top = std::min(maxY(), other.maxY());
    if (!(left <= right) || !(bottom <= top))
        return null();
    return { left, bottom, right - left, top - bottom };
}

bool Rect::intersects(const Rect& other) const
{
    return !intersection(other).isNull();
}

Rect Rect::united(const Rect& other) const
{
    if (isNull())
        return other.standardized();
    if (other.isNull())
        return standardized();
    double left = std::min(minX(), other.minX());
    double bottom = std::min(minY(), other.minY());
    return { left, bottom, std::max(maxX(), other.maxX()) - left, std::max(maxY(), other.maxY()) - bottom };
}

Rect Rect::integral() const
{
    if (isNull())
        return null();
    double left = std::floor(minX());
    double bottom = std::floor(minY());
    return { left, bottom, std::ceil(maxX()) - left, std::ceil(maxY()) - bottom };
}

Rect Rect::insetBy(double dx, double dy) const
{
    if (isNull())
        return null();
    Rect standard = standardized();
    double insetWidth = standard.width - 2 * dx;
    double insetHeight = standard.height - 2 * dy;
    if (!(insetWidth >= 0) || !(insetHeight >= 0))
        return null();
    return { standard.x + dx, standard.y + dy, insetWidth, insetHeight };
}

Rect Rect::offsetBy(double dx, double dy) const
{
    if (isNull())
        return null();
    return { x + dx, y + dy, width, height };
}

}
