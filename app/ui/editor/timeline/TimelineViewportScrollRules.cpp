#include "app/ui/editor/timeline/TimelineViewportScrollRules.h"

#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace kestrovane::TimelineViewportScrollRules {

namespace {

double finiteOrZero(double value)
{
    return std::isfinite(value) ? value : 0;
}

}

Scroll Scroll::from(const QWheelEvent& event)
{
    Scroll scroll;
    const QPoint pixels = event.pixelDelta();
    scroll.isPrecise = !pixels.isNull();
    const QPointF delta = scroll.isPrecise ? QPointF(pixels) : QPointF(event.angleDelta()) / 120.0;
    scroll.deltaX = finiteOrZero(delta.x());
    scroll.deltaY = finiteOrZero(delta.y());
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    scroll.command = modifiers.testFlag(Qt::ControlModifier);
    scroll.control = modifiers.testFlag(Qt::MetaModifier);
    scroll.option = modifiers.testFlag(Qt::AltModifier);
    scroll.shift = modifiers.testFlag(Qt::ShiftModifier);
    return scroll;
}

std::optional<double> commandScrollMagnificationDelta(const Scroll& scroll)
{
    if (!scroll.command || scroll.control || scroll.option)
        return std::nullopt;
    if (!std::isfinite(scroll.deltaY) || !(std::abs(scroll.deltaY) > deadZone))
        return std::nullopt;
    const double delta = -scroll.deltaY * (scroll.isPrecise ? 0.0035 : 0.075);
    return std::clamp(delta, -0.18, 0.18);
}

// A scroll area moves its content toward earlier times for a positive delta, so the offset falls by it.
std::optional<double> horizontalPanDelta(const Scroll& scroll)
{
    const double scale = scroll.isPrecise ? 1 : 12;
    const double x = finiteOrZero(scroll.deltaX) * scale;
    const double y = finiteOrZero(scroll.deltaY) * scale;
    if (scroll.shift && std::abs(y) > std::abs(x))
        return -y;
    if (std::abs(x) >= std::abs(y))
        return -x;
    return std::nullopt;
}

}
