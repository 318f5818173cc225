#pragma once

#include "platform/exec/MainExecutor.h"

#include <optional>
#include <stop_token>

namespace kestrovane {

// Holds the running duration timer of a recording: a chain of delayed ticks on the main executor.
// Stopping the source ends the chain at its next check; `nextTick` is the tick waiting now. Main thread
// only.
struct RecordingDurationController {
    std::optional<std::stop_source> task;
    MainExecutor::Scheduled nextTick;
};

}
