#include "app/model/TranscriptError.h"

#include <string>

namespace kestrovane {

std::string_view TranscriptError::kindName(Kind kind)
{
    switch (kind) {
    case Kind::invalidTimeRange:
        return "invalidTimeRange";
    case Kind::invalidAudioMapping:
        return "invalidAudioMapping";
    case Kind::invalidSource:
        return "invalidSource";
    case Kind::invalidRecognition:
        return "invalidRecognition";
    case Kind::unsupportedSchemaVersion:
        return "unsupportedSchemaVersion";
    case Kind::unknownSegment:
        return "unknownSegment";
    case Kind::incompatibleSource:
        return "incompatibleSource";
    case Kind::manualEditsRequireReview:
        return "manualEditsRequireReview";
    case Kind::noPendingRecognition:
        return "noPendingRecognition";
    case Kind::staleGeneration:
        return "staleGeneration";
    }
    return "unknown";
}

TranscriptError::TranscriptError(Kind kind)
    : Error("transcript." + std::string(kindName(kind)), "The transcript failed a check: " + std::string(kindName(kind)) + ".")
    , m_kind(kind)
{
}

}
