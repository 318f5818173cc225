#pragma once

#include "app/editor/screenshot/RecognizedTextFragmentLayout.h"
#include "app/editor/screenshot/RecognizedTextLine.h"
#include "platform/geometry/Rect.h"

#include <vector>

namespace kestrovane {

// One recognised line as laid out on the annotation canvas. A line's position in the list of layouts
// is its line order, the one carets and selection ranges name.
struct RecognizedTextLineLayout {
    RecognizedTextLine line;
    // The union of the fragments' rectangles.
    Rect textRect;
    // The text rectangle with a margin around it, where a press or a hover still finds the line.
    Rect hitRect;
    // At least one, in reading order.
    std::vector<RecognizedTextFragmentLayout> fragments;

    bool operator==(const RecognizedTextLineLayout&) const = default;
};

}
