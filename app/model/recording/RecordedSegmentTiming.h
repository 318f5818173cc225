#pragma once

#include "app/model/recording/CursorVideoTiming.h"
#include "platform/fs/Url.h"

#include <optional>

namespace kestrovane {

// One recorded segment movie and, when its writer reported them, its host-time span and frame timings.
struct RecordedSegmentTiming {
    Url url;
    std::optional<CursorVideoSegmentTiming> timing;

    bool operator==(const RecordedSegmentTiming&) const = default;
};

}
