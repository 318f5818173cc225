#include "services/transcription/engine/PocketSphinxSpeechEngine.h"

#include "platform/log/Log.h"
#include "services/transcription/contract/TranscriptionModelFailure.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <pocketsphinx.h>
#include <sphinxbase/err.h>
#include <string>
#include <string_view>
#include <vector>

namespace kestrovane {

namespace {

// 0.256 s at 16 kHz: the unit of conversion, cancellation and progress.
constexpr std::size_t blockSamples = 4096;

const Log& engineLog()
{
    static const Log log("PocketSphinx");
    return log;
}

// The library's messages, which it would otherwise print on standard error, become our debug lines.
void logLibraryMessage(void*, err_lvl_t, const char* format, ...)
{
    std::array<char, 1024> line {};
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line.data(), line.size(), format, arguments);
    va_end(arguments);
    std::string_view text(line.data());
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.remove_suffix(1);
    if (!text.empty())
        engineLog().debug(text);
}

void routeLibraryLog()
{
    static std::once_flag routed;
    std::call_once(routed, [] {
        err_set_callback(logLibraryMessage, nullptr);
        // The configuration dump is written to the log file itself, not through the callback.
        err_set_logfp(nullptr);
    });
}

// Sentence markers, silences and fillers are no words of the transcript.
bool isFiller(std::string_view word)
{
    return word.empty() || word.front() == '<' || word.front() == '[' || word.front() == '+';
}

// "read(2)" is the dictionary's second pronunciation of "read".
std::string_view withoutPronunciationSuffix(std::string_view word)
{
    if (word.size() < 3 || word.back() != ')')
        return word;
    const auto open = word.rfind('(');
    if (open == std::string_view::npos || open == 0)
        return word;
    const auto digits = word.substr(open + 1, word.size() - open - 2);
    const bool numbered = !digits.empty() && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
    return numbered ? word.substr(0, open) : word;
}

std::int16_t toInt16(float sample)
{
    const float clamped = std::clamp(sample, -1.0f, 1.0f);
    return static_cast<std::int16_t>(std::lround(clamped * 32767.0f));
}

struct Segment {
    std::string text;
    std::int64_t start = 0;
    std::int64_t end = 0;
};

class PocketSphinxState final : public SpeechState {
public:
    explicit PocketSphinxState(ps_decoder_t* decoder)
        : m_decoder(decoder)
    {
    }

    int computeMelSpectrogram(std::span<const float>, int) override { return -1; }
    int detectLanguage(int, std::span<float>) override { return -1; }

    int transcribe(const SpeechRunParameters& parameters, std::span<const float> samples) override
    {
        const auto& callbacks = parameters.callbacks;
        m_segments.clear();
        if (callbacks.encoderBegin && !callbacks.encoderBegin(callbacks.data))
            return -1;
        if (ps_start_stream(m_decoder) < 0 || ps_start_utt(m_decoder) < 0)
            return -1;
        std::array<std::int16_t, blockSamples> block {};
        bool inUtterance = false;
        for (std::size_t offset = 0; offset < samples.size(); offset += blockSamples) {
            if (callbacks.abort && callbacks.abort(callbacks.data)) {
                ps_end_utt(m_decoder);
                return -2;
            }
            const auto piece = samples.subspan(offset, std::min(blockSamples, samples.size() - offset));
            std::transform(piece.begin(), piece.end(), block.begin(), toInt16);
            if (ps_process_raw(m_decoder, block.data(), piece.size(), 0, 0) < 0)
                return -1;
            const bool inSpeech = ps_get_in_speech(m_decoder) != 0;
            if (inSpeech) {
                inUtterance = true;
            } else if (inUtterance) {
                // Silence after speech ends the utterance; the next one starts with the next block.
                if (ps_end_utt(m_decoder) < 0)
                    return -1;
                collectUtterance();
                if (ps_start_utt(m_decoder) < 0)
                    return -1;
                inUtterance = false;
            }
            if (callbacks.progress)
                callbacks.progress(callbacks.data, static_cast<int>((offset + piece.size()) * 100 / samples.size()));
        }
        if (ps_end_utt(m_decoder) < 0)
            return -1;
        collectUtterance();
        return 0;
    }

