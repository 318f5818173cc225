#include "app/capture/device/DeviceCaptureStallEvaluator.h"

#include <chrono>

namespace kestrovane {

DeviceCaptureStallEvaluator::Result DeviceCaptureStallEvaluator::evaluate(Iso8601::Instant now, Iso8601::Instant lastProgressAt, std::int64_t frames,
    std::int64_t previousFrames, std::int64_t audioBuffers, std::int64_t previousAudioBuffers)
{
    const bool progressed = frames > previousFrames || audioBuffers > previousAudioBuffers;
    const auto progressAt = progressed ? now : lastProgressAt;
    const double quietSeconds = std::chrono::duration<double>(now - progressAt).count();
    return { progressAt, quietSeconds >= stallThresholdSeconds };
}

}
