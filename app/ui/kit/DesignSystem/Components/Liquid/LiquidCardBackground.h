#pragma once

#include "app/ui/kit/DesignSystem/Components/DSCompositedLayers.h"

#include <QMarginsF>
#include <QRectF>

#include <span>
#include <vector>

class QPainter;

namespace kestrovane {

// The background of card rows and chips: the card fill (lighter while hovered, the active fill while
// active, which wins), a lit inner hairline, a border (the active border, 1.5 wide, while active) and,
// flattened, a small shadow and the active glow. The caller tracks hover and active.
struct LiquidCardBackground {
    double radius = 12;
    bool hovered = false;
    bool active = false;

    void paint(QPainter&, const QRectF& bounds) const;
    // Partway into hover (0 at rest, 1 hovered), as a hover animation moves; `hovered` is not read.
    void paint(QPainter&, const QRectF& bounds, double hoverAmount) const;
    // One more shadow cast by the card's silhouette, alone: a lift that a tile adds while hovered, drawn
    // before the card.
    void paintCastShadow(QPainter&, const QRectF& bounds, const DSShadow&) const;
    std::vector<DSShadow> shadows() const;
    // How far the shadows reach past the bounds, in any state.
    static QMarginsF shadowReach(qreal devicePixelRatio = 1);

    bool operator==(const LiquidCardBackground&) const = default;

private:
    void paint(QPainter&, const QRectF& bounds, std::span<const DSShadow>, DSCompositedLayers::Part) const;
};

}
