#include "app/render/export/gif/GifFrameSchedule.h"

#include <algorithm>
#include <cmath>

namespace kestrovane {

double GifFrameSchedule::frameInterval(double frameRate)
{
    return 1 / std::max(frameRate, 1.0);
}

std::vector<MediaTime> GifFrameSchedule::frameTimes(std::int64_t frameCount, double frameRate)
{
    std::vector<MediaTime> times;
    times.reserve(static_cast<std::size_t>(std::max<std::int64_t>(frameCount, 0)));
    const double interval = frameInterval(frameRate);
    for (std::int64_t index = 0; index < frameCount; ++index)
        times.push_back(MediaTime::makeWithSeconds(static_cast<double>(index) * interval, 600));
    return times;
}

std::int64_t GifFrameSchedule::sampleStride(std::int64_t frameCount, std::int64_t maxSampleFrames)
{
    if (frameCount <= 0 || maxSampleFrames <= 0)
        return 1;
    return std::max<std::int64_t>(1, (frameCount + maxSampleFrames - 1) / maxSampleFrames);
}

std::vector<std::int64_t> GifFrameSchedule::sampleIndices(std::int64_t frameCount, std::int64_t maxSampleFrames)
{
    std::vector<std::int64_t> indices;
    const std::int64_t stride = sampleStride(frameCount, maxSampleFrames);
    for (std::int64_t index = 0; index < frameCount; index += stride)
        indices.push_back(index);
    return indices;
}

std::int64_t GifFrameSchedule::sampleQuota(std::int64_t sampleCount, std::int64_t capacity)
{
    if (sampleCount <= 0)
        return capacity;
    return std::max<std::int64_t>(1, capacity / sampleCount);
}

int GifFrameSchedule::delayHundredths(std::int64_t index, double frameRate)
{
    const double hundredthsPerFrame = 100 / std::max(frameRate, 1.0);
    const double start = std::round(static_cast<double>(index) * hundredthsPerFrame);
    const double end = std::round(static_cast<double>(index + 1) * hundredthsPerFrame);
    return std::max(static_cast<int>(end - start), 1);
}

}
