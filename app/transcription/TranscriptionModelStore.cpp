#include "app/transcription/TranscriptionModelStore.h"

#include "services/transcription/contract/TranscriptionModelFailure.h"

namespace kestrovane {

void UnavailableTranscriptionModelStore::acquireModel(const std::string&, std::function<void(LeaseResult)> completion)
{
    completion(std::make_exception_ptr(TranscriptionModelFailure(TranscriptionModelFailure::Kind::runtimeUnavailable)));
}

}
