#include "app/editor/zoom/EditorZoom.h"

#include "app/editor/core/EditorCore.h"
#include "app/model/timeline/TimeMapping.h"
#include "app/zoom/ZoomSpanEditing.h"
#include "app/zoom/interpolator/ZoomInterpolator.h"

#include <algorithm>

namespace kestrovane {

namespace {

// A span that keeps less of itself than this within the clips is dropped rather than cut.
constexpr double minimumKeptSpanOverlap = 0.2;

// The span cut to the kept range it overlaps most (the earlier one on a tie); none when no range keeps
// enough of it. The ranges are ascending and disjoint, so only those from the first one ending after
// the span's start up to the last one starting before its end are looked at. A bound that is not a
// number excludes no range, and the range's own bound takes its place in the cut.
std::optional<ZoomSpan> cutToBestInterval(const ZoomSpan& span, const std::vector<EditorZoom::SourceInterval>& intervals)
{
    auto candidate = std::partition_point(intervals.begin(), intervals.end(),
        [&](const EditorZoom::SourceInterval& interval) { return interval.end <= span.startTime; });
    const EditorZoom::SourceInterval* best = nullptr;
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

std::vector<EditorZoom::SourceInterval> EditorZoom::validSourceIntervals() const
{
    std::vector<Clip> clips = m_core.project->clips;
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

std::optional<EditorZoom::SourceInterval> EditorZoom::intervalContaining(double sourceTime) const
{
    for (const auto& interval : validSourceIntervals()) {
        if (interval.start <= sourceTime && sourceTime <= interval.end)
            return interval;
    }
    return std::nullopt;
}

std::optional<Clip> EditorZoom::clipContaining(double sourceTime) const
{
    const Clip* clip = kestrovane::clipContaining(m_core.project->clips, sourceTime);
    return clip ? std::optional(*clip) : std::nullopt;
}

// Automatic spans are normalised on every pruning, cut or not, so their camera data always fits their
// times; manual spans are only cut. The spans are assigned even when nothing changed.
void EditorZoom::pruneZoomSpansToClips()
{
    if (m_core.project->zoomSpans.empty())
        return;
    const auto intervals = validSourceIntervals();
    const CursorRecording* recording = m_host.zoomPlanningCursorRecording();
    const double assistAmount = m_core.project->zoomAssistAmount;
    std::vector<ZoomSpan> kept;
    kept.reserve(m_core.project->zoomSpans.size());
    for (const auto& span : m_core.project->zoomSpans) {
        auto cut = cutToBestInterval(span, intervals);
        if (!cut)
            continue;
        if (span.mode == ZoomMode::automatic) {
            cut = span.hasUnknownCameraBehavior() ? ZoomSpanEditing::preservingUnknownCameraData(*cut, span, 0)
                                                  : ZoomSpanEditing::normalizedAutoSpan(*cut, span, span.zoomLevel, assistAmount, recording);
        }
        kept.push_back(std::move(*cut));
    }
    m_core.updateProject([&](Project& changed) { changed.zoomSpans = std::move(kept); });
    restitchZoomSpanSeamsAfterFollowPathRebake(std::nullopt, false);

    const auto& spans = m_core.project->zoomSpans;
    if (const auto selected = *m_selectedZoomSpanId;
        selected && std::none_of(spans.begin(), spans.end(), [&](const ZoomSpan& span) { return span.id == *selected; }))
        m_selectedZoomSpanId.set(std::nullopt);
    if (m_core.project->zoomSpans.empty())
        m_core.updateProject([](Project& changed) { changed.autoZoomEnabled = false; });
}

ZoomTransform EditorZoom::currentZoomTransform()
{
    if (m_core.project->zoomSpans.empty())
        return ZoomTransform::identity();
    const double compositionTime = m_host.currentPlaybackCompositionTime(hostNow());
    const double sourceTime = TimeMapping::compositionToSource(compositionTime, m_core.project->clips);
    const auto spans = ZoomInterpolator::preparedSpans(m_core.project->zoomSpans);
    if (spans.empty())
        return ZoomTransform::identity();
    const auto camera = ZoomInterpolator::targetStateInClips(sourceTime, spans, m_core.project->clips, m_core.project->zoomSpringResponse, m_core.project->zoomSpringDamping,
        m_core.project->zoomGlideAmount, std::clamp(m_core.project->zoomAssistAmount, 0.0, 1.0), m_host.zoomPlanningCursorRecording());
    return ZoomTransform::from(camera);
}

}
