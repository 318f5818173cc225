#pragma once

#include "platform/geometry/Rect.h"

#include <optional>

namespace kestrovane {

// What is known of the source picture when it fills a frame's screen opening.
struct DeviceFrameSourceGeometry {
    struct Placement {
        // Where the whole source picture is drawn.
        Rect contentRect;
        // Where its visible part lands.
        Rect visibleContentRect;
        bool usesVisibleSourceRect = false;

        bool operator==(const Placement&) const = default;
    };

    Size sourceSize;
    // The part of the picture that counts as content, in unit coordinates of the picture (a window
    // capture whose picture has transparent margins).
    std::optional<Rect> normalizedVisibleRect;

    // The picture filling the screen rectangle, moved within its overflow by the offsets (−1 puts the
    // minimum edges together, +1 the maximum edges, 0 centres; a NaN offset counts as −1).
    Placement fillPlacement(const Rect& screenRect, double offsetX, double offsetY) const;

    // A visible rectangle cut to the unit square; none when absent, not finite, without area, or
    // covering the whole picture.
    static std::optional<Rect> sanitized(const std::optional<Rect>&);
};

}
