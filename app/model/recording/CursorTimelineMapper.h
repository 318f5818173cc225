#pragma once

#include "app/model/recording/CursorSample.h"
#include "app/model/recording/CursorVideoTiming.h"
#include "app/model/recording/HostTimeCursorSample.h"

#include <optional>
#include <vector>

// Places host-clock times and pointer samples on the video timeline of one or more recorded segments:
// each segment's host span maps onto its own movie time, after the durations of the segments before it.
namespace kestrovane::CursorTimelineMapper {

// A host time this close to a segment's edge counts as inside it.
inline constexpr double edgeTolerance = 0.000001;
// Times further than this outside every segment are first aligned by offset to the first segment.
inline constexpr double alignmentSlack = 1.0;

// For each host time, in the caller's order, its timeline time, or none when it falls outside every
// segment (a gap between two segments, say). Without a usable segment, the offsets from the first host
// time (never below 0).
std::vector<std::optional<double>> timelineSeconds(const std::vector<double>& forHostTimes,
    const std::vector<CursorVideoSegmentTiming>& videoSegments);

// The samples (sorted by host time) on the video timeline: per segment, a held sample at its start
// carrying the last earlier position, then the samples inside it, never going back in time; samples in
// gaps are left out. Without a usable segment, timestamps relative to the first sample.
std::vector<CursorSample> makeRenderableSamples(const std::vector<HostTimeCursorSample>& from,
    const std::vector<CursorVideoSegmentTiming>& videoSegments);

}
