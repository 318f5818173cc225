#pragma once

#include <QPainterPath>
#include <QPointF>
#include <QSizeF>
#include <vector>

namespace kestrovane {

// The smoothing a finished freehand stroke goes through once, and the curve drawn through its stored
// points every time it is drawn.
namespace FreehandGeometry {

struct TimedPoint {
    QPointF point;
    // Seconds on a monotonic clock.
    double time = 0;
};

// Segments longer than this many spacings are not filled further: no real stroke comes near it, and a
// point that came out of a degenerate canvas must not make millions of samples.
inline constexpr int maximumSamplesPerSegment = 4096;

// Samples normalised by the canvas width and height, filtered, rounded off, resampled evenly and
// smoothed more where the pointer moved fast; constants scale with the shorter canvas side. The caller
// discards a stroke that comes back with fewer than two points.
std::vector<QPointF> smoothedPoints(const std::vector<TimedPoint>& samples, QSizeF canvasSize);

// Drops samples nearer than minDistance to the last kept one; the last sample is kept unless it
// repeats the last kept one exactly, time included.
std::vector<TimedPoint> filteredTimedPoints(const std::vector<TimedPoint>&, double minDistance);
// Corner cutting at a quarter and three quarters of every segment; the ends stay in place.
std::vector<TimedPoint> chaikinSmoothedPoints(const std::vector<TimedPoint>&, int iterations);
// Fills gaps longer than the spacing with evenly spaced samples.
std::vector<TimedPoint> resampledTimedPoints(const std::vector<TimedPoint>&, double spacing);
// Pulls each interior point towards its neighbours, 0.14 of each at or below the floor speed up to
// 0.30 at or above the ceiling.
std::vector<QPointF> adaptiveWeightedSmoothedPoints(const std::vector<TimedPoint>&, double velocityFloor, double velocityCeiling);

// A Catmull–Rom curve through the points with the end points repeated: a line for two points; empty
// when a point is not finite.
QPainterPath cgPath(const std::vector<QPointF>& points);

}

}
