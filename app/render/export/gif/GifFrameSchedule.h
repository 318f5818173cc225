#pragma once

#include "platform/media/core/MediaTime.h"

#include <cstdint>
#include <vector>

namespace kestrovane {

// When the frames of an animated GIF are shown, and which of them are sampled for its palette.
namespace GifFrameSchedule {

// Seconds between frames: 1 / frame rate, never more than one second.
double frameInterval(double frameRate);

// When each of the first `frameCount` frames shows: frame n at n × the interval.
std::vector<MediaTime> frameTimes(std::int64_t frameCount, double frameRate);

// Every stride-th frame is sampled, so that at most maxSampleFrames are: max(1, ⌈frames / max⌉).
std::int64_t sampleStride(std::int64_t frameCount, std::int64_t maxSampleFrames);
// The indices 0, stride, 2 × stride, … below the frame count.
std::vector<std::int64_t> sampleIndices(std::int64_t frameCount, std::int64_t maxSampleFrames);
// The colour samples each sampled frame may add, so that all of them together fit the capacity.
std::int64_t sampleQuota(std::int64_t sampleCount, std::int64_t capacity);

// The delay of frame `index` in hundredths of a second, at least 1. Delays are whole hundredths, so
// each is the step between the rounded start times of the frame and the next: the first k frames last
// round(k × c) hundredths together, and the rounding never drifts however long the animation is.
int delayHundredths(std::int64_t index, double frameRate);

}

}
