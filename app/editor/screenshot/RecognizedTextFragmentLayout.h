#pragma once

#include "app/editor/screenshot/RecognizedTextFragment.h"
#include "platform/geometry/Rect.h"

#include <cstddef>

namespace kestrovane {

// One recognised fragment as laid out on the annotation canvas: its box on the canvas (points, origin
// top-left) grown by a point on every side, and its position among all fragments in reading order.
struct RecognizedTextFragmentLayout {
    RecognizedTextFragment fragment;
    Rect rect;
    std::size_t globalIndex = 0;

    bool operator==(const RecognizedTextFragmentLayout&) const = default;
};

}
