#pragma once

#include "app/capture/geometry/ScreenCoordinateHelpers.h"
#include "app/capture/selection/AreaSelectionHandle.h"
#include "platform/geometry/Point.h"
#include "platform/geometry/Rect.h"

#include <optional>
#include <variant>

namespace kestrovane {

// The gesture an area selection is in between a press and its release.
struct AreaSelectionDragOperation {
    using Screen = ScreenCoordinateHelpers::Screen;

    // A new rectangle drawn from the press; the selection from before is kept so that a click or a
    // drag too short to count can put it back.
    struct Drawing {
        Point startPoint;
        std::optional<Screen> screen;
        std::optional<Rect> previousRect;
        std::optional<Screen> previousScreen;

        bool operator==(const Drawing&) const = default;
    };
    // The selection dragged by a point inside it.
    struct Moving {
        Point startPoint;
        Rect originalRect;

        bool operator==(const Moving&) const = default;
    };
    // The selection dragged by one of its handles.
    struct Resizing {
        AreaSelectionHandle handle = AreaSelectionHandle::topLeft;
        Rect originalRect;

        bool operator==(const Resizing&) const = default;
    };

    std::variant<Drawing, Moving, Resizing> gesture;

    bool operator==(const AreaSelectionDragOperation&) const = default;
};

}
