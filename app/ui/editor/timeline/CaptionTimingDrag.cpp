#include "app/ui/editor/timeline/CaptionTimingDrag.h"

#include <algorithm>
#include <cmath>

namespace kestrovane::CaptionTimingDrag {

Span displayedRange(const TranscriptCaptionCue& cue, const std::optional<DragDraft>& draft)
{
    if (draft && draft->cueID == cue.id)
        return { draft->start, draft->end };
    return { cue.displayRange.start(), cue.displayRange.end() };
}

std::vector<std::size_t> visibleCues(const std::vector<TranscriptCaptionCue>& cues, const std::optional<DragDraft>& draft, const Window& window)
{
    std::vector<std::size_t> visible;
    const double left = window.contentOffsetX - visibilityMargin;
    const double right = window.contentOffsetX + window.viewportWidth + visibilityMargin;
    for (std::size_t index = 0; index < cues.size(); ++index) {
        const Span span = displayedRange(cues[index], draft);
        if (span.end * window.pixelsPerSecond >= left && right >= span.start * window.pixelsPerSecond)
            visible.push_back(index);
    }
    return visible;
}

BarGeometry barGeometry(const Span& span, double pixelsPerSecond)
{
    const double length = (span.end - span.start) * pixelsPerSecond;
    BarGeometry geometry;
    geometry.x = span.start * pixelsPerSecond;
    geometry.width = std::isfinite(length) ? std::max(minimumBarWidth, length) : minimumBarWidth;
    geometry.handleWidth = std::min(geometry.width / 2, maximumHandleWidth);
    return geometry;
}

std::vector<double> snapTargets(const std::vector<TranscriptCaptionCue>& cues, const TranscriptCaptionCue::ID& dragged, double playhead)
{
    std::vector<double> targets;
    targets.reserve(cues.size() * 2 + 1);
    for (const auto& cue : cues) {
        if (cue.id == dragged)
            continue;
        targets.push_back(cue.displayRange.start());
        targets.push_back(cue.displayRange.end());
    }
    targets.push_back(playhead);
    return targets;
}

namespace {

// The target nearest to the value among those that keep it within [low, high] and lie within reach,
// the earlier one on a tie; `placed` turns a target into the value that sits on it.
template<typename Placed>
std::optional<double> nearestSnap(const DragDraft& draft, double low, double high, double value, Placed&& placed, std::optional<double>& target)
{
    const double reach = snapDistance / draft.pixelsPerSecond;
    std::optional<double> nearest;
    for (const double candidate : draft.snapTargets) {
        const double at = placed(candidate);
        if (!(at >= low && at <= high) || !(std::fabs(at - value) <= reach))
            continue;
        if (!nearest || std::fabs(at - value) < std::fabs(*nearest - value)) {
            nearest = at;
            target = candidate;
        }
    }
    return nearest;
}

Movement settle(DragDraft& draft, std::optional<double> target)
{
    const bool snappedAnew = target && draft.snappedTime != target;
    draft.snappedTime = target;
    return snappedAnew ? Movement::snappedAnew : Movement::moved;
}

// The cue keeps the length it had; it snaps by whichever edge comes nearer a target.
Movement moveWhole(DragDraft& draft, double translation)
{
    const double length = draft.original.end() - draft.original.start();
    const double low = draft.bounds.start();
    const double high = draft.bounds.end() - length;
    if (low > high)
        return Movement::cancelled;
    const double clamped = std::min(high, std::max(low, draft.original.start() + translation / draft.pixelsPerSecond));
    std::optional<double> byStart;
    std::optional<double> byEnd;
    const auto startOn = nearestSnap(draft, low, high, clamped, [](double target) { return target; }, byStart);
    const auto endOn = nearestSnap(draft, low, high, clamped, [length](double target) { return target - length; }, byEnd);
    const bool endWins = endOn && (!startOn || std::fabs(*endOn - clamped) < std::fabs(*startOn - clamped));
    const double start = endWins ? *endOn : startOn.value_or(clamped);
    draft.start = start;
    draft.end = start + length;
    return settle(draft, endWins ? byEnd : byStart);
}

}

Movement move(DragDraft& draft, double translation)
{
    if (!std::isfinite(translation) || !(draft.pixelsPerSecond > 0))
        return Movement::ignored;
    if (draft.edge == Edge::whole)
        return moveWhole(draft, translation);
    const double least = std::min(draft.original.duration(), minimumLength);
    const bool leading = draft.edge == Edge::leading;
    const double low = leading ? draft.bounds.start() : draft.start + least;
    const double high = leading ? draft.end - least : draft.bounds.end();
    if (low > high)
        return Movement::cancelled;
    const double proposed = (leading ? draft.original.start() : draft.original.end()) + translation / draft.pixelsPerSecond;
    const double clamped = std::min(high, std::max(low, proposed));
    std::optional<double> target;
    const std::optional<double> nearest = nearestSnap(draft, low, high, clamped, [](double candidate) { return candidate; }, target);
    (leading ? draft.start : draft.end) = nearest.value_or(clamped);
    return settle(draft, target);
}

std::optional<Span> nudged(const TranscriptTimeRange& range, const TranscriptTimeRange& bounds, Edge edge, double delta)
{
    if (!std::isfinite(delta))
        return std::nullopt;
    const double start = range.start();
    const double end = range.end();
    const double least = std::min(end - start, minimumLength);
    Span moved { start, end };
    if (edge == Edge::trailing)
        moved.end = std::max(start + least, std::min(bounds.end(), end + delta));
    else
        moved.start = std::min(end - least, std::max(bounds.start(), start + delta));
    if (moved.start == start && moved.end == end)
        return std::nullopt;
    return moved;
}

double badgeCentreX(const DragDraft& draft, const Window& window)
{
    const double half = badgeWidth / 2;
    const double edgeTime = draft.edge == Edge::whole ? (draft.start + draft.end) / 2 : draft.edge == Edge::trailing ? draft.end : draft.start;
    const double edgeX = edgeTime * window.pixelsPerSecond;
    return std::min(window.contentOffsetX + std::max(window.viewportWidth - half, half), std::max(window.contentOffsetX + half, edgeX));
}

}
