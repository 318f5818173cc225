#include "app/ui/editor/timeline/TimelineSplitTargets.h"

#include "app/model/timeline/TimeMapping.h"

#include <algorithm>
#include <cmath>

namespace kestrovane::TimelineSplitTargets {

namespace {

bool isUsableScale(double pixelsPerSecond) { return pixelsPerSecond > 0 && std::isfinite(pixelsPerSecond); }

std::optional<SplitTrackTarget> cutIn(const Clip& clip, double displayStart, double barX, double width, double time,
    double pixelsPerSecond)
{
    if (clip.sourceEnd - clip.sourceStart < shortestSplittableSource)
        return std::nullopt;
    const double sourceTime = (time - displayStart) * clip.effectiveSpeed() + clip.sourceStart;
    if (sourceTime < clip.sourceStart + splitMargin || sourceTime > clip.sourceEnd - splitMargin)
        return std::nullopt;
    return SplitTrackTarget { clip.id, barX, width, pixelsPerSecond * time, time };
}

}

std::optional<SplitTrackTarget> atTimelineTime(const std::vector<Clip>& clips, double time, double pixelsPerSecond)
{
    if (!isUsableScale(pixelsPerSecond) || !std::isfinite(time))
        return std::nullopt;
    double start = 0;
    double barX = 0;
    for (const auto& clip : clips) {
        const double duration = clip.displayLength();
        const double end = start + duration;
        const double width = std::max(pixelsPerSecond * duration, 0.0);
        if (start <= time && time <= end)
            return cutIn(clip, start, barX, width, time, pixelsPerSecond);
        start = end;
        barX += width;
    }
    return std::nullopt;
}

std::optional<SplitTrackTarget> underPointer(const std::vector<Clip>& clips, const Pointer& pointer)
{
    if (!isUsableScale(pointer.pixelsPerSecond) || !std::isfinite(pointer.x))
        return std::nullopt;
    if (!pointer.isPlaying && std::abs(pointer.x - pointer.pixelsPerSecond * pointer.playheadTime) <= playheadSnapDistance) {
        if (auto atPlayhead = atTimelineTime(clips, pointer.playheadTime, pointer.pixelsPerSecond))
            return atPlayhead;
    }
    return atTimelineTime(clips, pointer.x / pointer.pixelsPerSecond, pointer.pixelsPerSecond);
}

std::vector<double> snapTargets(const std::vector<Clip>& clips, const std::vector<ZoomSpan>& zoomSpans, double displayCurrentTime,
    bool isPlaying)
{
    std::vector<double> targets;
    targets.reserve(1 + 2 * clips.size() + 2 * zoomSpans.size());
    if (!isPlaying)
        targets.push_back(TimeMapping::compositionToSource(TimeMapping::displayToComposition(displayCurrentTime, clips), clips));
    for (const auto& clip : clips) {
        targets.push_back(clip.sourceStart);
        targets.push_back(clip.sourceEnd);
    }
    for (const auto& span : zoomSpans) {
        targets.push_back(span.startTime);
        targets.push_back(span.endTime);
    }
    return targets;
}

}
