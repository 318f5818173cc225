#include "app/model/timeline/TimeMapping.h"

#include <algorithm>
#include <cmath>

namespace kestrovane {

namespace {

// Walks the clips accumulating display lengths until one contains the time under the given range.
template<typename RangeStart, typename RangeEnd>
double walkToDisplay(double time, const std::vector<Clip>& clips, RangeStart rangeStart, RangeEnd rangeEnd)
{
    double accumulated = 0;
    for (const Clip& clip : clips) {
        double start = rangeStart(clip);
        double end = rangeEnd(clip);
        if (start <= time && time <= end)
            return accumulated + (time - start) / clip.effectiveSpeed();
        if (time > end)
            accumulated += clip.displayLength();
    }
    return accumulated;
}

}

double TimeMapping::sourceToDisplay(double sourceTime, const std::vector<Clip>& clips)
{
    return walkToDisplay(sourceTime, clips, [](const Clip& clip) { return clip.sourceStart; }, [](const Clip& clip) { return clip.sourceEnd; });
}

double TimeMapping::compositionToDisplay(double compositionTime, const std::vector<Clip>& clips)
{
    return walkToDisplay(compositionTime, clips, [](const Clip& clip) { return clip.startTime; }, [](const Clip& clip) { return clip.endTime; });
}

double TimeMapping::displayToComposition(double displayTime, const std::vector<Clip>& clips)
{
    double time = (std::isnan(displayTime) || displayTime < 0) ? 0 : displayTime;
    if (clips.empty())
        return time;
    double accumulated = 0;
    for (const Clip& clip : clips) {
        double displayEnd = accumulated + clip.displayLength();
        if (time <= displayEnd) {
            double offset = (time - accumulated) * clip.effectiveSpeed();
            if (offset <= 0)
                offset = 0;
            return clip.startTime + std::min(clip.sourceEnd - clip.sourceStart, offset);
        }
        accumulated = displayEnd;
    }
    return clips.back().endTime;
}

double TimeMapping::compositionToSource(double compositionTime, const std::vector<Clip>& clips)
{
    for (const Clip& clip : clips) {
        if (clip.startTime <= compositionTime && compositionTime < clip.endTime)
            return compositionTime - clip.startTime + clip.sourceStart;
    }
    for (auto clip = clips.rbegin(); clip != clips.rend(); ++clip) {
        if (clip->endTime == compositionTime)
            return clip->sourceEnd;
    }
    return compositionTime;
}

}
