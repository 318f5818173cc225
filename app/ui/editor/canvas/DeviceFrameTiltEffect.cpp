#include "app/ui/editor/canvas/DeviceFrameTiltEffect.h"

#include "app/model/look/DeviceFrameTiltGeometry.h"

#include <cmath>

namespace kestrovane {

namespace {

Transform3D translation(double x, double y)
{
    Transform3D moved;
    moved.m41 = x;
    moved.m42 = y;
    return moved;
}

bool isUsable(QSizeF size)
{
    return std::isfinite(size.width()) && std::isfinite(size.height());
}

}

QTransform DeviceFrameTiltEffect::effectValue(QSizeF size) const
{
    if (!isUsable(size))
        return {};
    const auto geometry = DeviceFrameTiltGeometry::make(tilt, { size.width(), size.height() }, progress);
    if (!geometry)
        return {};
    const double w = size.width();
    const double h = size.height();
    const Transform3D m = concat(concat(translation(-w / 2, -h / 2), geometry->transform), translation(w / 2, h / 2));
    return QTransform(m.m11, m.m12, m.m14, m.m21, m.m22, m.m24, m.m41, m.m42, m.m44);
}

QPainterPath DeviceFrameTiltShadowShape::path(const QRectF& rect) const
{
    QPainterPath outline;
    const QSizeF size = rect.size();
    const auto geometry = isUsable(size) ? DeviceFrameTiltGeometry::make(tilt, { size.width(), size.height() }, progress) : std::nullopt;
    if (!geometry) {
        outline.addRect(rect);
        return outline;
    }
    const Transform3D& t = geometry->transform;
    // About the rectangle's centre, as the effect turns a view about its own.
    const QPointF centre = rect.center();
    const QPointF corners[] = { rect.topLeft(), rect.topRight(), rect.bottomRight(), rect.bottomLeft() };
    for (std::size_t index = 0; index < 4; ++index) {
        const QPointF v = corners[index] - centre;
        const double d = v.x() * t.m14 + v.y() * t.m24 + t.m44;
        QPointF projected = v;
        if (std::fabs(d) > 0.000001)
            projected = { (v.x() * t.m11 + v.y() * t.m21 + t.m41) / d, (v.x() * t.m12 + v.y() * t.m22 + t.m42) / d };
        projected += centre;
        if (index == 0)
            outline.moveTo(projected);
        else
            outline.lineTo(projected);
    }
    outline.closeSubpath();
    return outline;
}

}
