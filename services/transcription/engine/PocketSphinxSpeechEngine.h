#pragma once

#include "services/transcription/contract/TranscriptionServiceContract.h"
#include "services/transcription/engine/SpeechEngine.h"

namespace kestrovane {

// PocketSphinx with its installed US English model, where whisper.cpp is not built in: English only,
// no language detection, no tokenizer (so no vocabulary prompt). Its utterances, as its voice activity
// detection marks them, are the segments, timed in 10 ms frames; its log goes to ours at debug level.
class PocketSphinxSpeechEngine final : public SpeechEngine {
public:
    explicit PocketSphinxSpeechEngine(BuiltInTranscriptionModel);

    // Ready when the acoustic model folder, the language model and the dictionary are installed.
    void checkReady() const override;
    bool readsModelFiles() const override { return false; }
    // Loads the installed model; a loader is refused (null), since this engine reads no model files.
    std::unique_ptr<SpeechModel> load(const SpeechModelLoader*, bool useGPU) override;
    int languageMaximumID() const override { return -1; }
    const char* languageCode(int) const override { return nullptr; }

private:
    BuiltInTranscriptionModel m_model;
};

}
