#pragma once

#include "platform/geometry/Rect.h"

namespace kestrovane {

// A window frame that a drawn area may snap to: bottom-left global points, clipped to one screen.
struct AreaSelectionSnapCandidate {
    Rect rect;

    bool operator==(const AreaSelectionSnapCandidate&) const = default;
};

}
