#pragma once

#include "platform/uuid/Uuid.h"

namespace kestrovane {

// One zoom span as the zoom lane lays it out: its own times in source seconds, where they fall in display
// time, and its bar in lane points (x from the lane's left edge, never narrower than the lane's minimum).
struct RenderedZoomSpan {
    Uuid id;
    double startTime = 0;
    double endTime = 0;
    double displayStart = 0;
    double displayEnd = 0;
    double duration = 0;
    double zoomLevel = 1;
    double x = 0;
    double width = 0;

    bool operator==(const RenderedZoomSpan&) const = default;
};

}
