#pragma once

#include "app/editor/playback/PendingPlayerSeek.h"

#include <cstdint>
#include <optional>

namespace kestrovane {

// The player's scrub seeks: at most one in flight, the newest waiting one behind it, and the number of
// the latest sent, by which a completion that went stale is recognised.
struct ScrubSeekState {
    bool isInFlight = false;
    std::optional<PendingPlayerSeek> queued;
    std::uint64_t sequence = 0;
};

}
