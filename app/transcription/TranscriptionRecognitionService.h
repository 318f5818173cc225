#pragma once

#include "app/model/captions/TranscriptAudioMap.h"
#include "app/model/captions/TranscriptRecognition.h"
#include "app/model/captions/TranscriptSource.h"
#include "platform/uuid/Uuid.h"

#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>
#include <vector>

namespace kestrovane {

// One recognition job as it is sent to the transcription service, with what the reply is turned into
// a recognition for.
struct TranscriptionServiceJob {
    Uuid jobID;
    std::string modelPath;
    std::string audioPath;
    std::int64_t frameCount = 0;
    std::string language;
    std::vector<std::string> vocabulary;
    // The recognition is made for this source and audio map, recording the engine and the model.
    TranscriptSource source;
    TranscriptAudioMap audioMap;
    std::string engineIdentifier;
    std::string modelID;
};

// The out-of-process transcription service, as an engine sends it a job. Called on a worker.
class TranscriptionRecognitionService {
public:
    virtual ~TranscriptionRecognitionService() = default;

    // The speech runtime the running service was built with; throws when the service cannot be reached.
    virtual std::string runtimeIdentifier(std::stop_token) = 0;
    // Runs the job and turns the service's reply into the recognition; reports fractions done from any
    // thread. Throws TranscriptionEngineFailure, TranscriptionModelFailure or CancellationError.
    virtual TranscriptRecognition recognize(const TranscriptionServiceJob&, const std::function<void(double)>& progress, std::stop_token) = 0;
};

}