    int segmentCount() const override { return static_cast<int>(m_segments.size()); }
    const char* segmentText(int index) const override { return m_segments[static_cast<std::size_t>(index)].text.c_str(); }
    std::int64_t segmentStart(int index) const override { return m_segments[static_cast<std::size_t>(index)].start; }
    std::int64_t segmentEnd(int index) const override { return m_segments[static_cast<std::size_t>(index)].end; }
    // The decoder gives no such probability; only the service's energy filter decides.
    float segmentNoSpeechProbability(int) const override { return 0; }

private:
    // One segment per utterance, from its first word's start frame to the end of its last word's last
    // frame; frames are 10 ms and count from the start of the stream.
    void collectUtterance()
    {
        Segment segment;
        bool any = false;
        for (ps_seg_t* iterator = ps_seg_iter(m_decoder); iterator; iterator = ps_seg_next(iterator)) {
            const std::string_view word = withoutPronunciationSuffix(ps_seg_word(iterator));
            if (isFiller(word))
                continue;
            int first = 0;
            int last = 0;
            ps_seg_frames(iterator, &first, &last);
            if (!any)
                segment.start = first;
            segment.end = static_cast<std::int64_t>(last) + 1;
            if (any)
                segment.text += ' ';
            segment.text += word;
            any = true;
        }
        if (any)
            m_segments.push_back(std::move(segment));
    }

    ps_decoder_t* m_decoder;
    std::vector<Segment> m_segments;
};

class PocketSphinxModel final : public SpeechModel {
public:
    PocketSphinxModel(cmd_ln_t* configuration, ps_decoder_t* decoder)
        : m_configuration(configuration)
        , m_decoder(decoder)
    {
    }
    ~PocketSphinxModel() override
    {
        ps_free(m_decoder);
        cmd_ln_free_r(m_configuration);
    }
    PocketSphinxModel(const PocketSphinxModel&) = delete;
    PocketSphinxModel& operator=(const PocketSphinxModel&) = delete;

    bool isMultilingual() const override { return false; }
    std::int32_t vocabularyCount() const override { return 0; }
    std::int32_t audioStateWidth() const override { return 0; }
    std::int32_t textLayerCount() const override { return 0; }
    std::unique_ptr<SpeechState> makeState() override { return std::make_unique<PocketSphinxState>(m_decoder); }
    std::optional<int> tokenCount(const std::string&, int) override { return std::nullopt; }

private:
    cmd_ln_t* m_configuration;
    ps_decoder_t* m_decoder;
};

}

PocketSphinxSpeechEngine::PocketSphinxSpeechEngine(BuiltInTranscriptionModel model)
    : m_model(std::move(model))
{
    routeLibraryLog();
}

void PocketSphinxSpeechEngine::checkReady() const
{
    std::error_code error;
    const bool installed = std::filesystem::is_regular_file(std::filesystem::path(m_model.modelPath) / "mdef", error)
        && std::filesystem::is_regular_file(m_model.languageModelPath, error) && std::filesystem::is_regular_file(m_model.dictionaryPath, error);
    if (!installed)
        throw TranscriptionModelFailure(TranscriptionModelFailure::Kind::runtimeUnavailable);
}

std::unique_ptr<SpeechModel> PocketSphinxSpeechEngine::load(const SpeechModelLoader* loader, bool)
{
    if (loader)
        return nullptr;
    cmd_ln_t* configuration = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", m_model.modelPath.c_str(), "-lm", m_model.languageModelPath.c_str(),
        "-dict", m_model.dictionaryPath.c_str(), "-samprate", "16000", nullptr);
    if (!configuration)
        return nullptr;
    ps_decoder_t* decoder = ps_init(configuration);
    if (!decoder) {
        cmd_ln_free_r(configuration);
        return nullptr;
    }
    return std::make_unique<PocketSphinxModel>(configuration, decoder);
}

std::shared_ptr<SpeechEngine> makeBuiltSpeechEngine()
{
    return std::make_shared<PocketSphinxSpeechEngine>(*TranscriptionServiceContract::builtInModel());
}

}
