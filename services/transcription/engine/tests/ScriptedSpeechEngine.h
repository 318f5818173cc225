#pragma once

#include "services/transcription/engine/SpeechEngine.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane::test {

// One segment as the scripted engine reports it; no text stands for the library's null.
struct ScriptedSegment {
    std::optional<std::string> text;
    std::int64_t start = 0;
    std::int64_t end = 0;
    float noSpeechProbability = 0;
};

// What the scripted engine answers. It reads a model through the loader as whisper.cpp does, in file
// order, and reports the sizes it found in the file's header unless told otherwise.
struct SpeechScript {
    bool ready = true;
    bool loads = true;
    // Stop reading after the header instead of consuming the whole file.
    bool consumesWholeFile = true;
    // Vocabulary, audio state width and text layers reported in place of the header's.
    std::optional<std::array<std::int32_t, 3>> reportedSizes;
    bool multilingual = true;
    bool makesState = true;
    // Tokens per text; by default one per byte, none when the text is longer than the buffer.
    std::function<std::optional<int>(const std::string&, int)> tokenize;
    int melResult = 0;
    // Codes by id (null for an id without one) and the probabilities a detection reports.
    std::vector<const char*> languages { "en", "ja", "de" };
    std::vector<float> probabilities { 0.9f, 0.05f, 0.05f };
    int transcribeResult = 0;
    std::vector<ScriptedSegment> segments;
    std::optional<int> segmentCount;
    // Runs during the full recognition, with the callbacks the backend passed.
    std::function<void(const SpeechRunCallbacks&)> duringRun;
    // Runs during the load, after the file was read.
    std::function<void()> duringLoad;
};

// What the scripted engine was asked; shared with the models and states it made, which count
// themselves alive.
struct SpeechRecord {
    int loads = 0;
    std::optional<bool> useGPU;
    int modelsAlive = 0;
    int statesAlive = 0;
    int statesMade = 0;
    std::uint64_t bytesRead = 0;
    const float* melStart = nullptr;
    std::size_t melCount = 0;
    int detections = 0;
    std::vector<std::string> tokenized;
    std::optional<std::string> prompt;
    std::string language;
    int threadCount = 0;
    int runs = 0;
};

// A test double at the edge of the speech library: it answers the calls the backend makes the way
// whisper.cpp answers them, from a script.
class ScriptedSpeechEngine final : public SpeechEngine {
public:
    explicit ScriptedSpeechEngine(SpeechScript = {});

    SpeechScript script;
    std::shared_ptr<SpeechRecord> record = std::make_shared<SpeechRecord>();

    void checkReady() const override;
    bool readsModelFiles() const override { return true; }
    std::unique_ptr<SpeechModel> load(const SpeechModelLoader*, bool useGPU) override;
    int languageMaximumID() const override { return static_cast<int>(script.languages.size()) - 1; }
    const char* languageCode(int id) const override;
};

}
