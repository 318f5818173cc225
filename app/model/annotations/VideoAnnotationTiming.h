#pragma once

#include "app/model/coding/PersistedEnumRawValue.h"
#include "app/model/timeline/Clip.h"
#include "platform/json/EnumRawValues.h"
#include "platform/uuid/Uuid.h"

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <vector>

namespace kestrovane {

struct Annotation;

// When an annotation on a video is shown: a stretch of source media, not of the timeline, so that the
// annotation stays on the same recorded moment when clips are trimmed, split, reordered or re-timed.
// Its place on the timeline is always worked out from the current clips.
struct VideoAnnotationTiming {
    enum class Entrance {
        automatic,
        fade,
        none,
    };

    // A closed stretch of display time.
    struct DisplayRange {
        double lowerBound = 0;
        double upperBound = 0;

        bool operator==(const DisplayRange&) const = default;
    };

    // The anchor clip's id.
    Uuid clipID;
    double sourceStart = 0;
    double sourceEnd = 0;
    Entrance entrance = Entrance::none;
    // An "entrance" string this release does not know, written back while the entrance stays `none`.
    PersistedEnumRawValueTable unknownRawValues;

    // Both ends finite and the end after the start; nothing maps a timing that is not.
    bool isUsable() const;

    // From the earliest to the latest display time at which any part of the source stretch survives the
    // cuts. Clips in between that do not show it fall inside all the same; the anchor plays no part.
    // None when the timing is not usable, there are no clips, or no clip shows any of it.
    std::optional<DisplayRange> displayRange(const std::vector<Clip>& clips) const;

    // Where the whole stretch would lie if no clip edge cut it: the unclipped start seen through the clip
    // that shows the earliest surviving piece, the unclipped end through the one that shows the latest.
    // It may begin before 0; it always contains displayRange. Entrance and exit motion run on it, so an
    // annotation whose start was trimmed away is already part-way through its entrance.
    std::optional<DisplayRange> originalDisplayRange(const std::vector<Clip>& clips) const;

    // The timing for a stretch chosen on the timeline, anchored to the first clip that shows it. A start
    // on a cut belongs to the later clip and an end to the earlier one, so a range drawn up to a cut does
    // not spill into the next clip's media. None when an end is not finite, there are no clips, or the
    // range maps to an empty stretch.
    static std::optional<VideoAnnotationTiming> fromDisplayRange(DisplayRange, const std::vector<Clip>& clips, Entrance);

    // The source time a display time on the timeline stands for, as an edge of a range: a start on a cut
    // belongs to the later clip and an end to the earlier one; past the last clip, its source end.
    // The clips must not be empty.
    static double sourceTimeOfDisplayStart(double start, const std::vector<Clip>& clips);
    static double sourceTimeOfDisplayEnd(double end, const std::vector<Clip>& clips);

    // A timing that covers the start (end) of the timeline also covers the media trimmed away there, so
    // undoing that trim later keeps the annotation reaching the edge.
    VideoAnnotationTiming reachingTrimmedTimelineEdges(const std::vector<Clip>& clips) const;

    // Every timed annotation is anchored to the first clip whose source range overlaps its stretch; when
    // none does, the old anchor stays. Order and everything else are kept.
    static std::vector<Annotation> reanchored(std::vector<Annotation>, const std::vector<Clip>& clips);

    // After `deleted` was removed: timed annotations on its available media survive only where a
    // remaining clip's available media still holds them; the rest are re-anchored. Order is kept.
    static std::vector<Annotation> annotationsAfterDeleting(std::vector<Annotation>, const Clip& deleted, const std::vector<Clip>& remaining);

    // Mosaics that ran to the old end of a clip's available media keep covering what grew there; no other
    // kind is extended.
    static std::vector<Annotation> annotationsFollowingGrownClips(std::vector<Annotation>, const std::vector<Clip>& oldClips, const std::vector<Clip>& newClips);

    // The length of the display timeline: every clip's source length at its speed.
    static double timelineDuration(const std::vector<Clip>& clips);

    // Where a duplicate of `range` goes: right after it, else right before it, else shifted by the
    // fallback offset and pulled back inside the bounds (starting at the lower bound when it is longer).
    static DisplayRange duplicatePlacement(DisplayRange range, DisplayRange bounds, double fallbackOffset);

    // "clipID", "sourceStart" and "sourceEnd" are required. "entrance" may be missing or null (then
    // `none`); an unknown string reads as `none` and is remembered; a value of another type fails.
    static VideoAnnotationTiming decode(const nlohmann::json&, const CodingPath& = {});
    static nlohmann::json encode(const VideoAnnotationTiming&, const CodingPath& = {});
    // An entrance stored on its own never fails on an unknown string: it reads as `none`.
    static Entrance decodeEntrance(const nlohmann::json&, const CodingPath& = {});

    bool operator==(const VideoAnnotationTiming&) const = default;
};

// Whether two closed ranges share a stretch of positive length; touching ranges do not.
bool rangesOverlap(double lower, double upper, double otherLower, double otherUpper);

template<>
struct EnumRawValues<VideoAnnotationTiming::Entrance> {
    static constexpr std::string_view typeName = "Entrance";
    static constexpr RawValueCase<VideoAnnotationTiming::Entrance> cases[] = {
        { VideoAnnotationTiming::Entrance::automatic, "auto" },
        { VideoAnnotationTiming::Entrance::fade, "fade" },
        { VideoAnnotationTiming::Entrance::none, "none" },
    };
};

}
