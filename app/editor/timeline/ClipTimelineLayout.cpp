#include "app/editor/timeline/ClipTimelineLayout.h"

#include "app/model/project/Project.h"

#include <algorithm>
#include <cmath>

namespace kestrovane::ClipTimelineLayout {

double compositionLength(const std::vector<Clip>& clips)
{
    double length = 0;
    for (const auto& clip : clips)
        length += clip.sourceEnd - clip.sourceStart;
    return length;
}

double timelineDuration(const std::vector<Clip>& clips)
{
    double duration = 0;
    for (const auto& clip : clips)
        duration += clip.displayLength();
    return duration;
}

void normalizeTimelinePositions(std::vector<Clip>& clips)
{
    if (clips.empty())
        return;
    double runningEnd = 0;
    for (auto& clip : clips) {
        clip.startTime = runningEnd;
        clip.endTime = (clip.sourceEnd - clip.sourceStart) + clip.startTime;
        runningEnd = clip.endTime;
    }
}

void normalizeTimelinePositions(Project& project)
{
    normalizeTimelinePositions(project.clips);
}

std::optional<std::size_t> clipIndexAtTimelineTime(const std::vector<Clip>& clips, double time, bool includingFinalEnd)
{
    for (std::size_t index = 0; index < clips.size(); ++index) {
        if (clips[index].startTime <= time && time < clips[index].endTime)
            return index;
    }
    if (!includingFinalEnd || clips.empty())
        return std::nullopt;
    if (time == clips.back().endTime)
        return clips.size() - 1;
    return std::nullopt;
}

namespace {

// Edges this close count as the same when deciding whether a clip spans its whole available stretch.
constexpr double spanTolerance = 0.0001;

// A lone clip that keeps all of what was recorded is taken to stand for the whole media, so it follows the
// real duration: it shrinks to any shorter one, but grows only by 20 % or 1 s, whichever is more, so a
// far longer reported duration does not stretch the edit.
bool adoptsDurationAsWholeMedia(const Clip& clip, double duration)
{
    bool spansAvailableStretch = clip.sourceStart <= clip.availableStart + spanTolerance
        && clip.sourceEnd >= clip.availableEnd - spanTolerance;
    bool startsAtZero = std::abs(clip.startTime) <= durationTolerance
        && std::abs(clip.sourceStart) <= durationTolerance
        && std::abs(clip.availableStart) <= durationTolerance;
    bool endsAtAvailableEnd = std::abs(clip.sourceEnd - clip.availableEnd) <= durationTolerance;
    bool durationDiffers = std::abs(clip.sourceEnd - duration) > durationTolerance;
    bool hasKnownEnd = std::isfinite(clip.sourceEnd) && clip.sourceEnd > 0;
    bool withinLengthening = !hasKnownEnd
        || duration <= clip.sourceEnd + std::max(0.2 * clip.sourceEnd, 1.0);
    return spansAvailableStretch && startsAtZero && endsAtAvailableEnd && durationDiffers && withinLengthening;
}

// Cuts ends that run past the duration back to it; starts are left alone and no clip is lengthened.
bool clampEndsToDuration(std::vector<Clip>& clips, double duration)
{
    bool changed = false;
    for (auto& clip : clips) {
        if (clip.sourceEnd > duration + durationTolerance) {
            clip.sourceEnd = duration;
            changed = true;
        }
        if (clip.availableEnd > duration + durationTolerance) {
            clip.availableEnd = duration;
            changed = true;
        }
    }
    return changed;
}

Clip wholeMediaClip(double duration)
{
    Clip clip;
    clip.id = Uuid::random();
    clip.startTime = 0;
    clip.endTime = duration;
    clip.sourceStart = 0;
    clip.sourceEnd = duration;
    clip.availableStart = 0;
    clip.availableEnd = duration;
    clip.speedMultiplier = 1;
    return clip;
}

}

std::pair<std::vector<Clip>, bool> reconciledClips(const std::vector<Clip>& clips, std::optional<double> actualDuration)
{
    if (!actualDuration || !std::isfinite(*actualDuration) || !(*actualDuration > 0))
        return { clips, false };
    double duration = *actualDuration;

    auto fitted = clips;
    bool changed = false;
    if (fitted.size() == 1 && adoptsDurationAsWholeMedia(fitted.front(), duration)) {
        fitted.front().sourceEnd = duration;
        fitted.front().availableEnd = duration;
        changed = true;
    } else {
        changed = clampEndsToDuration(fitted, duration);
    }

    auto countBefore = fitted.size();
    std::erase_if(fitted, [](const Clip& clip) { return clip.sourceStart >= clip.sourceEnd; });
    if (fitted.size() != countBefore)
        changed = true;

    // An edit with nothing left would leave the editor with no timeline at all; the media itself is still there.
    if (!clips.empty() && fitted.empty()) {
        fitted.push_back(wholeMediaClip(duration));
        changed = true;
    }
    return { std::move(fitted), changed };
}

}
