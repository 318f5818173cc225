#pragma once

#include "app/model/coding/RGBAColor.h"

#include <QRectF>

#include <optional>

class QPainter;

namespace kestrovane {

// The state of one button of a floating bar, as its background shows it.
enum class LiquidFloatingControlState { resting, hovered, selected, accent, destructive, destructiveHovered };

// The fill behind one button of a floating bar: by state, or the override when there is one, in every
// state. It takes no click.
struct LiquidFloatingControlBackground {
    double radius = 10;
    LiquidFloatingControlState state = LiquidFloatingControlState::resting;
    std::optional<RGBAColor> overrideFill;

    RGBAColor fill() const;
    void paint(QPainter&, const QRectF& bounds) const;

    bool operator==(const LiquidFloatingControlBackground&) const = default;
};

}
