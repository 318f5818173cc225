#include "services/transcription/engine/WhisperBackend.h"
#include "services/transcription/service/TranscriptionServiceDelegate.h"

int main()
{
    kestrovane::TranscriptionServiceDelegate::serve(std::make_shared<kestrovane::WhisperBackend>());
}
