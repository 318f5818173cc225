#pragma once

#include "app/editor/screenshot/RecognizedTextFragment.h"
#include "platform/geometry/Rect.h"
#include "platform/uuid/Uuid.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kestrovane {

// One line of text that text recognition found in a screenshot. The identifier is fresh for every
// recognition run, so two runs over the same image never give equal lines.
struct RecognizedTextLine {
    Uuid id;
    // The line's position in the recognition result, from 0.
    std::int64_t index = 0;
    std::string text;
    // In fractions of the image's width and height, origin top-left.
    Rect boundingBox;
    // In recognition order.
    std::vector<RecognizedTextFragment> fragments;

    // Every field takes part, the identifier too; texts compare by canonical equivalence and the
    // fragments element by element.
    bool operator==(const RecognizedTextLine&) const;
};

}
