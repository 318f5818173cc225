#include "app/ui/kit/DesignSystem/Components/Liquid/CompactSliderModel.h"

#include "platform/text/NumberText.h"

#include <algorithm>
#include <cmath>

namespace kestrovane {

double CompactSliderModel::usableWidth() const
{
    return width > 0 ? width : 0;
}

bool CompactSliderModel::hasSpan() const
{
    return std::isfinite(lower) && std::isfinite(upper) && upper > lower && std::isfinite(upper - lower);
}

double CompactSliderModel::span() const
{
    return hasSpan() ? upper - lower : 0;
}

bool CompactSliderModel::snaps() const
{
    return step && std::isfinite(*step) && *step > 0;
}

double CompactSliderModel::fraction(double value) const
{
    if (!hasSpan())
        return 0;
    const double f = (value - lower) / span();
    return std::isnan(f) ? 0 : std::clamp(f, 0.0, 1.0);
}

double CompactSliderModel::fillWidth(double f) const
{
    return usableWidth() * f;
}

QRectF CompactSliderModel::fillFrame(double f) const
{
    return { 1, 1, std::max(fillWidth(f) - 2, 0.0), std::max(height - 2, 0.0) };
}

bool CompactSliderModel::showsFill(double f) const
{
    return fillFrame(f).width() > 1;
}

double CompactSliderModel::thumbCentre(double f) const
{
    return std::max(std::min(fillWidth(f), usableWidth() - thumbInset), thumbInset);
}

bool CompactSliderModel::showsThumb(double f, bool dragging) const
{
    return showsThumbAtLowerBound || f > 0.001 || dragging;
}

std::optional<QRectF> CompactSliderModel::thumbRect(double f) const
{
    if (!(height >= 8))
        return std::nullopt;
    return QRectF(thumbCentre(f) - thumbWidth / 2, 4, thumbWidth, height - 8);
}

double CompactSliderModel::bubbleCentre(double f) const
{
    const double inset = std::min(usableWidth() / 2, bubbleInset);
    return std::min(std::max(thumbCentre(f), inset), usableWidth() - inset);
}

QPointF CompactSliderModel::bubbleAnchor(double f) const
{
    return { bubbleCentre(f), height / 2 - bubbleRise };
}

double CompactSliderModel::clamped(double value) const
{
    return std::clamp(value, lower, upper);
}

double CompactSliderModel::snapped(double value) const
{
    if (!snaps())
        return value;
    // std::round takes ties away from zero.
    return clamped(lower + std::round((value - lower) / *step) * *step);
}

std::optional<double> CompactSliderModel::pointerValue(double x) const
{
    const double w = usableWidth();
    if (w <= 0)
        return std::nullopt;
    if (!hasSpan()) {
        // An empty range has one value to give.
        return std::isfinite(lower) ? std::optional(lower) : std::nullopt;
    }
    const double t = std::isnan(x) ? 0 : std::clamp(x / w, 0.0, 1.0);
    const double value = snapped(clamped(lower + span() * t));
    return std::isfinite(value) ? std::optional(value) : std::nullopt;
}

std::optional<double> CompactSliderModel::adjustValue(Direction direction, double value) const
{
    if (!hasSpan())
        return std::nullopt;
    const double amount = snaps() ? *step : span() / 20;
    const double current = std::isfinite(value) ? clamped(value) : lower;
    double changed = direction == Direction::increment ? std::min(current + amount, upper) : std::max(current - amount, lower);
    changed = snapped(clamped(changed));
    if (changed == value || !std::isfinite(changed))
        return std::nullopt;
    return changed;
}

std::string CompactSliderModel::accessibilityValueText(double value, const std::function<std::string(double)>& valueLabel) const
{
    if (valueLabel)
        return valueLabel(value);
    if (!std::isfinite(value))
        return {};
    if (!hasSpan())
        return NumberText::whole(value);
    const double percentage = (value - lower) / span() * 100;
    if (!std::isfinite(percentage))
        return {};
    return NumberText::whole(percentage) + "%";
}

}
