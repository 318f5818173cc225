#include "app/ui/editor/timeline/ZoomSplitTarget.h"

#include "app/model/timeline/TimeMapping.h"

#include <algorithm>
#include <cmath>

namespace kestrovane::ZoomSplit {

std::optional<ZoomSplitTarget> zoomSplitTarget(double x, const std::vector<RenderedZoomSpan>& spans, double pixelsPerSecond,
    const std::vector<Clip>& clips, const CanSplit& canSplit)
{
    if (!std::isfinite(x))
        return std::nullopt;
    const auto span = std::find_if(spans.begin(), spans.end(), [x](const RenderedZoomSpan& item) { return item.x <= x && x <= item.x + item.width; });
    if (span == spans.end())
        return std::nullopt;
    const double cutX = std::clamp(x, span->x, span->x + span->width);
    const double scale = std::isfinite(pixelsPerSecond) ? std::max(pixelsPerSecond, 0.0001) : 0.0001;
    const double time = cutX / scale;
    const double sourceTime = TimeMapping::compositionToSource(TimeMapping::displayToComposition(time, clips), clips);
    if (!canSplit || !canSplit(span->id, sourceTime))
        return std::nullopt;
    return ZoomSplitTarget { span->id, span->x, span->width, cutX, time };
}

std::optional<double> clampedPressX(double x, double timelineDuration, double pixelsPerSecond)
{
    if (!std::isfinite(x))
        return std::nullopt;
    const double end = timelineDuration * pixelsPerSecond;
    return std::clamp(x, 0.0, std::isfinite(end) ? std::max(0.0, end) : 0.0);
}

double labelLeadingEdge(const ZoomSplitTarget& target)
{
    return std::max(target.x, std::min(target.x + target.width - labelSpan, target.cutX - labelSpan / 2));
}

}
