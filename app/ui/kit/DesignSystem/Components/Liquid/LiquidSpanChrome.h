#pragma once

#include <QRectF>

#include <functional>
#include <optional>

class QPainter;

namespace kestrovane {

// The edges of a span whose grip handles are being hovered or dragged.
struct LiquidSpanEdges {
    bool leading = false;
    bool trailing = false;

    bool operator==(const LiquidSpanEdges&) const = default;
};

// How far each of the chrome's looks is shown, 0 to 1: the flags as they are, or part way through
// their animation (LiquidSpanChromeMotion).
struct LiquidSpanChromeAmounts {
    double hovered = 0;
    double selected = 0;
    double outlined = 0;
    double grabbed = 0;

    bool operator==(const LiquidSpanChromeAmounts&) const = default;
};

// The opacities of the chrome's layers.
struct LiquidSpanChromeOpacities {
    // The label-colour tint over the glass.
    double tint = 0;
    // The 1-point outline.
    double outline = 0;
    // The 1.5-point accent ring.
    double ring = 0;
    // The grip handles.
    double handles = 0;
    // The black shadow under a grabbed span.
    double shadow = 0;

    bool operator==(const LiquidSpanChromeOpacities&) const = default;
};

// The body of one time span on a timeline lane: an optional opaque backing, the card glass, a tint of
// the label colour, a 1-point outline, the accent ring of an outlined span, the content and the two grip
// handles, with a shadow while grabbed. It is a painter with no state and no input handling: a lane
// draws its spans from its own paint event, feeding the flags from its hover, selection and drag state,
// and keeps a LiquidSpanChromeMotion per span to animate them.
struct LiquidSpanChrome {
    // Draws the content in the span's frame.
    using Content = std::function<void(QPainter&, const QRectF&)>;

    static constexpr double grabbedShadowOpacity = 0.38;
    static constexpr int grabbedShadowRadius = 6;
    static constexpr QPointF grabbedShadowOffset { 0, 2 };

    double width = 0;
    // None leaves the height to the space the lane offers.
    std::optional<double> height;
    double radius = 10;
    double restFill = 0;
    bool isSelected = false;
    bool isHovered = false;
    bool isOutlined = false;
    bool isGrabbed = false;
    bool showsHandles = false;
    LiquidSpanEdges engagedHandleEdges;
    bool opaqueBacking = false;
    Content content;

    // The flags as amounts, for a span drawn without animation.
    LiquidSpanChromeAmounts amounts() const;
    // The layers' opacities with the flags as they are.
    LiquidSpanChromeOpacities opacities() const;
    // The same part way through the looks' animations: the flags' values blended by each amount.
    LiquidSpanChromeOpacities opacities(const LiquidSpanChromeAmounts&) const;

    // The span's frame in the offered space: width by height (or the space's height), centred. Empty
    // when a size is no finite number; a size of 0 or less gives an empty frame.
    QRectF frame(const QRectF& offered) const;
    // Everything the frame's shape uses: the radius kept within 0 and half the frame's shorter side.
    double effectiveRadius(const QRectF& frame) const;

    void paint(QPainter&, const QRectF& offered) const;
    void paint(QPainter&, const QRectF& offered, const LiquidSpanChromeAmounts&) const;
};

}
