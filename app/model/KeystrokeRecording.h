#pragma once

#include "app/model/KeystrokeEvent.h"

#include <vector>

namespace kestrovane {

// The key presses of one recording, in the order recorded.
struct KeystrokeRecording {
    std::vector<KeystrokeEvent> events;

    bool operator==(const KeystrokeRecording&) const = default;
};

}
