#include "app/ui/editor/timeline/TimelineSelectionRangeResolver.h"
#include "app/editor/timeline/EditorTimelineModel.h"
#include "app/editor/zoom/EditorZoom.h"

#include "app/editor/EditorViewModel.h"
#include "app/model/timeline/TimeMapping.h"

#include <algorithm>
#include <cmath>

namespace kestrovane::TimelineSelectionRangeResolver {

namespace {

template<typename Item>
const Item* findByID(const std::vector<Item>& items, const std::optional<Uuid>& id)
{
    if (!id)
        return nullptr;
    const auto found = std::find_if(items.begin(), items.end(), [&](const Item& item) { return item.id == *id; });
    return found == items.end() ? nullptr : &*found;
}

std::optional<TimelineDisplayRange> rangeOf(double a, double b)
{
    if (!std::isfinite(a) || !std::isfinite(b) || a == b)
        return std::nullopt;
    return TimelineDisplayRange { std::min(a, b), std::max(a, b) };
}

}

std::optional<TimelineDisplayRange> selectedDisplayRange(const std::vector<Clip>& clips, const std::vector<ZoomSpan>& zoomSpans,
    const std::optional<Uuid>& selectedZoomSpanId, const std::optional<Uuid>& selectedClipId)
{
    // Zoom spans are kept in source seconds, clip ranges in composition seconds.
    if (const auto* span = findByID(zoomSpans, selectedZoomSpanId))
        return rangeOf(TimeMapping::sourceToDisplay(span->startTime, clips), TimeMapping::sourceToDisplay(span->endTime, clips));
    if (const auto* clip = findByID(clips, selectedClipId))
        return rangeOf(TimeMapping::compositionToDisplay(clip->startTime, clips), TimeMapping::compositionToDisplay(clip->endTime, clips));
    return std::nullopt;
}

std::optional<TimelineDisplayRange> selectedDisplayRange(const EditorViewModel& viewModel)
{
    const auto& project = *viewModel.project;
    return selectedDisplayRange(project.clips, project.zoomSpans, *viewModel.zoom().selectedZoomSpanId(), *viewModel.timeline().selectedClipId());
}

}
