#pragma once

#include "platform/uuid/Uuid.h"

#include <cstdint>

namespace kestrovane {

// The announcement that a recording started on a display; a new token for every publication.
struct RecordingStartEvent {
    Uuid token;
    std::uint32_t targetDisplayID = 0;

    bool operator==(const RecordingStartEvent&) const = default;
};

}
