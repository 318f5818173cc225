#pragma once

#include <QPainterPath>
#include <QRectF>

namespace kestrovane {

// The playhead's handle: a flat-topped pentagon with softened top corners, pointing down at the line.
namespace PlayheadHandle {

QPainterPath path(const QRectF&);

}

}
