#pragma once

#include "app/model/annotations/Annotation.h"

#include <variant>

namespace kestrovane {

// A mosaic region with a side this short or shorter, as a fraction of the picture, is a click or a
// sliver, not a region: a drag makes none, and a crop drops one that it cuts down to that.
inline constexpr double smallestMosaicRegionSide = 0.005;

inline bool isMosaic(const Annotation& annotation) { return std::holds_alternative<Annotation::Mosaic>(annotation.kind); }

}
