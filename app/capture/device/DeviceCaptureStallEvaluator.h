#pragma once

#include "platform/time/Iso8601.h"

namespace kestrovane {

// Whether the video or audio of a device recording stopped progressing, as the health tick judges it.
struct DeviceCaptureStallEvaluator {
    struct Result {
        // When video or audio last progressed.
        Iso8601::Instant lastProgressAt;
        bool isStalled = false;

        bool operator==(const Result&) const = default;
    };
};

}
