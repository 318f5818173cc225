#pragma once

#include "app/model/recording/KeystrokeEvent.h"

#include <vector>

namespace kestrovane {

class ParsedJsonDocument;
class StreamedJsonArrays;

// The key presses of one recording, in the order recorded.
struct KeystrokeRecording {
    std::vector<KeystrokeEvent> events;

    // An absent "events" reads as none; it is always written. The events may be kept aside by the
    // parse of `document`, and streamed into `streamed` when writing (see ParsedJsonDocument).
    static KeystrokeRecording decode(const nlohmann::json&, const CodingPath& = {}, const ParsedJsonDocument* document = nullptr);
    static nlohmann::json encode(const KeystrokeRecording&, const CodingPath& = {}, StreamedJsonArrays* streamed = nullptr);

    bool operator==(const KeystrokeRecording&) const = default;
};

}
