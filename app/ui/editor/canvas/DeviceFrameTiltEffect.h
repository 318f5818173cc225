#pragma once

#include "app/model/look/DeviceFrameStyle.h"

#include <QPainterPath>
#include <QRectF>
#include <QSizeF>
#include <QTransform>

namespace kestrovane {

// The perspective turn of a device-frame mockup as a projection of what it is drawn through: the tilt
// geometry applied about the centre of a view of the size, without its depth row and column. The
// identity without a geometry (no tilt, a progress of 0.0001 or less, a size without area). Progress
// runs from 0 (flat) to 1 (fully turned); above 1 counts as 1.
struct DeviceFrameTiltEffect {
    DeviceFrameTilt tilt = DeviceFrameTilt::none;
    double progress = 1;

    QTransform effectValue(QSizeF) const;
};

// The outline of the turned frame rectangle, which the mockup's shadow fills so that it follows the
// turn: the rectangle's four corners (top-left, top-right, bottom-right, bottom-left) projected about
// its centre, closed; the plain rectangle without a geometry. A corner whose depth is within 0.000001
// of zero keeps its place.
struct DeviceFrameTiltShadowShape {
    DeviceFrameTilt tilt = DeviceFrameTilt::none;
    double progress = 1;

    QPainterPath path(const QRectF&) const;
};

}
