#include "services/transcription/contract/TranscriptionModelFailure.h"

#include <string>

namespace kestrovane {

// The wording a person sees belongs to the settings views; this message is for logs.
TranscriptionModelFailure::TranscriptionModelFailure(Kind kind)
    : Error("model." + std::string(rawValue(kind)), "The speech model could not be used: " + std::string(rawValue(kind)) + ".")
    , m_kind(kind)
{
}

}
