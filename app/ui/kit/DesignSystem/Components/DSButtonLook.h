#pragma once

#include "app/model/coding/RGBAColor.h"
#include "app/ui/kit/DesignSystem/Components/DSCompositedLayers.h"

#include <QPointF>

#include <optional>
#include <string>
#include <vector>

class QPainter;

namespace kestrovane {

// One fill of a button's shape: a colour, or a linear gradient from the colour at one unit point of
// the bounds ((0, 0) top leading) to clear at another.
struct DSButtonFill {
    RGBAColor color;
    std::optional<std::pair<QPointF, QPointF>> gradient;

    bool operator==(const DSButtonFill&) const = default;
};

// What a button style draws around its label in one state: the fills back to front, the border
// inside the outline, the shadow and the scale about the centre. The keyboard focus ring is the same
// for every style.
struct DSButtonLook {
    qreal cornerRadius = 0;
    std::vector<DSButtonFill> fills;
    RGBAColor border;
    qreal borderWidth = 1;
    std::optional<DSShadow> shadow;
    double scale = 1;

    static constexpr double disabledOpacity = 0.45;
    static constexpr double focusRingOpacity = 0.62;
    static constexpr qreal focusRingWidth = 1.5;

    // Part way from one look to another of the same style, as a press animates it: colours and scale
    // mixed by t (a spring's overshoot included).
    static DSButtonLook between(const DSButtonLook& from, const DSButtonLook& to, double t);

    // Fills and border in the bounds.
    void paintBody(QPainter&, const QRectF&) const;
    // What tells this look apart from another of the same size, for reusing its flattened picture.
    std::string key() const;
    // The button focus ring: the active border, 1.5 wide, at 0.62.
    static void paintFocusRing(QPainter&, const QRectF&, qreal cornerRadius);

    bool operator==(const DSButtonLook&) const = default;
};

}
