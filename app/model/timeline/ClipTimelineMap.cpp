#include "app/model/timeline/ClipTimelineMap.h"

namespace kestrovane {

ClipTimelineMap::ClipTimelineMap(const std::vector<Clip>& clips)
{
    entries.reserve(clips.size());
    double running = 0;
    for (const auto& clip : clips) {
        entries.push_back({ clip, running });
        running += clip.displayLength();
    }
}

std::optional<double> ClipTimelineMap::displayTime(double sourceTime) const
{
    for (const auto& entry : entries) {
        const Clip& clip = entry.clip;
        if (clip.sourceStart <= sourceTime && sourceTime < clip.sourceEnd)
            return entry.displayStart + (sourceTime - clip.sourceStart) / clip.effectiveSpeed();
    }
    return std::nullopt;
}

}
