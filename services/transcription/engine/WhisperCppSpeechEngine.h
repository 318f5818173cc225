#pragma once

#include "services/transcription/engine/SpeechEngine.h"

namespace kestrovane {

// whisper.cpp 1.9.1 through its C API, in the builds that found its development files. Models come
// only through the service's loader; the engine never opens a path.
class WhisperCppSpeechEngine final : public SpeechEngine {
public:
    WhisperCppSpeechEngine();

    // Ready only with whisper.cpp 1.9.1 itself.
    void checkReady() const override;
    bool readsModelFiles() const override { return true; }
    std::unique_ptr<SpeechModel> load(const SpeechModelLoader*, bool useGPU) override;
    int languageMaximumID() const override;
    const char* languageCode(int id) const override;
};

}
