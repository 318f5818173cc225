#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kestrovane {

// One timed piece of a phrase, seconds from the start of the audio. Times compare as floating point,
// so a NaN time is never equal.
struct RecognizedPiece {
    std::string text;
    double start = 0;
    double end = 0;

    bool operator==(const RecognizedPiece&) const = default;
};

// One timed phrase of what the engine recognised. Absent pieces and an empty list differ.
struct RecognizedPhrase {
    double start = 0;
    double end = 0;
    std::string text;
    std::optional<std::vector<RecognizedPiece>> pieces;

    bool operator==(const RecognizedPhrase&) const = default;
};

}
