#include "app/model/captions/TranscriptError.h"

#include <string>

namespace kestrovane {

TranscriptError::TranscriptError(Kind kind)
    : Error("transcript." + std::string(rawValue(kind)), "The transcript failed a check: " + std::string(rawValue(kind)) + ".")
    , m_kind(kind)
{
}

}
