#pragma once

#include "platform/geometry/Point.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>
#include <string>

namespace kestrovane {

// The manual focus editor's geometry and keys as plain functions. A centre is normalised: 0 to 1 across
// the video frame on each axis, (0, 0) at the top left; a span without one is centred at (0.5, 0.5).
namespace ManualFocusGeometry {

inline constexpr double maximumBoxHeight = 240;
inline constexpr double defaultAspectRatio = 16.0 / 9.0;
inline constexpr double nudgeStep = 0.02;
inline constexpr double smallestZoom = 1.001;

enum class Nudge { left, right, up, down };

// The frame's width over its height: the thumbnail's when one with a height is loaded, else the source's,
// else 16:9. A ratio that is no positive number counts as absent.
double aspectRatio(std::optional<QSizeF> thumbnail, std::optional<double> sourceAspectRatio);
// The box at that ratio that fits the available width and at most 240 points of height.
QSizeF box(double availableWidth, double aspectRatio);
// The zoom the rectangle is drawn at: at least 1.001.
double effectiveZoom(double zoomLevel);

// The focus rectangle in the box: a zoom-th of it each way, centred on the centre and kept inside.
QRectF focusRect(QSizeF box, double zoomLevel, std::optional<Point> center);
// Where a drag starts: the drawn rectangle's centre, normalised (an axis of no more than a point stays
// in points).
Point dragStartCenter(QSizeF box, double zoomLevel, std::optional<Point> center);
// A centre held where the rectangle stays inside the frame: 0.5 / zoom to 1 − 0.5 / zoom on each axis.
Point clampedManualCenter(Point candidate, QSizeF box, double zoomLevel);
// The centre a drag by the translation (in points) from its start gives.
Point dragged(Point start, QPointF translation, QSizeF box, double zoomLevel);
// An arrow key moves the centre by 0.02, kept within 0 to 1.
Point nudged(std::optional<Point> center, Nudge);
// "x%, y%": the centre in whole percent, halves away from zero.
std::string accessibilityValue(std::optional<Point> center);

}

}
