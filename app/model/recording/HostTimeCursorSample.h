#pragma once

#include "app/model/recording/CursorKind.h"

namespace kestrovane {

// A pointer sample as the tracker takes it, before it is placed on a video timeline: the host time of
// the sample and the position within the tracked capture rectangle (0 at its minimum edge, 1 at its
// maximum edge).
struct HostTimeCursorSample {
    double hostTimeSeconds = 0;
    double x = 0;
    double y = 0;
    bool isPressed = false;
    CursorKind kind = CursorKind::pointer;

    bool operator==(const HostTimeCursorSample&) const = default;
};

}
