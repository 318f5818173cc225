#pragma once

#include "app/model/timeline/ZoomSpan.h"
#include "platform/time/Iso8601.h"
#include "platform/uuid/Uuid.h"

#include <cstdint>
#include <vector>

namespace kestrovane {

class EditorViewModel;

// What the preview's camera plan was made from. Besides the project, its date, the editor's render
// revision and the number of spans it compares the spans themselves: an edit that replaces spans one
// for one, or prunes them without dating the project, must still reach the camera.
struct PreviewZoomPlanSignature {
    Uuid projectID;
    Iso8601::Instant updatedAt;
    std::int64_t previewRenderRevision = 0;
    std::int64_t spanCount = 0;
    std::vector<ZoomSpan> spans;

    static PreviewZoomPlanSignature of(const EditorViewModel&);
    // Whether the editor's project would give this signature, read in place: nothing is copied per frame.
    bool matches(const EditorViewModel&) const;

    bool operator==(const PreviewZoomPlanSignature&) const = default;
};

}
