#pragma once

#include "platform/geometry/Rect.h"
#include "platform/uuid/Uuid.h"

#include <cstdint>
#include <string>

namespace kestrovane {

// One word fragment of a line that text recognition found in a screenshot. Identifiers are fresh for
// every recognition run.
struct RecognizedTextFragment {
    Uuid id;
    // The `id` and `index` of the line that holds the fragment.
    Uuid lineID;
    std::int64_t lineIndex = 0;
    // The fragment's position among its line's fragments, from 0.
    std::int64_t characterIndex = 0;
    std::string text;
    // In fractions of the image's width and height, origin top-left.
    Rect boundingBox;

    // Every field takes part, the identifiers too; texts compare by canonical equivalence, as
    // everywhere in the model.
    bool operator==(const RecognizedTextFragment&) const;
};

}
