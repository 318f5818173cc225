#pragma once

#include "services/transcription/contract/RecognitionBackend.h"
#include "services/transcription/engine/SpeechEngine.h"

#include <memory>
#include <string>

namespace kestrovane {

// The transcription service's recognition: each job loads its model anew through the model runtime,
// resolves the language (detected on the most speech-dense 30 s when asked for "auto"), turns the
// vocabulary into a decoding prompt, runs the engine's full recognition and keeps the segments that the
// audio's energy shows to be speech, with long quiet edges trimmed. The engine only answers calls;
// every decision is made here.
class WhisperBackend final : public RecognitionBackend {
public:
    explicit WhisperBackend(std::shared_ptr<SpeechEngine> = makeBuiltSpeechEngine());

    const std::string& runtimeIdentifier() const override { return m_runtimeIdentifier; }
    // Loads the model fully without the GPU and frees it again.
    RecognitionModelInfo validateModel(const Url& model, const TranscriptionCancellation&) override;
    RecognitionOutput recognize(const RecognitionJob&, std::span<const float> samples, const TranscriptionCancellation&,
        const std::function<void(double)>& progress) override;

    // The online processors, from 1 to 8.
    static int threadCount();

private:
    std::shared_ptr<SpeechEngine> m_engine;
    std::string m_runtimeIdentifier;
};

}
