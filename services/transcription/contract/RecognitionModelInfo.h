#pragma once

#include <optional>
#include <string>

namespace kestrovane {

// What validating a model file found: the engine family, the model's architecture and weight format,
// and whether vocabulary hints can be used with it.
struct RecognitionModelInfo {
    std::string engineIdentifier;
    std::string architecture;
    std::optional<std::string> quantization;
    bool supportsVocabulary = false;

    bool operator==(const RecognitionModelInfo&) const = default;
};

}
