#include "app/zoom/ZoomAnalyzerCleanup.h"

#include "app/zoom/TimeOrder.h"
#include "app/zoom/ZoomAnalyzerSpanMeasures.h"
#include "app/zoom/ZoomAnalyzerView.h"
#include "app/zoom/ZoomAnalyzerViewportExit.h"

#include <algorithm>
#include <optional>

namespace kestrovane::ZoomAnalyzer {

namespace {

constexpr double shortSpanAllowance = 0.08;
constexpr double wideRegionAllowance = 0.03;

void sortByStart(std::vector<ZoomSpan>& spans)
{
    stableSortByTime(spans, [](const ZoomSpan& span) { return span.startTime; });
}

// The nearest automatic span before (step −1) or after (step +1) a position.
const ZoomSpan* nearestAutoSpan(const std::vector<ZoomSpan>& spans, std::size_t position, int step)
{
    for (std::size_t index = position; step < 0 ? index > 0 : index + 1 < spans.size();) {
        index = step < 0 ? index - 1 : index + 1;
        if (spans[index].mode == ZoomMode::automatic)
            return &spans[index];
    }
    return nullptr;
}

bool isIsolated(const ZoomSpan& span, const ZoomSpan* previous, const ZoomSpan* next, const Config& config)
{
    if (!previous && !next)
        return false;
    double limit = config.isolatedShotNeighborDistance;
    bool previousFar = !previous || distance(clusterFocus(*previous, ClusterEdge::end), clusterFocus(span, ClusterEdge::start)) > limit;
    bool nextFar = !next || distance(clusterFocus(span, ClusterEdge::end), clusterFocus(*next, ClusterEdge::start)) > limit;
    return previousFar && nextFar;
}

bool holdsItsGround(const ZoomSpan& span, const std::vector<CursorSample>& samples, const Config& config)
{
    return pressRisingEdgeCount(span, samples) > 1
        || lastActivityTimestamp(span) - firstActivityTimestamp(span) >= config.isolatedShotMaxDuration
        || inFrameDwellDuration(span, samples, config) >= config.isolatedShotMaxDuration || !span.clickTargets
        || span.clickTargets->empty() || !(config.autoSpanViewportExitDuration > 0);
}

bool pointerLeavesAfterLastClick(const ZoomSpan& span, const std::vector<CursorSample>& samples, const Config& config)
{
    // The latest target; of equal times the first in the list.
    const ClickTarget* latest = &span.clickTargets->front();
    for (const ClickTarget& target : *span.clickTargets) {
        if (target.timestamp > latest->timestamp)
            latest = &target;
    }
    ViewportExitAnchor anchor { latest->timestamp, { latest->x, latest->y }, span.zoomLevel };
    return sustainedViewportExitStart(anchor, latest->timestamp + config.isolatedShotMaxDuration, samples, config).has_value();
}

}

std::vector<ZoomSpan> dropShortIsolatedAutoSpans(std::vector<ZoomSpan> spans, const std::vector<CursorSample>& samples, const Config& config)
{
    if (!(config.isolatedShotMaxDuration > 0) || !(config.isolatedShotNeighborDistance > 0)
        || !(config.minimumVisibleHoldDuration > 0) || spans.size() < 2)
        return spans;
    sortByStart(spans);
    std::vector<ZoomSpan> kept;
    kept.reserve(spans.size());
    for (std::size_t position = 0; position < spans.size(); ++position) {
        const ZoomSpan& span = spans[position];
        bool removed = span.mode == ZoomMode::automatic
            && isIsolated(span, nearestAutoSpan(spans, position, -1), nearestAutoSpan(spans, position, +1), config)
            && !holdsItsGround(span, samples, config) && pointerLeavesAfterLastClick(span, samples, config);
        if (!removed)
            kept.push_back(span);
    }
    return kept;
}

std::vector<ZoomSpan> mergeOverlapping(std::vector<ZoomSpan> spans, const std::vector<CursorSample>& samples, const Config& config)
{
    if (spans.empty())
        return spans;
    sortByStart(spans);
    std::vector<ZoomSpan> result;
    result.reserve(spans.size());
    result.push_back(std::move(spans.front()));
    for (std::size_t index = 1; index < spans.size(); ++index) {
        ZoomSpan& current = result.back();
        ZoomSpan next = std::move(spans[index]);
        // Times that are not numbers fail the overlap test and leave the pair as it is.
        if (!(current.endTime >= next.startTime)) {
            result.push_back(std::move(next));
            continue;
        }
        bool near = distance(representativeFocus(current), representativeFocus(next)) <= config.mergeDistanceThreshold;
        if (near && !exitSeparates(current, next, samples, config)) {
            absorb(current, next, config);
            continue;
        }
        double cut = firstActivityTimestamp(next) - config.minimumCrowdedSpanLeadTime;
        if (current.endTime > cut && cut > lastActivityTimestamp(current) + config.minimumCrowdedSpanTailHold)
            current.endTime = cut;
        next.startTime = std::max(next.startTime, current.endTime);
        if (next.endTime - next.startTime >= config.minimumSpanDuration)
            result.push_back(std::move(next));
    }
    return result;
}

std::vector<ZoomSpan> dropShortWideAutoSpans(std::vector<ZoomSpan> spans, double maxTimestamp, const Config& config)
{
    double wideSide = config.maximumShotRegionSize - wideRegionAllowance;
    auto isWide = [wideSide](const FocusRegion& region) { return std::max(region.width, region.height) >= wideSide; };
    std::erase_if(spans, [&](const ZoomSpan& span) {
        return span.mode == ZoomMode::automatic
            && span.endTime - span.startTime <= config.minimumVisibleAutoSpanDuration + shortSpanAllowance
            && !isRecordingEndClipped(span, maxTimestamp, config) && span.focusRegions
            && std::any_of(span.focusRegions->begin(), span.focusRegions->end(), isWide);
    });
    return spans;
}

}
