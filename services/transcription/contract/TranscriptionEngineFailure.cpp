#include "services/transcription/contract/TranscriptionEngineFailure.h"

#include <string>

namespace kestrovane {

// The wording a person sees belongs to the application's views; this message is for logs.
TranscriptionEngineFailure::TranscriptionEngineFailure(Kind kind)
    : Error("engine." + std::string(rawValue(kind)), "Transcription failed: " + std::string(rawValue(kind)) + ".")
    , m_kind(kind)
{
}

}
