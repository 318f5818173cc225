#pragma once

#include "platform/geometry/Point.h"

namespace kestrovane {

// The click that stopped a recording, named so that it can be taken out of the recorded track.
struct TerminalCursorClickSuppressionTarget {
    double timestamp = 0;          // on the recording's time line
    Point normalizedLocation;      // normalised like the samples
    double timeTolerance = 0;      // seconds
    double pointTolerance = 0;     // after scaling by the recording size

    bool operator==(const TerminalCursorClickSuppressionTarget&) const = default;
};

}
