#include "app/model/annotations/Annotation.h"
#include "app/model/annotations/VideoAnnotationTiming.h"

#include <algorithm>

namespace kestrovane {

namespace {

struct AvailableGrowth {
    double oldEnd = 0;
    double newEnd = 0;
};

std::vector<AvailableGrowth> availableGrowth(const std::vector<Clip>& oldClips, const std::vector<Clip>& newClips)
{
    std::vector<AvailableGrowth> growth;
    for (const Clip& clip : newClips) {
        auto old = std::find_if(oldClips.begin(), oldClips.end(), [&](const Clip& candidate) { return candidate.id == clip.id; });
        if (old != oldClips.end() && clip.availableEnd > old->availableEnd)
            growth.push_back({ old->availableEnd, clip.availableEnd });
    }
    return growth;
}

bool overlapsAvailableMedia(const VideoAnnotationTiming& timing, const Clip& clip)
{
    return rangesOverlap(timing.sourceStart, timing.sourceEnd, clip.availableStart, clip.availableEnd);
}

}

std::vector<Annotation> VideoAnnotationTiming::reanchored(std::vector<Annotation> annotations, const std::vector<Clip>& clips)
{
    for (Annotation& annotation : annotations) {
        if (!annotation.videoTiming)
            continue;
        VideoAnnotationTiming& timing = *annotation.videoTiming;
        auto anchor = std::find_if(clips.begin(), clips.end(), [&](const Clip& clip) {
            return rangesOverlap(timing.sourceStart, timing.sourceEnd, clip.sourceStart, clip.sourceEnd);
        });
        if (anchor != clips.end())
            timing.clipID = anchor->id;
    }
    return annotations;
}

std::vector<Annotation> VideoAnnotationTiming::annotationsAfterDeleting(std::vector<Annotation> annotations, const Clip& deleted, const std::vector<Clip>& remaining)
{
    std::erase_if(annotations, [&](const Annotation& annotation) {
        if (!annotation.videoTiming || !overlapsAvailableMedia(*annotation.videoTiming, deleted))
            return false;
        return std::none_of(remaining.begin(), remaining.end(), [&](const Clip& clip) { return overlapsAvailableMedia(*annotation.videoTiming, clip); });
    });
    return reanchored(std::move(annotations), remaining);
}

std::vector<Annotation> VideoAnnotationTiming::annotationsFollowingGrownClips(std::vector<Annotation> annotations, const std::vector<Clip>& oldClips, const std::vector<Clip>& newClips)
{
    std::vector<AvailableGrowth> growth = availableGrowth(oldClips, newClips);
    if (growth.empty())
        return annotations;
    for (Annotation& annotation : annotations) {
        if (!std::holds_alternative<Annotation::Mosaic>(annotation.kind) || !annotation.videoTiming)
            continue;
        VideoAnnotationTiming& timing = *annotation.videoTiming;
        auto reached = std::find_if(growth.begin(), growth.end(), [&](const AvailableGrowth& entry) {
            return entry.oldEnd > timing.sourceStart && timing.sourceEnd >= entry.oldEnd;
        });
        if (reached != growth.end())
            timing.sourceEnd = std::max(timing.sourceEnd, reached->newEnd);
    }
    return annotations;
}

}
