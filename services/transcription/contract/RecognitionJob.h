#pragma once

#include "platform/fs/Url.h"

#include <string>
#include <vector>

namespace kestrovane {

// A recognition job as the service's endpoint hands it to its engine.
struct RecognitionJob {
    Url modelURL;
    std::string language;
    std::string fallbackLanguage;
    std::vector<std::string> vocabulary;

    bool operator==(const RecognitionJob&) const = default;
};

}
