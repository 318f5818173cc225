#pragma once

#include "services/transcription/contract/RecognizedPhrase.h"

#include <string>
#include <vector>

namespace kestrovane {

// What a recognition gives: the transcript's language code and its phrases in spoken order.
struct RecognitionOutput {
    std::string language;
    std::vector<RecognizedPhrase> phrases;

    bool operator==(const RecognitionOutput&) const = default;
};

}
