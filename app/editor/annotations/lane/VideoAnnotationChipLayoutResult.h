#pragma once

#include "app/editor/annotations/lane/VideoAnnotationChipKey.h"
#include "app/model/annotations/VideoAnnotationTiming.h"
#include "platform/uuid/Uuid.h"

#include <vector>

namespace kestrovane {

// One chip of the annotation lane: the timed annotations that share a key.
struct VideoAnnotationChip {
    VideoAnnotationChipKey key;
    // In annotation-list order; never empty.
    std::vector<Uuid> memberIDs;
    // The display range of the first member.
    VideoAnnotationTiming::DisplayRange displayRange;
    int row = 0;

    const Uuid& id() const { return memberIDs.front(); }

    bool operator==(const VideoAnnotationChip&) const = default;
};

// Hidden chips whose display ranges run into each other, shown as one pill.
struct VideoAnnotationOverflow {
    // By display start.
    std::vector<VideoAnnotationChip> chips;
    VideoAnnotationTiming::DisplayRange displayRange;
    int row = 0;

    const Uuid& id() const { return chips.front().id(); }

    bool operator==(const VideoAnnotationOverflow&) const = default;
};

struct VideoAnnotationChipLayoutResult {
    std::vector<VideoAnnotationChip> chips;
    std::vector<VideoAnnotationChip> hiddenChips;
    // At least 1.
    int rowCount = 1;
    std::vector<VideoAnnotationOverflow> overflow;

    static VideoAnnotationChipLayoutResult empty() { return {}; }

    bool operator==(const VideoAnnotationChipLayoutResult&) const = default;
};

}
