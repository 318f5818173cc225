#pragma once

#include "app/model/ZoomCameraTargets.h"
#include "platform/geometry/Point.h"

namespace kestrovane {

// Box arithmetic on focus regions: a region's box is its centre plus and minus half its size.

double centerDistance(const FocusRegion&, const FocusRegion&);

// The area the two boxes share; none when either axis does not overlap.
double overlapArea(const FocusRegion&, const FocusRegion&);

// Shared area over joined area; 0 without overlap or when the joined area is not positive.
double intersectionOverUnion(const FocusRegion&, const FocusRegion&);

// The smallest box holding both, stamped with `timestamp`.
FocusRegion unionRegion(const FocusRegion&, const FocusRegion&, double timestamp);

// Whether the point lies in the box, bounds included.
bool boxContains(const FocusRegion&, Point);

}
