#pragma once

#include <optional>
#include <stop_token>

namespace kestrovane {

// Holds the running duration timer of a recording; stopping the source ends it. Main thread only.
struct RecordingDurationController {
    std::optional<std::stop_source> task;
};

}
