#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace kestrovane {

class SpeechModel;
class SpeechState;

// Reads a model for the engine's loader: the context is the service's own reader of the file (the
// engine never opens a path), the functions are called in file order.
struct SpeechModelLoader {
    void* context = nullptr;
    std::size_t (*read)(void* context, void* destination, std::size_t count) = nullptr;
    bool (*endOfFile)(void* context) = nullptr;
    void (*close)(void* context) = nullptr;
};

// What a full recognition run reports back while it runs, from any of the engine's threads: progress in
// whole percents, whether to go on at the start of each encoding pass, and whether to abort now.
struct SpeechRunCallbacks {
    void (*progress)(void* data, int percent) = nullptr;
    bool (*encoderBegin)(void* data) = nullptr;
    bool (*abort)(void* data) = nullptr;
    void* data = nullptr;
};

// What varies from one run to the next; the engine fixes the rest (beam search and its widths,
// timestamps per segment, no translation, non-speech tokens suppressed).
struct SpeechRunParameters {
    int threadCount = 1;
    // Decoding context made from vocabulary hints; none for no prompt.
    std::optional<std::string> initialPrompt;
    std::string language;
    SpeechRunCallbacks callbacks;
};

// The recognition library behind the transcription service, as narrow as the calls the service makes
// of it. A model and its states are freed when their owners let them go; a state never outlives its
// model. Failures are answered the way the library answers them (null, negative or non-zero results);
// what they mean is the service's to decide.
class SpeechEngine {
public:
    virtual ~SpeechEngine() = default;

    // Whether the library can be used (the version this service is made for, its installed model
    // present); throws TranscriptionModelFailure::runtimeUnavailable otherwise.
    virtual void checkReady() const = 0;
    // Whether models come from GGML model files read through a loader; otherwise the engine has one
    // model of its own, installed with it, and load is given no loader.
    virtual bool readsModelFiles() const = 0;
    // Null when the model cannot be loaded. useGPU also asks for flash attention.
    virtual std::unique_ptr<SpeechModel> load(const SpeechModelLoader*, bool useGPU) = 0;
    // The highest language id, and the code of one; null for an id that names none.
    virtual int languageMaximumID() const = 0;
    virtual const char* languageCode(int id) const = 0;
};

class SpeechModel {
public:
    virtual ~SpeechModel() = default;

    virtual bool isMultilingual() const = 0;
    virtual std::int32_t vocabularyCount() const = 0;
    virtual std::int32_t audioStateWidth() const = 0;
    virtual std::int32_t textLayerCount() const = 0;
    // Null when a state cannot be made.
    virtual std::unique_ptr<SpeechState> makeState() = 0;
    // The number of tokens of the text, negative when it has more than maximumTokens; none when the
    // engine cannot tokenize (it then takes no prompt).
    virtual std::optional<int> tokenCount(const std::string& text, int maximumTokens) = 0;
};

class SpeechState {
public:
    virtual ~SpeechState() = default;

    // The log-mel spectrogram of the samples, for language detection; 0 on success.
    virtual int computeMelSpectrogram(std::span<const float> samples, int threadCount) = 0;
    // Fills one probability per language id (languageMaximumID() + 1 of them) from the last
    // spectrogram; answers the likeliest id, negative on failure.
    virtual int detectLanguage(int threadCount, std::span<float> probabilities) = 0;
    // The full recognition over all samples; 0 on success.
    virtual int transcribe(const SpeechRunParameters&, std::span<const float> samples) = 0;

    virtual int segmentCount() const = 0;
    // Null for a failure.
    virtual const char* segmentText(int index) const = 0;
    // Segment bounds in 10 ms units.
    virtual std::int64_t segmentStart(int index) const = 0;
    virtual std::int64_t segmentEnd(int index) const = 0;
    virtual float segmentNoSpeechProbability(int index) const = 0;
};

// The engine this build was made with: whisper.cpp where its development files were found, else
// PocketSphinx with its installed English model.
std::shared_ptr<SpeechEngine> makeBuiltSpeechEngine();

}
