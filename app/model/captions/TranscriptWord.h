#pragma once

#include "app/model/captions/TranscriptTimeRange.h"

#include <string>

namespace kestrovane {

// One timed word of a caption. Its text carries the spacing and punctuation around it, so a caption's
// text is exactly its words' texts joined with nothing between them.
struct TranscriptWord {
    std::string text;
    TranscriptTimeRange audioRange;

    // Throws TranscriptError::invalidRecognition for an empty text or one above 65,536 UTF-8 bytes.
    static TranscriptWord make(std::string text, TranscriptTimeRange audioRange);

    static TranscriptWord decode(const nlohmann::json&, const CodingPath& = {});
    static nlohmann::json encode(const TranscriptWord&, const CodingPath& = {});

    // Texts compare by canonical equivalence, times exactly.
    bool operator==(const TranscriptWord&) const;
};

}
