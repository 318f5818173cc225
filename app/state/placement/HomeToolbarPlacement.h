#pragma once

#include "app/state/windows/DisplayScreen.h"
#include "platform/geometry/Rect.h"
#include "platform/geometry/Size.h"

#include <optional>

namespace kestrovane::HomeToolbarPlacement {

// A remembered toolbar origin, global with the origin at the bottom left.
struct PositionAnchor {
    double originX = 0;
    double originY = 0;

    bool operator==(const PositionAnchor&) const = default;
};

// The toolbar origins the application remembers while the user works with the toolbar: the left edge
// alone, and the whole position.
struct Anchors {
    std::optional<double> originX;
    std::optional<PositionAnchor> position;

    bool operator==(const Anchors&) const = default;
};

// An origin to place the toolbar at; a missing coordinate takes the default.
struct Origin {
    std::optional<double> x;
    std::optional<double> y;

    bool operator==(const Origin&) const = default;
};

// Whether all four values are finite numbers.
bool isFinite(const Rect&);

// The rectangle standardized when it is finite, not null and not empty; else the fallback unchanged.
Rect usableRect(const Rect&, const Rect& fallback);

// How far above the bottom of the visible frame the toolbar sits by default.
inline constexpr double distanceAboveBottom = 128;

// The toolbar's frame on a screen (frames zero when there is none): at the origin given, else centred
// across the visible frame (the whole frame when that is not usable) and 128 points above its bottom,
// then kept inside the visible frame as far as it fits; where it does not fit, at the visible frame's
// left or bottom edge.
Rect toolbarFrame(const Rect& screenFrame, const Rect& visibleFrame, Size size, std::optional<double> originX, std::optional<double> originY);

// The default frame on the screen; a width that is not positive counts as 0.
Rect toolbarFrame(const DisplayScreen&, double width, double height);

// The origin a re-layout keeps on the screen. The toolbar is on this screen when its current frame
// (none while it is hidden) is usable and the screen's frame holds its centre; only then do the anchors
// or the current left edge count. A toolbar elsewhere is centred at the default height. The frame rule
// then keeps the origin inside the visible frame.
Origin relayoutOrigin(const Rect& screenFrame, const std::optional<Rect>& currentFrame, const Anchors&);

}
