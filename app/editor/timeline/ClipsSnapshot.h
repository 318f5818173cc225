#pragma once

#include "app/model/annotations/Annotation.h"
#include "app/model/timeline/Clip.h"
#include "app/model/timeline/ZoomSpan.h"
#include "platform/uuid/Uuid.h"

#include <optional>
#include <vector>

namespace kestrovane {

// The clip-related state before or after a clip edit (trim, split, delete, speed): what undoing or
// redoing the edit puts back. Two snapshots are the same edit state when their clips are equal; the
// playhead and the selections only come along.
struct ClipsSnapshot {
    std::vector<Clip> clips;
    std::vector<Annotation> annotations;
    std::vector<ZoomSpan> zoomSpans;
    bool autoZoom = false;
    // Composition seconds.
    double currentTime = 0;
    std::optional<Uuid> selectedClipId;
    std::optional<Uuid> selectedZoomSpanId;
    std::optional<Uuid> selectedAnnotationId;

    bool operator==(const ClipsSnapshot& other) const { return clips == other.clips; }
};

}
