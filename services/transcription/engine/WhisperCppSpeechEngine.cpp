#include "services/transcription/engine/WhisperCppSpeechEngine.h"

#include "platform/log/Log.h"
#include "services/transcription/contract/TranscriptionModelFailure.h"

#include <mutex>
#include <string>
#include <string_view>
#include <vector>
#include <whisper.h>

namespace kestrovane {

namespace {

constexpr std::string_view requiredVersion = "1.9.1";

const Log& engineLog()
{
    static const Log log("WhisperCpp");
    return log;
}

// whisper.cpp's messages, which it would otherwise print on standard error, become our debug lines.
void logLibraryMessage(ggml_log_level, const char* text, void*)
{
    std::string_view line(text ? text : "");
    while (!line.empty() && (line.back() == '\n' || line.back() == ' '))
        line.remove_suffix(1);
    if (!line.empty())
        engineLog().debug(line);
}

class WhisperCppState final : public SpeechState {
public:
    WhisperCppState(whisper_context* context, whisper_state* state)
        : m_context(context)
        , m_state(state)
    {
    }
    ~WhisperCppState() override { whisper_free_state(m_state); }
    WhisperCppState(const WhisperCppState&) = delete;
    WhisperCppState& operator=(const WhisperCppState&) = delete;

    int computeMelSpectrogram(std::span<const float> samples, int threadCount) override
    {
        return whisper_pcm_to_mel_with_state(m_context, m_state, samples.data(), static_cast<int>(samples.size()), threadCount);
    }

    int detectLanguage(int threadCount, std::span<float> probabilities) override
    {
        return whisper_lang_auto_detect_with_state(m_context, m_state, 0, threadCount, probabilities.data());
    }

    int transcribe(const SpeechRunParameters& parameters, std::span<const float> samples) override
    {
        // The record is the library's own, passed by value; only these fields differ from its defaults.
        whisper_full_params full = whisper_full_default_params(WHISPER_SAMPLING_BEAM_SEARCH);
        full.n_threads = parameters.threadCount;
        full.translate = false;
        full.no_context = false;
        full.no_timestamps = false;
        full.single_segment = false;
        full.print_special = false;
        full.print_progress = false;
        full.print_realtime = false;
        full.print_timestamps = false;
        full.token_timestamps = false;
        full.initial_prompt = parameters.initialPrompt ? parameters.initialPrompt->c_str() : nullptr;
        full.carry_initial_prompt = true;
        full.language = parameters.language.c_str();
        full.suppress_nst = true;
        full.greedy.best_of = 5;
        full.beam_search.beam_size = 5;
        auto* callbacks = const_cast<SpeechRunCallbacks*>(&parameters.callbacks);
        full.progress_callback = [](whisper_context*, whisper_state*, int percent, void* data) {
            const auto* run = static_cast<const SpeechRunCallbacks*>(data);
            if (run->progress)
                run->progress(run->data, percent);
        };
        full.progress_callback_user_data = callbacks;
        full.encoder_begin_callback = [](whisper_context*, whisper_state*, void* data) {
            const auto* run = static_cast<const SpeechRunCallbacks*>(data);
            return run->encoderBegin ? run->encoderBegin(run->data) : true;
        };
        full.encoder_begin_callback_user_data = callbacks;
        full.abort_callback = [](void* data) {
            const auto* run = static_cast<const SpeechRunCallbacks*>(data);
            return run->abort ? run->abort(run->data) : false;
        };
        full.abort_callback_user_data = callbacks;
        return whisper_full_with_state(m_context, m_state, full, samples.data(), static_cast<int>(samples.size()));
    }

    int segmentCount() const override { return whisper_full_n_segments_from_state(m_state); }
    const char* segmentText(int index) const override { return whisper_full_get_segment_text_from_state(m_state, index); }
    std::int64_t segmentStart(int index) const override { return whisper_full_get_segment_t0_from_state(m_state, index); }
    std::int64_t segmentEnd(int index) const override { return whisper_full_get_segment_t1_from_state(m_state, index); }
    float segmentNoSpeechProbability(int index) const override { return whisper_full_get_segment_no_speech_prob_from_state(m_state, index); }

private:
    whisper_context* m_context;
    whisper_state* m_state;
};

class WhisperCppModel final : public SpeechModel {
public:
    explicit WhisperCppModel(whisper_context* context)
        : m_context(context)
    {
    }
    ~WhisperCppModel() override { whisper_free(m_context); }
    WhisperCppModel(const WhisperCppModel&) = delete;
    WhisperCppModel& operator=(const WhisperCppModel&) = delete;

    bool isMultilingual() const override { return whisper_is_multilingual(m_context) != 0; }
    std::int32_t vocabularyCount() const override { return whisper_model_n_vocab(m_context); }
    std::int32_t audioStateWidth() const override { return whisper_model_n_audio_state(m_context); }
    std::int32_t textLayerCount() const override { return whisper_model_n_text_layer(m_context); }

    std::unique_ptr<SpeechState> makeState() override
    {
        whisper_state* state = whisper_init_state(m_context);
        return state ? std::make_unique<WhisperCppState>(m_context, state) : nullptr;
    }

    std::optional<int> tokenCount(const std::string& text, int maximumTokens) override
    {
        std::vector<whisper_token> tokens(static_cast<std::size_t>(maximumTokens));
        return whisper_tokenize(m_context, text.c_str(), tokens.data(), maximumTokens);
    }

private:
    whisper_context* m_context;
};

}

WhisperCppSpeechEngine::WhisperCppSpeechEngine()
{
    static std::once_flag routed;
    std::call_once(routed, [] { whisper_log_set(logLibraryMessage, nullptr); });
}

void WhisperCppSpeechEngine::checkReady() const
{
    const char* version = whisper_version();
    if (!version || std::string_view(version) != requiredVersion)
        throw TranscriptionModelFailure(TranscriptionModelFailure::Kind::runtimeUnavailable);
}

std::unique_ptr<SpeechModel> WhisperCppSpeechEngine::load(const SpeechModelLoader* loader, bool useGPU)
{
    if (!loader)
        return nullptr;
    whisper_model_loader native {};
    native.context = loader->context;
    native.read = loader->read;
    native.eof = loader->endOfFile;
    native.close = loader->close;
    whisper_context_params parameters = whisper_context_default_params();
    parameters.use_gpu = useGPU;
    parameters.flash_attn = useGPU;
    whisper_context* context = whisper_init_with_params_no_state(&native, parameters);
    return context ? std::make_unique<WhisperCppModel>(context) : nullptr;
}

int WhisperCppSpeechEngine::languageMaximumID() const
{
    return whisper_lang_max_id();
}

const char* WhisperCppSpeechEngine::languageCode(int id) const
{
    return whisper_lang_str(id);
}

std::shared_ptr<SpeechEngine> makeBuiltSpeechEngine()
{
    return std::make_shared<WhisperCppSpeechEngine>();
}

}
