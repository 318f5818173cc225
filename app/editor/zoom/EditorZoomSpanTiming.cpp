#include "app/editor/zoom/EditorZoom.h"

#include "app/editor/core/EditorCore.h"

#include "app/model/timeline/TimeMapping.h"
#include "app/zoom/ZoomSpanEditing.h"
#include "platform/text/Localizer.h"

#include <algorithm>
#include <cmath>

namespace kestrovane {

namespace {

constexpr double minimumResizedZoomSpanDuration = 0.2;
constexpr double minimumSplitZoomSpanDuration = 0.4;
constexpr double minimumSplitDistanceFromEnd = 0.2;
// Neighbours this close still count as touching rather than overlapping.
constexpr double overlapTolerance = 1e-9;

}

// The recording is read before any write of the project: it may live in the project value.
ZoomSpan EditorZoom::refittedZoomSpanCamera(const ZoomSpan& span, const ZoomSpan& old, const ZoomSpan& fallback, double shift)
{
    if (span.mode == ZoomMode::manual)
        return span;
    const CursorRecording* recording = m_host.zoomPlanningCursorRecording();
    if (span.hasUnknownCameraBehavior())
        return ZoomSpanEditing::preservingUnknownCameraData(span, old, shift);
    return ZoomSpanEditing::normalizedAutoSpan(span, fallback, old.zoomLevel, m_core.project->zoomAssistAmount, recording);
}

// A resize stays in the kept interval of the old midpoint and between its neighbours; one that would
// leave too short a span is refused, not clamped to the minimum.
void EditorZoom::updateZoomSpan(const Uuid& id, std::optional<double> startTime, std::optional<double> endTime)
{
    const auto index = zoomSpanIndex(id);
    if (!index)
        return;
    const auto& spans = m_core.project->zoomSpans;
    const ZoomSpan old = spans[*index];
    const auto interval = intervalContaining((old.startTime + old.endTime) * 0.5);
    if (!interval)
        return;
    ZoomSpan resized = old;
    if (startTime) {
        resized.startTime = std::isnan(*startTime) ? interval->start : std::max(interval->start, *startTime);
        if (*index > 0)
            resized.startTime = std::max(resized.startTime, spans[*index - 1].endTime);
    }
    if (endTime) {
        resized.endTime = std::isnan(*endTime) ? interval->end : std::min(*endTime, interval->end);
        if (*index + 1 < spans.size())
            resized.endTime = std::min(resized.endTime, spans[*index + 1].startTime);
    }
    if (!(resized.endTime - resized.startTime >= minimumResizedZoomSpanDuration))
        return;
    writeEditedZoomSpan(*index, refittedZoomSpanCamera(resized, old, old, 0));
}

// The interval's start wins over everything, the following span over the preceding one, the preceding
// span over the interval's end. Where that order would still push the span onto a neighbour (kept
// intervals too short for it beside that neighbour), the update is dropped and the span stays.
void EditorZoom::moveZoomSpan(const Uuid& id, double startTime)
{
    const auto index = zoomSpanIndex(id);
    if (!index)
        return;
    const auto& spans = m_core.project->zoomSpans;
    const ZoomSpan old = spans[*index];
    const double length = old.endTime - old.startTime;
    auto found = intervalContaining(startTime);
    if (!found)
        found = intervalContaining((old.startTime + old.endTime) * 0.5);
    const SourceInterval interval = found.value_or(SourceInterval { 0, length });
    const ZoomSpan* preceding = *index > 0 ? &spans[*index - 1] : nullptr;
    const ZoomSpan* following = *index + 1 < spans.size() ? &spans[*index + 1] : nullptr;
    double start = std::isnan(startTime) ? interval.start : std::max(interval.start, startTime);
    start = std::min(interval.end - length, start);
    if (preceding)
        start = std::max(start, preceding->endTime);
    if (following)
        start = std::min(following->startTime - length, start);
    start = std::max(interval.start, start);
    if ((preceding && start < preceding->endTime - overlapTolerance) || (following && start + length > following->startTime + overlapTolerance))
        return;

    const double shift = start - old.startTime;
    ZoomSpan moved = old;
    moved.startTime = start;
    moved.endTime = start + length;
    ZoomSpan fallback = moved;
    fallback.clickTargets = ZoomSpanEditing::shift(old.clickTargets, shift);
    fallback.focusRegions = ZoomSpanEditing::shift(old.focusRegions, shift);
    fallback.cameraKeyframes = ZoomSpanEditing::shift(old.cameraKeyframes, shift);
    fallback.followPathSamples = ZoomSpanEditing::shift(old.followPathSamples, shift);
    writeEditedZoomSpan(*index, refittedZoomSpanCamera(moved, old, fallback, shift));
}

// Only the first span holding the time is looked at: spans do not overlap, so no later one could.
std::optional<std::size_t> EditorZoom::zoomSpanIndexForSplit(const std::optional<Uuid>& id, double atSourceTime) const
{
    const auto& spans = m_core.project->zoomSpans;
    for (std::size_t index = 0; index < spans.size(); ++index) {
        const ZoomSpan& span = spans[index];
        if ((id && span.id != *id) || !(span.startTime <= atSourceTime && atSourceTime < span.endTime))
            continue;
        const bool splittable = span.endTime - span.startTime >= minimumSplitZoomSpanDuration
            && span.startTime + minimumSplitDistanceFromEnd <= atSourceTime && atSourceTime <= span.endTime - minimumSplitDistanceFromEnd;
        return splittable ? std::optional(index) : std::nullopt;
    }
    return std::nullopt;
}

bool EditorZoom::splitZoomSpan(const Uuid& id, double atDisplayTimelineTime)
{
    const auto& clips = m_core.project->clips;
    const double sourceTime = TimeMapping::compositionToSource(TimeMapping::displayToComposition(atDisplayTimelineTime, clips), clips);
    const auto index = zoomSpanIndexForSplit(id, sourceTime);
    if (!index)
        return false;
    return splitZoomSpan(*index, sourceTime);
}

bool EditorZoom::splitZoomSpan(std::size_t at, double sourceTime)
{
    const ZoomSpan old = m_core.project->zoomSpans[at];
    // Both halves keep the whole camera data; only a span from a newer release keeps its follow path,
    // the others are planned again for their new times.
    const auto half = [&](double start, double end) {
        ZoomSpan made = old;
        made.id = Uuid::random();
        made.startTime = start;
        made.endTime = end;
        if (old.hasUnknownCameraBehavior())
            return ZoomSpanEditing::preservingUnknownCameraData(made, old, 0);
        made.followPathSamples.reset();
        return refittedZoomSpanCamera(made, old, old, 0);
    };
    const ZoomSpan left = half(old.startTime, sourceTime);
    const ZoomSpan right = half(sourceTime, old.endTime);

    std::vector<ZoomSpan> previousSpans = m_core.project->zoomSpans;
    const std::optional<Uuid> previousSelection = *m_selectedZoomSpanId;
    m_core.updateProject([&](Project& changed) {
        auto& spans = changed.zoomSpans;
        spans.erase(spans.begin() + static_cast<std::ptrdiff_t>(at));
        spans.insert(spans.begin() + static_cast<std::ptrdiff_t>(at), { left, right });
    });
    restitchZoomSpanSeamsAfterFollowPathRebake(std::nullopt, false);
    m_selectedZoomSpanId.set(right.id);
    m_core.stampUpdatedAt();
    m_core.registerUndoRedo(Localizer::shared().localizedString("Split"),
        [this, previousSpans = std::move(previousSpans), previousSelection] {
            writeZoomSpanSelection(previousSpans, std::nullopt, previousSelection);
        },
        [this, spans = m_core.project->zoomSpans, selection = right.id] { writeZoomSpanSelection(spans, std::nullopt, selection); });
    // Split mode ends with the cut; undoing the cut does not bring it back.
    m_host.leaveSplitMode();
    return true;
}

}
