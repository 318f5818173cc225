#pragma once

#include "app/ui/kit/DesignSystem/Components/DSCompositedLayers.h"

#include <QMarginsF>
#include <QRectF>

#include <vector>

class QPainter;

namespace kestrovane {

// How strongly a floating surface covers what lies behind it.
enum class LiquidFloatingSurfaceProminence { standard, capture, strong };
// The shadows a floating surface casts: one soft one, or a deeper pair.
enum class LiquidFloatingSurfaceShadow { standard, rich };

// The background of bars and cards that float over other content (floating toolbars, preview cards,
// notices): the thin material, a tint and an accent-tinted base by prominence, a lit inner hairline,
// the card border and the floating edge, then, flattened, the shadows of the set. It is painted by the
// surface it lies under, so it takes no click and is no element of its own for assistive technology.
struct LiquidFloatingBarBackground {
    double radius = 16;
    LiquidFloatingSurfaceProminence prominence = LiquidFloatingSurfaceProminence::standard;
    LiquidFloatingSurfaceShadow shadow = LiquidFloatingSurfaceShadow::standard;

    void paint(QPainter&, const QRectF& bounds) const;
    std::vector<DSShadow> shadows() const;
    QMarginsF shadowReach(qreal devicePixelRatio = 1) const;

    bool operator==(const LiquidFloatingBarBackground&) const = default;
};

}
