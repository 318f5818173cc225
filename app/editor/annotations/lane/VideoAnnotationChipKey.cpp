#include "app/editor/annotations/lane/VideoAnnotationChipKey.h"

#include "app/model/annotations/Annotation.h"
#include "app/model/coding/HashCombine.h"

#include <algorithm>
#include <cmath>

namespace kestrovane {

namespace {

// Far inside the range of a 64-bit integer, so the conversion is always defined.
constexpr double millisecondLimit = 9000000000000000.0;

}

std::int64_t VideoAnnotationChipKey::milliseconds(double seconds)
{
    if (!std::isfinite(seconds))
        return 0;
    // std::round rounds halves away from zero; a huge time overflows to infinity, which the clamp holds.
    double rounded = std::round(seconds * 1000);
    return static_cast<std::int64_t>(std::clamp(rounded, -millisecondLimit, millisecondLimit));
}

VideoAnnotationChipKey VideoAnnotationChipKey::of(const VideoAnnotationTiming& timing, bool isPrivacy)
{
    return { milliseconds(timing.sourceStart), milliseconds(timing.sourceEnd), isPrivacy };
}

VideoAnnotationChipKey VideoAnnotationChipKey::of(const Annotation& annotation)
{
    return of(*annotation.videoTiming, std::holds_alternative<Annotation::Mosaic>(annotation.kind));
}

}

std::size_t std::hash<kestrovane::VideoAnnotationChipKey>::operator()(const kestrovane::VideoAnnotationChipKey& key) const
{
    std::size_t seed = 0;
    kestrovane::hashCombine(seed, key.startMillis);
    kestrovane::hashCombine(seed, key.endMillis);
    kestrovane::hashCombine(seed, key.isPrivacy);
    return seed;
}
