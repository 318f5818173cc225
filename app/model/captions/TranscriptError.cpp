#include "app/model/captions/TranscriptError.h"

#include <string>
#include <utility>

namespace kestrovane {

TranscriptError::TranscriptError(Kind kind)
    : Error("transcript." + std::string(rawValue(kind)), "The transcript failed a check: " + std::string(rawValue(kind)) + ".")
    , m_kind(kind)
{
}

TranscriptError::TranscriptError(Kind kind, std::string message)
    : Error("transcript." + std::string(rawValue(kind)), std::move(message))
    , m_kind(kind)
    , m_hasDescription(true)
{
}

void failInvalidRecognition()
{
    throw TranscriptError(TranscriptError::Kind::invalidRecognition);
}

}
