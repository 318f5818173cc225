#pragma once

#include <QRectF>

#include <functional>
#include <optional>
#include <string>

namespace kestrovane {

// What the compact slider computes from its range, step and size and the value it is given: where
// its fill, thumb and bubble lie, what a pointer position or an arrow key writes, and what assistive
// technology reads. A plain value; nothing here draws.
//
// A range counts only when both bounds and their span are finite and the upper bound lies above the
// lower one; any other range (empty, inverted, infinite, not a number) is treated as an empty one,
// so no clamp ever sees bounds in the wrong order and nothing writes a value that is not a number.
struct CompactSliderModel {
    enum class Direction { increment, decrement };

    double lower = 0;
    double upper = 1;
    std::optional<double> step;
    double width = 0;
    double height = 0;
    bool showsThumbAtLowerBound = true;

    static constexpr double thumbWidth = 3;
    static constexpr double thumbInset = 3.5;
    static constexpr double bubbleInset = 30;
    static constexpr double bubbleRise = 30;

    // W: the width, 0 when negative or not a number.
    double usableWidth() const;
    // S: the span, upper − lower; 0 for a range that does not count.
    double span() const;
    bool hasSpan() const;
    // Only a finite step above 0 snaps.
    bool snaps() const;
    // f: where the value lies in the range, 0 to 1; 0 without a span.
    double fraction(double value) const;
    // F = W × f.
    double fillWidth(double fraction) const;
    // The fill's frame: 1 point in from the leading, top and bottom edges, max(F − 2, 0) wide.
    QRectF fillFrame(double fraction) const;
    // The fill is drawn only when its frame is wider than 1 point.
    bool showsFill(double fraction) const;
    // X_t: the thumb's centre, kept 3.5 points in from either end (at 3.5 on a control under 7 wide).
    double thumbCentre(double fraction) const;
    bool showsThumb(double fraction, bool dragging) const;
    // The thumb: 3 wide and h − 8 high about X_t; none on a control lower than 8 points.
    std::optional<QRectF> thumbRect(double fraction) const;
    // X_b: the bubble's centre, 30 points in from either end (the middle of a control under 60 wide).
    double bubbleCentre(double fraction) const;
    // The point the bubble is centred on: X_b, 30 points above the vertical centre.
    QPointF bubbleAnchor(double fraction) const;
    double cornerRadius() const { return std::max(height, 0.0) / 2; }

    // The value a pointer at x writes, snapped to a step; none while the width is 0, and none for
    // a result that is no number.
    std::optional<double> pointerValue(double x) const;
    // The value an arrow key or an accessibility action writes from the given one; none when nothing
    // changes (no span, at the bound). The amount is the step when it is finite and above 0, else a
    // twentieth of the span; a value that is not a number counts as the lower bound.
    std::optional<double> adjustValue(Direction, double value) const;
    // The value label's text when there is one; else the percentage of the range, rounded half away
    // from zero and not clamped ("42%", "150%"); else, without a span, the rounded value ("3"). Empty
    // for a value that is not a finite number.
    std::string accessibilityValueText(double value, const std::function<std::string(double)>& valueLabel = {}) const;

private:
    double clamped(double value) const;
    double snapped(double value) const;
};

}
