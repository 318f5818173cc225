#include "app/ui/editor/timeline/ClipTrimRules.h"

#include "app/model/coding/TimeFormatting.h"
#include "platform/text/Localizer.h"

#include <algorithm>
#include <cmath>

namespace kestrovane::ClipTrimRules {

Bounds bounds(const Clip& clip, TrimEdge edge)
{
    if (edge == TrimEdge::start)
        return { clip.availableStart, std::max(clip.availableStart, clip.sourceEnd - minimumSource) };
    return { std::min(clip.sourceStart + minimumSource, clip.availableEnd), clip.availableEnd };
}

SnapEngine::Result ClipSnapTargets::snap(double time, double threshold) const
{
    if (!timeline)
        return { time, std::nullopt };
    return timeline->snap(time, threshold, own);
}

bool canTrim(double pixelsPerSecond)
{
    return std::isfinite(pixelsPerSecond) && pixelsPerSecond > 0;
}

namespace {

// The start edge gives way to its lower bound first, the end edge to its upper one, so a range shorter
// than the minimum keeps the edge where the model's own trim would put it.
double clampedTo(const Bounds& range, TrimEdge edge, double value)
{
    if (edge == TrimEdge::start)
        return std::min(range.upper, std::max(range.lower, value));
    return std::max(range.lower, std::min(range.upper, value));
}

}

DragStep drag(const Clip& clip, TrimEdge edge, const DragInput& input)
{
    const Bounds range = bounds(clip, edge);
    const double proposed = input.speed * (input.translationX / input.pixelsPerSecond) + input.base;
    const double clamped = clampedTo(range, edge, proposed);
    const auto snapped = input.snapTargets.snap(clamped, input.snapThreshold);
    const double final = clampedTo(range, edge, snapped.time);
    return { final, final == snapped.time ? snapped.snappedTarget : std::nullopt };
}

std::string trimHintLabel(double seconds)
{
    const auto whole = static_cast<long long>(std::round(seconds));
    return fillPlaceholders(Localizer::shared().localizedString("%llds"), { std::to_string(whole) });
}

std::string clipAccessibilityValue(double displayDuration, bool isSelected)
{
    const auto& localizer = Localizer::shared();
    std::string text = fillPlaceholders(localizer.localizedString("Duration %@"), { TimeFormatting::playbackTime(displayDuration) });
    if (isSelected)
        text += ", " + localizer.localizedString("Selected");
    return text;
}

}
