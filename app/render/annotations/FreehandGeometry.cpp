#include "app/render/annotations/FreehandGeometry.h"

#include "app/render/annotations/FiniteGeometry.h"

#include <algorithm>
#include <cmath>

namespace kestrovane {

namespace {

constexpr double minimumTimeStep = 1.0 / 120;
constexpr double slowWeight = 0.14;
constexpr double weightRange = 0.16;

double squaredDistance(QPointF from, QPointF to)
{
    QPointF delta = to - from;
    return delta.x() * delta.x() + delta.y() * delta.y();
}

// Exact, unlike QPointF's own comparison, which forgives small differences.
bool sameSample(const FreehandGeometry::TimedPoint& left, const FreehandGeometry::TimedPoint& right)
{
    return left.point.x() == right.point.x() && left.point.y() == right.point.y() && left.time == right.time;
}

FreehandGeometry::TimedPoint interpolated(const FreehandGeometry::TimedPoint& from, const FreehandGeometry::TimedPoint& to, double fraction)
{
    return { from.point + (to.point - from.point) * fraction, from.time + (to.time - from.time) * fraction };
}

double smoothingWeight(const FreehandGeometry::TimedPoint& before, const FreehandGeometry::TimedPoint& point, const FreehandGeometry::TimedPoint& after,
    double floor, double ceiling)
{
    // A range that is not a finite positive width, like a speed that is no number, smooths as slowly
    // as the floor does.
    if (!(ceiling > floor) || !std::isfinite(ceiling - floor))
        return slowWeight;
    double speedIn = distance(before.point, point.point) / std::max(minimumTimeStep, point.time - before.time);
    double speedOut = distance(point.point, after.point) / std::max(minimumTimeStep, after.time - point.time);
    double progress = (std::max(speedIn, speedOut) - floor) / (ceiling - floor);
    if (progress >= 1)
        return slowWeight + weightRange;
    if (!(progress > 0))
        return slowWeight;
    return slowWeight + weightRange * progress;
}

}

std::vector<QPointF> FreehandGeometry::smoothedPoints(const std::vector<TimedPoint>& samples, QSizeF canvasSize)
{
    double shorterSide = std::min(canvasSize.width(), canvasSize.height());
    double scale = shorterSide >= 1 ? shorterSide : 1;
    std::vector<TimedPoint> points = filteredTimedPoints(samples, 0.5 / scale);
    points = chaikinSmoothedPoints(points, 2);
    points = resampledTimedPoints(points, 1.25 / scale);
    return adaptiveWeightedSmoothedPoints(points, 120 / scale, 900 / scale);
}

std::vector<FreehandGeometry::TimedPoint> FreehandGeometry::filteredTimedPoints(const std::vector<TimedPoint>& samples, double minDistance)
{
    if (samples.empty() || !(minDistance > 0))
        return samples;
    double threshold = minDistance * minDistance;
    std::vector<TimedPoint> kept { samples.front() };
    for (std::size_t index = 1; index + 1 < samples.size(); ++index) {
        if (squaredDistance(kept.back().point, samples[index].point) >= threshold)
            kept.push_back(samples[index]);
    }
    // The end of the stroke is where the user let go: keep it even when it is near, unless it repeats
    // the last kept sample exactly.
    if (samples.size() > 1 && !sameSample(samples.back(), kept.back()))
        kept.push_back(samples.back());
    return kept;
}

std::vector<FreehandGeometry::TimedPoint> FreehandGeometry::chaikinSmoothedPoints(const std::vector<TimedPoint>& samples, int iterations)
{
    if (samples.size() < 3 || iterations <= 0)
        return samples;
    std::vector<TimedPoint> current = samples;
    for (int iteration = 0; iteration < iterations; ++iteration) {
        std::size_t count = current.size();
        std::vector<TimedPoint> next;
        next.reserve(2 * count);
        next.push_back(current.front());
        for (std::size_t segment = 0; segment + 1 < count; ++segment) {
            if (segment > 0)
                next.push_back(interpolated(current[segment], current[segment + 1], 0.25));
            if (segment + 2 < count)
                next.push_back(interpolated(current[segment], current[segment + 1], 0.75));
        }
        next.push_back(current.back());
        current = std::move(next);
    }
    return current;
}

std::vector<FreehandGeometry::TimedPoint> FreehandGeometry::resampledTimedPoints(const std::vector<TimedPoint>& samples, double spacing)
{
    if (samples.size() <= 1 || !(spacing > 0))
        return samples;
    std::vector<TimedPoint> result { samples.front() };
    for (std::size_t index = 1; index < samples.size(); ++index) {
        const TimedPoint& sample = samples[index];
        TimedPoint last = result.back();
        double gap = distance(last.point, sample.point);
        double step = spacing / gap;
        // A point normalised by an empty canvas lies at infinity: the step is then 0 and the fill would
        // never end, so such a gap, like one that is not a number, gets no fill at all.
        if (gap > spacing && std::isfinite(gap) && std::isfinite(step) && step > 0) {
            for (int inserted = 1; inserted <= maximumSamplesPerSegment; ++inserted) {
                double fraction = inserted * step;
                if (fraction >= 1)
                    break;
                result.push_back(interpolated(last, sample, fraction));
            }
        }
        result.push_back(sample);
    }
    return result;
}

std::vector<QPointF> FreehandGeometry::adaptiveWeightedSmoothedPoints(const std::vector<TimedPoint>& samples, double velocityFloor, double velocityCeiling)
{
    std::vector<QPointF> points;
    points.reserve(samples.size());
    for (const TimedPoint& sample : samples)
        points.push_back(sample.point);
    if (samples.size() < 3)
        return points;
    for (std::size_t index = 1; index + 1 < samples.size(); ++index) {
        const TimedPoint& before = samples[index - 1];
        const TimedPoint& after = samples[index + 1];
        double weight = smoothingWeight(before, samples[index], after, velocityFloor, velocityCeiling);
        points[index] = weight * before.point + (1 - 2 * weight) * samples[index].point + weight * after.point;
    }
    return points;
}

QPainterPath FreehandGeometry::cgPath(const std::vector<QPointF>& points)
{
    QPainterPath curve;
    std::size_t count = points.size();
    if (count == 0 || !std::all_of(points.begin(), points.end(), [](QPointF point) { return isFinite(point); }))
        return curve;
    curve.moveTo(points[0]);
    if (count == 1)
        return curve;
    if (count == 2) {
        curve.lineTo(points[1]);
        return curve;
    }
    curve.cubicTo(points[0] + (points[1] - points[0]) / 6, points[1] - (points[2] - points[0]) / 6, points[1]);
    for (std::size_t index = 1; index + 1 < count; ++index) {
        const QPointF& following = points[std::min(index + 2, count - 1)];
        curve.cubicTo(points[index] + (points[index + 1] - points[index - 1]) / 6, points[index + 1] - (following - points[index]) / 6, points[index + 1]);
    }
    return curve;
}

}
