#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace kestrovane {

struct Annotation;
struct VideoAnnotationTiming;

// What groups timed annotations into one lane chip: the same source stretch to the millisecond and
// the same privacy class. Source times, not display times, so the grouping survives clip edits.
struct VideoAnnotationChipKey {
    std::int64_t startMillis = 0;
    std::int64_t endMillis = 0;
    // A mosaic: privacy regions always get chips of their own.
    bool isPrivacy = false;

    // Seconds times 1000, rounded half away from zero and held within ±9e15; 0 when not finite.
    static std::int64_t milliseconds(double seconds);
    static VideoAnnotationChipKey of(const VideoAnnotationTiming&, bool isPrivacy);
    // The key of a timed annotation; isPrivacy follows its kind.
    static VideoAnnotationChipKey of(const Annotation&);

    bool operator==(const VideoAnnotationChipKey&) const = default;
};

}

template<>
struct std::hash<kestrovane::VideoAnnotationChipKey> {
    std::size_t operator()(const kestrovane::VideoAnnotationChipKey&) const;
};
