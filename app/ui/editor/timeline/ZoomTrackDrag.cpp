#include "app/ui/editor/timeline/ZoomTrackDrag.h"

#include "app/model/timeline/TimeMapping.h"
#include "app/ui/kit/Utilities/SnapEngine.h"

#include <cmath>

namespace kestrovane::ZoomTrackDrag {

std::vector<double> snapTargets(const std::vector<ZoomSpan>& spans, const std::vector<Clip>& clips, double displayCurrentTime, bool isPlaying,
    const std::optional<Uuid>& excluding)
{
    std::vector<double> targets;
    targets.reserve(1 + 2 * (clips.size() + spans.size()));
    if (!isPlaying)
        targets.push_back(TimeMapping::compositionToSource(TimeMapping::displayToComposition(displayCurrentTime, clips), clips));
    for (const Clip& clip : clips) {
        targets.push_back(clip.sourceStart);
        targets.push_back(clip.sourceEnd);
    }
    for (const ZoomSpan& span : spans) {
        if (excluding && span.id == *excluding)
            continue;
        targets.push_back(span.startTime);
        targets.push_back(span.endTime);
    }
    return targets;
}

namespace {

std::optional<ZoomDragEdit> usableEdit(ZoomDragEdit edit)
{
    if (!std::isfinite(edit.time))
        return std::nullopt;
    return edit;
}

}

std::optional<ZoomDragEdit> step(const RenderedZoomSpan& pressed, ZoomTrackDragKind kind, double translationX, double pixelsPerSecond,
    const std::vector<Clip>& clips, std::span<const double> targets)
{
    if (!std::isfinite(pixelsPerSecond) || pixelsPerSecond <= 0 || !std::isfinite(translationX))
        return std::nullopt;
    if (!std::isfinite(pressed.startTime) || !std::isfinite(pressed.endTime) || !std::isfinite(pressed.duration))
        return std::nullopt;
    const double dt = translationX / pixelsPerSecond;
    const double threshold = snapDistance / pixelsPerSecond;
    const auto moved = [&](double sourceTime) {
        return TimeMapping::compositionToSource(TimeMapping::displayToComposition(TimeMapping::sourceToDisplay(sourceTime, clips) + dt, clips), clips);
    };
    switch (kind) {
    case ZoomTrackDragKind::resizeStart: {
        const auto snapped = SnapEngine::snap(moved(pressed.startTime), targets, threshold);
        return usableEdit({ kind, snapped.time, snapped.snappedTarget });
    }
    case ZoomTrackDragKind::resizeEnd: {
        const auto snapped = SnapEngine::snap(moved(pressed.endTime), targets, threshold);
        return usableEdit({ kind, snapped.time, snapped.snappedTarget });
    }
    case ZoomTrackDragKind::move:
        break;
    }
    const double start = moved(pressed.startTime);
    const double end = start + pressed.duration;
    const auto startSnap = SnapEngine::snap(start, targets, threshold);
    const auto endSnap = SnapEngine::snap(end, targets, threshold);
    if (startSnap.snappedTarget
        && (!endSnap.snappedTarget || std::abs(end - *endSnap.snappedTarget) >= std::abs(start - *startSnap.snappedTarget)))
        return usableEdit({ kind, startSnap.time, startSnap.snappedTarget });
    if (endSnap.snappedTarget)
        return usableEdit({ kind, endSnap.time - pressed.duration, endSnap.snappedTarget });
    return usableEdit({ kind, start, std::nullopt });
}

std::optional<double> updateSnapHaptic(std::optional<double> lastSnappedTarget, std::optional<double> target, const std::function<void()>& tick)
{
    if (target && lastSnappedTarget != target && tick)
        tick();
    return target;
}

}
