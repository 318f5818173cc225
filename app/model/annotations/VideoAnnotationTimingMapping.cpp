#include "app/model/annotations/VideoAnnotationTiming.h"

#include <algorithm>
#include <cmath>

namespace kestrovane {

namespace {

// A cut lying within this distance of a display time counts as lying on it.
constexpr double cutTolerance = 0.000000001;
constexpr double placementTolerance = 0.000001;

// Calls `visit(clip, clipDisplayStart, lower, upper)` for every clip that shows part of the timing's
// stretch, with the part it shows. Display ranges are asked for every annotation on every frame, so
// the walk keeps nothing.
template<typename Visit>
void forEachShownPiece(const VideoAnnotationTiming& timing, const std::vector<Clip>& clips, Visit visit)
{
    double clipDisplayStart = 0;
    for (const Clip& clip : clips) {
        double lower = std::max(timing.sourceStart, clip.sourceStart);
        double upper = std::min(timing.sourceEnd, clip.sourceEnd);
        if (upper > lower)
            visit(clip, clipDisplayStart, lower, upper);
        clipDisplayStart += clip.displayLength();
    }
}

double displayPosition(double sourceTime, const Clip& clip, double clipDisplayStart)
{
    return clipDisplayStart + (sourceTime - clip.sourceStart) / clip.effectiveSpeed();
}

}

bool rangesOverlap(double lower, double upper, double otherLower, double otherUpper)
{
    return std::min(upper, otherUpper) > std::max(lower, otherLower);
}

bool VideoAnnotationTiming::isUsable() const
{
    return std::isfinite(sourceStart) && std::isfinite(sourceEnd) && sourceEnd > sourceStart;
}

std::optional<VideoAnnotationTiming::DisplayRange> VideoAnnotationTiming::displayRange(const std::vector<Clip>& clips) const
{
    if (!isUsable())
        return std::nullopt;
    std::optional<DisplayRange> hull;
    forEachShownPiece(*this, clips, [&](const Clip& clip, double clipDisplayStart, double lower, double upper) {
        DisplayRange piece { displayPosition(lower, clip, clipDisplayStart), displayPosition(upper, clip, clipDisplayStart) };
        if (!hull) {
            hull = piece;
            return;
        }
        hull->lowerBound = std::min(hull->lowerBound, piece.lowerBound);
        hull->upperBound = std::max(hull->upperBound, piece.upperBound);
    });
    return hull;
}

std::optional<VideoAnnotationTiming::DisplayRange> VideoAnnotationTiming::originalDisplayRange(const std::vector<Clip>& clips) const
{
    if (!isUsable())
        return std::nullopt;
    std::optional<DisplayRange> original;
    // The surviving pieces decide which clip each unclipped end is seen through.
    DisplayRange extremes;
    forEachShownPiece(*this, clips, [&](const Clip& clip, double clipDisplayStart, double lower, double upper) {
        double pieceLower = displayPosition(lower, clip, clipDisplayStart);
        double pieceUpper = displayPosition(upper, clip, clipDisplayStart);
        if (!original) {
            original = DisplayRange { displayPosition(sourceStart, clip, clipDisplayStart), displayPosition(sourceEnd, clip, clipDisplayStart) };
            extremes = { pieceLower, pieceUpper };
            return;
        }
        if (pieceLower < extremes.lowerBound) {
            extremes.lowerBound = pieceLower;
            original->lowerBound = displayPosition(sourceStart, clip, clipDisplayStart);
        }
        if (pieceUpper > extremes.upperBound) {
            extremes.upperBound = pieceUpper;
            original->upperBound = displayPosition(sourceEnd, clip, clipDisplayStart);
        }
    });
    return original;
}

double VideoAnnotationTiming::sourceTimeOfDisplayStart(double start, const std::vector<Clip>& clips)
{
    double clipDisplayStart = 0;
    for (const Clip& clip : clips) {
        double clipDisplayEnd = clipDisplayStart + clip.displayLength();
        if (start < clipDisplayEnd - cutTolerance) {
            if (start <= clipDisplayStart + cutTolerance)
                return clip.sourceStart;
            double mapped = clip.sourceStart + (start - clipDisplayStart) * clip.effectiveSpeed();
            return std::clamp(mapped, clip.sourceStart, std::max(clip.sourceStart, clip.sourceEnd));
        }
        clipDisplayStart = clipDisplayEnd;
    }
    return clips.back().sourceEnd;
}

double VideoAnnotationTiming::sourceTimeOfDisplayEnd(double end, const std::vector<Clip>& clips)
{
    double clipDisplayStart = 0;
    for (const Clip& clip : clips) {
        double clipDisplayEnd = clipDisplayStart + clip.displayLength();
        if (end <= clipDisplayEnd + cutTolerance) {
            if (end <= clipDisplayStart + cutTolerance)
                return clip.sourceStart;
            if (end >= clipDisplayEnd - cutTolerance)
                return clip.sourceEnd;
            double mapped = clip.sourceStart + (end - clipDisplayStart) * clip.effectiveSpeed();
            return std::clamp(mapped, clip.sourceStart, std::max(clip.sourceStart, clip.sourceEnd));
        }
        clipDisplayStart = clipDisplayEnd;
    }
    return clips.back().sourceEnd;
}

std::optional<VideoAnnotationTiming> VideoAnnotationTiming::fromDisplayRange(DisplayRange range, const std::vector<Clip>& clips, Entrance entrance)
{
    if (!std::isfinite(range.lowerBound) || !std::isfinite(range.upperBound) || clips.empty())
        return std::nullopt;
    double start = sourceTimeOfDisplayStart(range.lowerBound, clips);
    double end = sourceTimeOfDisplayEnd(range.upperBound, clips);
    if (!(end > start))
        return std::nullopt;
    auto anchor = std::find_if(clips.begin(), clips.end(), [&](const Clip& clip) {
        return rangesOverlap(start, end, clip.sourceStart, clip.sourceEnd);
    });
    if (anchor == clips.end())
        return std::nullopt;
    VideoAnnotationTiming timing;
    timing.clipID = anchor->id;
    timing.sourceStart = start;
    timing.sourceEnd = end;
    timing.entrance = entrance;
    return timing;
}

VideoAnnotationTiming VideoAnnotationTiming::reachingTrimmedTimelineEdges(const std::vector<Clip>& clips) const
{
    VideoAnnotationTiming result = *this;
    if (clips.empty())
        return result;
    const Clip& first = clips.front();
    if (sourceStart <= first.sourceStart && sourceEnd > first.sourceStart)
        result.sourceStart = std::min(first.availableStart, sourceStart);
    const Clip& last = clips.back();
    // Tested against the start as it was, before the first clip widened it.
    if (sourceEnd >= last.sourceEnd && last.sourceEnd > sourceStart)
        result.sourceEnd = std::max(last.availableEnd, sourceEnd);
    return result;
}

double VideoAnnotationTiming::timelineDuration(const std::vector<Clip>& clips)
{
    double total = 0;
    for (const Clip& clip : clips)
        total += clip.displayLength();
    return total;
}

VideoAnnotationTiming::DisplayRange VideoAnnotationTiming::duplicatePlacement(DisplayRange range, DisplayRange bounds, double fallbackOffset)
{
    double length = range.upperBound - range.lowerBound;
    if (range.upperBound + length <= bounds.upperBound + placementTolerance)
        return { range.upperBound, range.upperBound + length };
    if (range.lowerBound - length >= bounds.lowerBound - placementTolerance)
        return { range.lowerBound - length, range.lowerBound };
    double start = std::min(std::max(bounds.lowerBound, bounds.upperBound - length), std::max(bounds.lowerBound, range.lowerBound + fallbackOffset));
    return { start, start + length };
}

}
