#include "app/editor/EditorViewModel.h"

#include "app/model/timeline/TimeMapping.h"
#include "app/zoom/ZoomInterpolator.h"
#include "app/zoom/ZoomSpanEditing.h"
#include "platform/exec/Clock.h"

#include <algorithm>

namespace kestrovane {

namespace {

// A span that keeps less of itself than this within the clips is dropped rather than cut.
constexpr double minimumKeptSpanOverlap = 0.2;

// The span cut to the kept range it overlaps most (the earlier one on a tie); none when no range keeps
// enough of it. The ranges are ascending and disjoint, so only those from the first one ending after
// the span's start up to the last one starting before its end are looked at. A bound that is not a
// number excludes no range, and the range's own bound takes its place in the cut.
std::optional<ZoomSpan> cutToBestInterval(const ZoomSpan& span, const std::vector<EditorViewModel::SourceInterval>& intervals)
{
    auto candidate = std::partition_point(intervals.begin(), intervals.end(),
        [&](const EditorViewModel::SourceInterval& interval) { return interval.end <= span.startTime; });
    const EditorViewModel::SourceInterval* best = nullptr;
    double bestOverlap = 0;
    for (; candidate != intervals.end() && !(candidate->start >= span.endTime); ++candidate) {
        const double overlap = std::min(candidate->end, span.endTime) - std::max(candidate->start, span.startTime);
        if (overlap > bestOverlap) {
            best = &*candidate;
            bestOverlap = overlap;
        }
    }
    if (!best || bestOverlap < minimumKeptSpanOverlap)
        return std::nullopt;
    ZoomSpan cut = span;
    cut.startTime = std::max(best->start, span.startTime);
    cut.endTime = std::min(best->end, span.endTime);
    return cut;
}

}

std::vector<EditorViewModel::SourceInterval> EditorViewModel::validSourceIntervals() const
{
    std::vector<Clip> clips = project->clips;
    std::stable_sort(clips.begin(), clips.end(), [](const Clip& left, const Clip& right) { return left.sourceStart < right.sourceStart; });
    std::vector<SourceInterval> intervals;
    for (const auto& clip : clips) {
        if (!intervals.empty() && intervals.back().end >= clip.sourceStart)
            intervals.back().end = std::max(intervals.back().end, clip.sourceEnd);
        else
            intervals.push_back({ clip.sourceStart, clip.sourceEnd });
    }
    return intervals;
}

std::optional<EditorViewModel::SourceInterval> EditorViewModel::intervalContaining(double sourceTime) const
{
    for (const auto& interval : validSourceIntervals()) {
        if (interval.start <= sourceTime && sourceTime <= interval.end)
            return interval;
    }
    return std::nullopt;
}

std::optional<Clip> EditorViewModel::clipContaining(double sourceTime) const
{
    const Clip* clip = kestrovane::clipContaining(project->clips, sourceTime);
    return clip ? std::optional(*clip) : std::nullopt;
}

// Automatic spans are normalised on every pruning, cut or not, so their camera data always fits their
// times; manual spans are only cut. The spans are assigned even when nothing changed.
void EditorViewModel::pruneZoomSpansToClips()
{
    if (project->zoomSpans.empty())
        return;
    const auto intervals = validSourceIntervals();
    const CursorRecording* recording = zoomPlanningCursorRecording();
    const double assistAmount = project->zoomAssistAmount;
    std::vector<ZoomSpan> kept;
    kept.reserve(project->zoomSpans.size());
    for (const auto& span : project->zoomSpans) {
        auto cut = cutToBestInterval(span, intervals);
        if (!cut)
            continue;
        if (span.mode == ZoomMode::automatic) {
            cut = span.hasUnknownCameraBehavior() ? ZoomSpanEditing::preservingUnknownCameraData(*cut, span, 0)
                                                  : ZoomSpanEditing::normalizedAutoSpan(*cut, span, span.zoomLevel, assistAmount, recording);
        }
        kept.push_back(std::move(*cut));
    }
    updateProject([&](Project& changed) { changed.zoomSpans = std::move(kept); });
    restitchZoomSpanSeamsAfterFollowPathRebake(std::nullopt, false);

    const auto& spans = project->zoomSpans;
    if (const auto selected = *selectedZoomSpanId;
        selected && std::none_of(spans.begin(), spans.end(), [&](const ZoomSpan& span) { return span.id == *selected; }))
        selectedZoomSpanId.set(std::nullopt);
    if (project->zoomSpans.empty())
        updateProject([](Project& changed) { changed.autoZoomEnabled = false; });
}

ZoomTransform EditorViewModel::currentZoomTransform()
{
    if (project->zoomSpans.empty())
        return ZoomTransform::identity();
    const double compositionTime = currentPlaybackCompositionTime(m_services.mainExecutor->clock().continuousNow());
    const double sourceTime = TimeMapping::compositionToSource(compositionTime, project->clips);
    const auto spans = ZoomInterpolator::preparedSpans(project->zoomSpans);
    if (spans.empty())
        return ZoomTransform::identity();
    const auto camera = ZoomInterpolator::targetState(sourceTime, spans, project->zoomSpringResponse, project->zoomSpringDamping,
        project->zoomGlideAmount, std::clamp(project->zoomAssistAmount, 0.0, 1.0), zoomPlanningCursorRecording());
    return ZoomTransform::from(camera);
}

}
