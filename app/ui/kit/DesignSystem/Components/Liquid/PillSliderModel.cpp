#include "app/ui/kit/DesignSystem/Components/Liquid/PillSliderModel.h"

#include <algorithm>
#include <cmath>

namespace kestrovane {

namespace {

double atLeastZero(double v)
{
    return std::isnan(v) ? 0 : std::max(v, 0.0);
}

}

double PillSliderModel::w() const
{
    return atLeastZero(width);
}

double PillSliderModel::h() const
{
    return atLeastZero(height);
}

double PillSliderModel::span() const
{
    const double s = upper - lower;
    return std::isfinite(s) ? s : 0;
}

double PillSliderModel::fraction(double value) const
{
    const double s = span();
    if (!(s > 0))
        return 0;
    const double f = (value - lower) / s;
    if (std::isnan(f))
        return 0;
    return std::clamp(f, 0.0, 1.0);
}

QRectF PillSliderModel::trackRect() const
{
    return { 1, 1, std::max(0.0, w() - 2), std::max(0.0, h() - 2) };
}

double PillSliderModel::trackRadius() const
{
    const QRectF track = trackRect();
    return std::min({ track.height() / 2, track.width() / 2, 15.0 });
}

double PillSliderModel::fillWidth(double f) const
{
    const double inner = trackRect().width();
    return std::min(inner, std::max(0.0, inner * f));
}

QRectF PillSliderModel::fillRect(double f) const
{
    const QRectF track = trackRect();
    return { track.left(), track.top(), fillWidth(f), track.height() };
}

double PillSliderModel::fillRadius(double f) const
{
    return std::min({ trackRect().height() / 2, fillWidth(f) / 2, 10.0 });
}

double PillSliderModel::handleColumn() const
{
    return std::min(w(), handleColumnWidth);
}

double PillSliderModel::handleCentre(double f) const
{
    const double t = handleColumn();
    return std::min(w() - t / 2, std::max(w() * f, t / 2));
}

QRectF PillSliderModel::handleRect(double f, QSizeF size) const
{
    const QPointF centre(handleCentre(f), h() / 2);
    return { centre - QPointF(size.width() / 2, size.height() / 2), size };
}

QPointF PillSliderModel::bubbleAnchor(double f) const
{
    return { handleCentre(f), h() / 2 - bubbleRise };
}

QRectF PillSliderModel::tickRow(double labelWidth) const
{
    const double left = horizontalPadding + atLeastZero(labelWidth) + labelSpacing;
    const double right = std::max(left, w() - horizontalPadding);
    return { left, 0, right - left, h() };
}

QRectF PillSliderModel::tickRect(const QRectF& row, int index) const
{
    const double cell = row.width() / tickCount;
    const QPointF centre(row.left() + cell * (index + 0.5), row.center().y());
    return { centre - QPointF(tickDiameter / 2, tickDiameter / 2), QSizeF(tickDiameter, tickDiameter) };
}

bool PillSliderModel::tickOn(int index, double f)
{
    return f >= index / 10.0;
}

std::vector<double> PillSliderModel::detents() const
{
    std::vector<double> inside;
    for (const double v : snapValues)
        if (v >= lower && v <= upper)
            inside.push_back(v);
    return inside;
}

double PillSliderModel::snapped(double v) const
{
    const std::vector<double> inside = detents();
    if (inside.empty())
        return v;
    double best = inside.front();
    for (const double candidate : inside)
        if (std::abs(candidate - v) < std::abs(best - v))
            best = candidate;
    return best;
}

bool PillSliderModel::crossedHapticMark(double from, double to) const
{
    if (hapticMarks.empty() || from == to)
        return false;
    return std::ranges::any_of(hapticMarks, [&](double m) { return from < to ? (from < m && m <= to) : (to <= m && m < from); });
}

bool PillSliderModel::dragPlaysHaptic(double from, double to) const
{
    return !snapValues.empty() || crossedHapticMark(from, to);
}

double PillSliderModel::dragCandidate(double x) const
{
    const double p = w() > 0 && !std::isnan(x) ? std::clamp(x / w(), 0.0, 1.0) : 0;
    return snapped(lower + span() * p);
}

double PillSliderModel::clamped(double value) const
{
    if (std::isnan(value))
        return lower;
    return std::min(std::max(value, lower), upper);
}

double PillSliderModel::adjustedValue(Direction direction, double value) const
{
    const double c = clamped(value);
    std::vector<double> s = detents();
    std::ranges::sort(s);
    const bool up = direction == Direction::increment;
    if (!s.empty()) {
        if (up) {
            const auto next = std::ranges::find_if(s, [c](double d) { return d > c; });
            return next != s.end() ? *next : upper;
        }
        const auto previous = std::ranges::find_if(s.rbegin(), s.rend(), [c](double d) { return d < c; });
        return previous != s.rend() ? *previous : lower;
    }
    if (span() > 0) {
        const double step = span() / 20;
        return up ? std::min(c + step, upper) : std::max(c - step, lower);
    }
    return c;
}

QSizeF PillSliderModel::handleSize(bool visible, bool dragging, bool reduceMotion)
{
    if (reduceMotion)
        return { 3, 22 };
    if (dragging)
        return { 4, 28 };
    return { 3, visible ? 22.0 : 0.0 };
}

}
