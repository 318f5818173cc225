#pragma once

#include "platform/geometry/Rect.h"

#include <optional>
#include <string>

namespace kestrovane {

// One character (one extended grapheme cluster) of a recognised line before refinement, with its box
// when the recognizer gave one of positive width and height.
struct CandidateFragment {
    std::string text;
    std::optional<Rect> boundingBox;

    bool operator==(const CandidateFragment&) const = default;
};

}
