#include "services/transcription/engine/WhisperBackend.h"

#include "platform/text/TextTrimming.h"
#include "platform/text/UnicodeScalars.h"
#include "services/transcription/contract/TranscriptLimits.h"
#include "services/transcription/contract/TranscriptionEngineFailure.h"
#include "services/transcription/contract/TranscriptionPCMLayout.h"
#include "services/transcription/contract/TranscriptionServiceContract.h"
#include "services/transcription/engine/CallbackBox.h"
#include "services/transcription/engine/TranscriptionSpeechBounds.h"
#include "services/transcription/engine/WhisperModelRuntime.h"

#include <algorithm>
#include <cmath>
#include <unistd.h>
#include <utility>
#include <vector>

namespace kestrovane {

namespace {

using Kind = TranscriptionEngineFailure::Kind;

constexpr double detectionWindowSeconds = 30;
constexpr std::size_t detectionWindowSamples = 480'000;
constexpr int maximumThreads = 8;
constexpr int promptTokenLimit = 224;
constexpr int tokenizerCapacity = 1024;
constexpr float languageProbabilityFloor = 0.5f;
constexpr float noSpeechThreshold = 0.6f;
constexpr double minimumPeak = 1e-6;
constexpr double minimumPeakWithoutSpeech = 0.01;
constexpr int maximumSegments = 20'000;
constexpr std::size_t maximumSegmentTextBytes = 65'536;

[[noreturn]] void fail(Kind kind)
{
    throw TranscriptionEngineFailure(kind);
}

// What one recognition works with: the loaded model, its state, the audio and its energies.
struct Recognition {
    SpeechModel& model;
    SpeechState& state;
    const RecognitionJob& job;
    std::span<const float> samples;
    const TranscriptionSpeechBounds& bounds;
    const TranscriptionCancellation& cancellation;
    int threads;
};

// The detected language where detection is sure enough of it, else the job's fallback; detection never
// fails a job.
std::string detectedLanguage(SpeechEngine& engine, const Recognition& recognition)
{
    const double start = recognition.bounds.mostSpeechDenseWindowStart(detectionWindowSeconds);
    const auto count = recognition.samples.size();
    const std::size_t first = std::min(static_cast<std::size_t>(std::round(start * TranscriptionPCMLayout::sampleRate)), count);
    const std::size_t last = std::min(first + detectionWindowSamples, count);
    recognition.cancellation.throwIfCancelled();
    const int melResult = recognition.state.computeMelSpectrogram(recognition.samples.subspan(first, last - first), recognition.threads);
    recognition.cancellation.throwIfCancelled();
    if (melResult != 0)
        return recognition.job.fallbackLanguage;
    std::vector<float> probabilities(static_cast<std::size_t>(std::max(engine.languageMaximumID() + 1, 0)), 0.0f);
    const int detected = recognition.state.detectLanguage(recognition.threads, probabilities);
    recognition.cancellation.throwIfCancelled();
    if (detected < 0 || static_cast<std::size_t>(detected) >= probabilities.size()
        || !(probabilities[static_cast<std::size_t>(detected)] >= languageProbabilityFloor))
        return recognition.job.fallbackLanguage;
    const char* code = engine.languageCode(detected);
    if (!code || !TranscriptLimits::validIdentifier(code))
        return recognition.job.fallbackLanguage;
    return code;
}

std::string resolvedLanguage(SpeechEngine& engine, const Recognition& recognition, bool multilingual)
{
    if (!multilingual)
        return "en";
    if (recognition.job.language != "auto")
        return recognition.job.language;
    return detectedLanguage(engine, recognition);
}

std::string joined(const std::vector<std::string>& terms, std::size_t count)
{
    std::string text;
    for (std::size_t index = 0; index < count; ++index) {
        if (index > 0)
            text += ", ";
        text += terms[index];
    }
    return text;
}

// The longest leading run of the terms whose joined text stays below the prompt's token limit.
std::optional<std::string> vocabularyPrompt(SpeechModel& model, const std::vector<std::string>& vocabulary)
{
    for (std::size_t count = vocabulary.size(); count > 0; --count) {
        auto text = joined(vocabulary, count);
        const auto tokens = model.tokenCount(text, tokenizerCapacity);
        if (!tokens)
            return std::nullopt;
        if (*tokens >= 0 && *tokens < promptTokenLimit)
            return text;
    }
    return std::nullopt;
}

// A segment kept as a phrase, or none for one skipped; a segment the engine cannot have meant fails the
// whole job.
std::optional<RecognizedPhrase> phraseOf(const Recognition& recognition, int index)
{
    const char* raw = recognition.state.segmentText(index);
    if (!raw)
        fail(Kind::invalidRecognition);
    const auto repaired = UnicodeScalars::repaired(raw);
    const std::string text(trimmedWhitespaceAndNewlines(repaired));
    if (text.empty())
        return std::nullopt;
    const double start = static_cast<double>(recognition.state.segmentStart(index)) / 100;
    double end = static_cast<double>(recognition.state.segmentEnd(index)) / 100;
    if (!std::isfinite(start) || !std::isfinite(end) || start < 0 || end < start || text.size() > maximumSegmentTextBytes)
        fail(Kind::invalidRecognition);
    const double duration = static_cast<double>(recognition.samples.size()) / TranscriptionPCMLayout::sampleRate;
    if (start >= duration)
        return std::nullopt;
    end = std::min(end, duration);
    if (end <= start)
        return std::nullopt;
    const auto& bounds = recognition.bounds;
    const double peak = bounds.peakEnergy({ start, end });
    if (!(peak >= std::max(2 * bounds.noiseFloor(), minimumPeak)))
        return std::nullopt;
    if (recognition.state.segmentNoSpeechProbability(index) > noSpeechThreshold && !(peak >= std::max(8 * bounds.noiseFloor(), minimumPeakWithoutSpeech)))
        return std::nullopt;
    const auto trimmed = bounds.trimmingLongQuietEdges({ start, end });
    return RecognizedPhrase { trimmed.lower, trimmed.upper, text, std::nullopt };
}

std::vector<RecognizedPhrase> phrasesOf(const Recognition& recognition)
{
    const int count = recognition.state.segmentCount();
    if (count < 0 || count > maximumSegments)
        fail(Kind::invalidRecognition);
    std::vector<RecognizedPhrase> phrases;
    for (int index = 0; index < count; ++index) {
        recognition.cancellation.throwIfCancelled();
        if (auto phrase = phraseOf(recognition, index))
            phrases.push_back(std::move(*phrase));
    }
    return phrases;
}

RecognitionOutput recognizeWith(SpeechEngine& engine, SpeechModel& model, const RecognitionJob& job, std::span<const float> samples,
    const TranscriptionCancellation& cancellation, const std::function<void(double)>& progress)
{
    const bool multilingual = model.isMultilingual();
    if (job.language == "ja" && !multilingual)
        fail(Kind::invalidLanguage);
    cancellation.throwIfCancelled();
    const TranscriptionSpeechBounds bounds(samples, cancellation);
    auto state = model.makeState();
    if (!state) {
        cancellation.throwIfCancelled();
        fail(Kind::recognitionFailed);
    }
    cancellation.throwIfCancelled();
    const Recognition recognition { model, *state, job, samples, bounds, cancellation, WhisperBackend::threadCount() };
    auto language = resolvedLanguage(engine, recognition, multilingual);
    auto prompt = job.vocabulary.empty() ? std::nullopt : vocabularyPrompt(model, job.vocabulary);
    cancellation.throwIfCancelled();

    CallbackBox box(cancellation, progress);
    const SpeechRunParameters parameters { recognition.threads, std::move(prompt), language, box.callbacks() };
    const int result = state->transcribe(parameters, samples);
    // A run that the cancellation stopped reports a failure of its own: the cancellation is the answer.
    cancellation.throwIfCancelled();
    if (result != 0)
        fail(Kind::recognitionFailed);
    auto phrases = phrasesOf(recognition);
    if (phrases.empty())
        fail(Kind::noSpeech);
    if (!TranscriptLimits::validIdentifier(language))
        fail(Kind::invalidRecognition);
    return { std::move(language), std::move(phrases) };
}

}

WhisperBackend::WhisperBackend(std::shared_ptr<SpeechEngine> engine)
    : m_engine(std::move(engine))
    , m_runtimeIdentifier(TranscriptionServiceContract::runtimeIdentifier)
{
}

int WhisperBackend::threadCount()
{
    const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    return static_cast<int>(std::clamp<long>(online, 1, maximumThreads));
}

RecognitionModelInfo WhisperBackend::validateModel(const Url& model, const TranscriptionCancellation& cancellation)
{
    return WhisperModelRuntime::withModel(*m_engine, model, false, cancellation, [](SpeechModel&, const RecognitionModelInfo& info) { return info; });
}

RecognitionOutput WhisperBackend::recognize(const RecognitionJob& job, std::span<const float> samples, const TranscriptionCancellation& cancellation,
    const std::function<void(double)>& progress)
{
    return WhisperModelRuntime::withModel(*m_engine, job.modelURL, true, cancellation,
        [&](SpeechModel& model, const RecognitionModelInfo&) { return recognizeWith(*m_engine, model, job, samples, cancellation, progress); });
}

}
