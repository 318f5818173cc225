#pragma once

#include "platform/fs/Url.h"
#include "services/transcription/contract/RecognitionJob.h"
#include "services/transcription/contract/RecognitionModelInfo.h"
#include "services/transcription/contract/RecognitionOutput.h"
#include "services/transcription/contract/TranscriptionCancellation.h"

#include <functional>
#include <span>
#include <string>

namespace kestrovane {

// The transcription service's recognition engine, as its endpoint calls it on one work queue.
class RecognitionBackend {
public:
    virtual ~RecognitionBackend() = default;

    // The engine and its version; ping answers with it.
    virtual const std::string& runtimeIdentifier() const = 0;
    // Loads the model file to see whether it can be used. Throws TranscriptionModelFailure or
    // CancellationError.
    virtual RecognitionModelInfo validateModel(const Url& model, const TranscriptionCancellation&) = 0;
    // Recognises 16 kHz mono samples, which stay where they are for the whole call. Progress is a
    // fraction done and may be reported from any thread. Throws TranscriptionEngineFailure,
    // TranscriptionModelFailure or CancellationError.
    virtual RecognitionOutput recognize(const RecognitionJob&, std::span<const float> samples, const TranscriptionCancellation&,
        const std::function<void(double)>& progress)
        = 0;
};

}
