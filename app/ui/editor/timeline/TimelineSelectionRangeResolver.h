#pragma once

#include "app/model/timeline/Clip.h"
#include "app/model/timeline/ZoomSpan.h"
#include "app/ui/editor/timeline/TimelineZoomMath.h"

#include <optional>
#include <vector>

namespace kestrovane {

class EditorViewModel;

// Which stretch of the timeline the selection covers, in display seconds: a selected zoom span first,
// else a selected clip. Annotations, chips and caption cues cover none; an id that names nothing falls
// through.
namespace TimelineSelectionRangeResolver {

std::optional<TimelineDisplayRange> selectedDisplayRange(const EditorViewModel&);
std::optional<TimelineDisplayRange> selectedDisplayRange(const std::vector<Clip>&, const std::vector<ZoomSpan>&,
    const std::optional<Uuid>& selectedZoomSpanId, const std::optional<Uuid>& selectedClipId);

}

}
