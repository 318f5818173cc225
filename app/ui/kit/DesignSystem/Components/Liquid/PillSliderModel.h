#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <vector>

namespace kestrovane {

// What the pill slider computes from its range, detents, haptic marks and size: where its track, fill,
// ticks, handle and bubble lie, what a pointer position or an arrow key writes, and when a drag plays a
// haptic. A plain value; nothing here draws.
//
// A range whose bounds are not both numbers gives a fraction of 0 and a span of 0, and no rule here
// returns a value that is not a number from one that is.
struct PillSliderModel {
    enum class Direction { increment, decrement };

    double lower = 0;
    double upper = 1;
    std::vector<double> snapValues;
    std::vector<double> hapticMarks;
    double width = 0;
    double height = 44;

    static constexpr double fixedHeight = 44;
    static constexpr double cornerRadius = 16;
    static constexpr double handleColumnWidth = 12;
    static constexpr double horizontalPadding = 14;
    static constexpr double labelSpacing = 10;
    static constexpr int tickCount = 11;
    static constexpr double tickDiameter = 2;
    static constexpr double draggingTickScale = 1.3;
    static constexpr double bubbleRise = 36;

    // W and H, each at least 0 (and 0 when not a number).
    double w() const;
    double h() const;
    // upper − lower; 0 when either bound is not a number.
    double span() const;
    // (value − lower) ÷ span clamped into 0…1; 0 for equal or inverted bounds and for a non-number.
    double fraction(double value) const;

    // The track: inset 1 on every side, rounded by min(innerH ÷ 2, innerW ÷ 2, 15).
    QRectF trackRect() const;
    double trackRadius() const;
    // The fill: min(innerW, max(0, innerW × fraction)) wide, rounded by min(innerH ÷ 2, width ÷ 2, 10).
    double fillWidth(double fraction) const;
    QRectF fillRect(double fraction) const;
    double fillRadius(double fraction) const;

    // t = min(W, 12); the handle's centre kept half a column inside either end.
    double handleColumn() const;
    double handleCentre(double fraction) const;
    // The handle's capsule for the size, centred in its column.
    QRectF handleRect(double fraction, QSizeF size) const;
    // The bubble's centre point: over the handle, 36 above the pill's middle.
    QPointF bubbleAnchor(double fraction) const;

    // The ticks' row: from 10 after the label to 14 before the trailing edge.
    QRectF tickRow(double labelWidth) const;
    // Tick i's 2 × 2 dot, centred in its equal share of the row.
    QRectF tickRect(const QRectF& row, int index) const;
    static bool tickOn(int index, double fraction);

    // The snap values inside the range, in list order.
    std::vector<double> detents() const;
    // The nearest detent (a tie to the one listed first); v itself without detents.
    double snapped(double v) const;
    // Whether a mark lies in (a, b] moving up or [b, a) moving down.
    bool crossedHapticMark(double from, double to) const;
    // Whether a drag step from one value to another plays the alignment haptic.
    bool dragPlaysHaptic(double from, double to) const;
    // The value a pointer at x writes: x ÷ W clamped into 0…1 (0 when W is 0) over the range, snapped.
    double dragCandidate(double x) const;
    // The value an arrow key writes from the current one: the next or previous detent, else the bound;
    // without detents a twentieth of the span, clamped; the clamped value without a span. A value that
    // is not a number starts from the lower bound.
    double adjustedValue(Direction, double value) const;
    // The value raised to the lower bound, then lowered to the upper one.
    double clamped(double value) const;

    // The handle by its table: 3 × 22 under reduced motion, 4 × 28 while dragging, 3 × 22 while
    // visible, 3 × 0 otherwise.
    static QSizeF handleSize(bool visible, bool dragging, bool reduceMotion);
};

}
