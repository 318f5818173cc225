#pragma once

#include "app/model/annotations/Annotation.h"
#include "app/model/annotations/VideoAnnotationTiming.h"
#include "platform/uuid/Uuid.h"

#include <vector>

namespace kestrovane {

// One live change of the timing of video annotations (a chip drag, a nudge, an edge set to the playhead),
// kept by its caller for the length of the gesture. It holds no reference to the editor: updates are
// measured against what it captured when it was made.
struct VideoAnnotationTimingEdit {
    Uuid id;
    // The targets, in project order.
    std::vector<Uuid> ids;
    // The targets as they were when the edit was made, in project order; cancelling puts them back.
    std::vector<Annotation> originals;
    // 0 to the timeline's display length then; every update stays inside.
    VideoAnnotationTiming::DisplayRange displayBounds;
    // Where the first target was shown when the edit was made.
    VideoAnnotationTiming::DisplayRange originalDisplayRange;
    // The playhead's display time when the edit was made; the lane returns there after a drag.
    double restorePlayheadTime = 0;

    bool operator==(const VideoAnnotationTimingEdit&) const = default;
};

}
