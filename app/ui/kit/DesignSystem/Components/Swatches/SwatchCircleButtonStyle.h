#pragma once

#include "app/model/coding/RGBAColor.h"

#include <QPointF>
#include <QRectF>

#include <functional>

class QPainter;

namespace kestrovane {

// The look every tile of the colour background grid shares, around its content: a hover wash when
// hovered and not selected, a border inside the rounded shape (2 points in the label colour when
// selected, 1 point of separator when hovered, none otherwise), a shadow that lifts when hovered, and a
// scale of 0.95 while pressed. Stateless: the tile gives how far hover and press have gone (0 to 1).
struct SwatchCircleButtonStyle {
    static constexpr qreal cornerRadius = 10;
    static constexpr double pressedScale = 0.95;

    struct Shadow {
        RGBAColor color;
        int radius = 0;
        QPointF offset;

        bool operator==(const Shadow&) const = default;
    };

    bool isSelected = false;
    bool isHovering = false;

    RGBAColor swatchBorder() const;
    qreal borderWidth() const { return isSelected ? 2 : 1; }
    bool showsHoverLayer() const { return isHovering && !isSelected; }
    // At rest, and hovered.
    static Shadow shadow(bool hovered);

    // The shadow under a tile in these bounds, hover (0 to 1) blending the rest shadow into the lifted
    // one, at the press's scale. The grid draws it, so that it may fall outside the tile.
    static void paintShadow(QPainter&, const QRectF& bounds, double hover, double scale);
    // The content, then the hover wash and the border, at the press's scale; hover fades the wash and the
    // hovered border in.
    void paint(QPainter&, const QRectF& bounds, double hover, double scale, const std::function<void(QPainter&, const QRectF&)>& content) const;
};

}
