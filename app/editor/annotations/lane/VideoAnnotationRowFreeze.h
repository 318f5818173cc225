#pragma once

#include "app/editor/annotations/lane/VideoAnnotationChipLayoutResult.h"

#include <unordered_map>

namespace kestrovane {

// The row of every annotation when an edit began, so that rows do not jump while a chip is dragged or
// resized.
struct VideoAnnotationRowFreeze {
    // −1 marks an annotation that was hidden.
    static constexpr int hiddenRow = -1;

    std::unordered_map<Uuid, int> placements;
    int rowCount = 1;

    VideoAnnotationRowFreeze() = default;
    explicit VideoAnnotationRowFreeze(const VideoAnnotationChipLayoutResult&);

    bool operator==(const VideoAnnotationRowFreeze&) const = default;
};

}
