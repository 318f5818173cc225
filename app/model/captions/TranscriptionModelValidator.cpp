#include "app/model/captions/TranscriptionModelValidator.h"

#include "services/transcription/contract/TranscriptionModelFailure.h"

namespace kestrovane {

TranscriptionModelValidator TranscriptionModelValidator::unavailable()
{
    return { std::nullopt, [](const Url&) -> TranscriptionModelValidation {
                throw TranscriptionModelFailure(TranscriptionModelFailure::Kind::runtimeUnavailable);
            } };
}

}
