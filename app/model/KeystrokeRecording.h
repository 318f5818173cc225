#pragma once

#include "app/model/KeystrokeEvent.h"

#include <vector>

namespace kestrovane {

// The key presses of one recording, in the order recorded.
struct KeystrokeRecording {
    std::vector<KeystrokeEvent> events;

    // An absent "events" reads as none; it is always written.
    static KeystrokeRecording decode(const nlohmann::json&, const CodingPath& = {});
    static nlohmann::json encode(const KeystrokeRecording&, const CodingPath& = {});

    bool operator==(const KeystrokeRecording&) const = default;
};

}
