#pragma once

#include "platform/time/Iso8601.h"

#include <cstdint>

namespace kestrovane {

// Whether the video or audio of a device recording stopped progressing, as the health tick judges it.
struct DeviceCaptureStallEvaluator {
    // This long without a new video frame or audio buffer is a stall.
    static constexpr double stallThresholdSeconds = 30;

    struct Result {
        // When video or audio last progressed.
        Iso8601::Instant lastProgressAt;
        bool isStalled = false;

        bool operator==(const Result&) const = default;
    };

    // Growth of either count since the previous tick is progress at `now`.
    static Result evaluate(Iso8601::Instant now, Iso8601::Instant lastProgressAt, std::int64_t frames, std::int64_t previousFrames,
        std::int64_t audioBuffers, std::int64_t previousAudioBuffers);
};

}
