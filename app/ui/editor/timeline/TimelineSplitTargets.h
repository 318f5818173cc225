#pragma once

#include "app/model/timeline/Clip.h"
#include "app/model/timeline/ZoomSpan.h"
#include "platform/uuid/Uuid.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace kestrovane {

// Where a click would split a clip while split mode is on: the clip, its bar (left edge and width) and
// the cut, in content points and display seconds.
struct SplitTrackTarget {
    Uuid id;
    double x = 0;
    double width = 0;
    double cutX = 0;
    double time = 0;
    bool operator==(const SplitTrackTarget&) const = default;
};

// The split points and the trim snap targets over the clips laid end to end, on plain values.
namespace TimelineSplitTargets {

// A clip with less source than this offers no cut; a cut keeps this much source on both sides.
inline constexpr double shortestSplittableSource = 0.6;
inline constexpr double splitMargin = 0.3;
// While paused, a pointer this close to the playhead cuts at the playhead.
inline constexpr double playheadSnapDistance = 7;

// The cut at a display time: the first clip whose display range holds the time decides. None outside
// every clip, too near a clip's source ends, in a clip too short, or without a usable scale.
std::optional<SplitTrackTarget> atTimelineTime(const std::vector<Clip>&, double time, double pixelsPerSecond);

// The cut under a content x; while paused the playhead within 7 points wins when it allows a cut.
struct Pointer {
    double x = 0;
    double pixelsPerSecond = 0;
    double playheadTime = 0;
    bool isPlaying = false;
};
std::optional<SplitTrackTarget> underPointer(const std::vector<Clip>&, const Pointer&);

// The source times the clips' trimmed handles snap to, in order, duplicates kept: the playhead while
// paused, every clip's source ends, then the zoom spans' ends. Built once for all clips; a clip's own two
// ends, at ownTargetsPosition, are no target for it.
std::vector<double> snapTargets(const std::vector<Clip>&, const std::vector<ZoomSpan>&, double displayCurrentTime, bool isPlaying);
constexpr std::size_t ownTargetsPosition(std::size_t clipIndex, bool isPlaying) { return (isPlaying ? 0 : 1) + 2 * clipIndex; }

}

}
