#include "services/transcription/engine/tests/ScriptedSpeechEngine.h"

#include "services/transcription/contract/TranscriptionModelFailure.h"
#include "tests/support/GgmlModelWriter.h"

#include <algorithm>
#include <cstring>

namespace kestrovane::test {

namespace {

class ScriptedState final : public SpeechState {
public:
    ScriptedState(const SpeechScript& script, std::shared_ptr<SpeechRecord> record)
        : m_script(script)
        , m_record(std::move(record))
    {
        ++m_record->statesAlive;
        ++m_record->statesMade;
    }
    ~ScriptedState() override { --m_record->statesAlive; }

    int computeMelSpectrogram(std::span<const float> samples, int) override
    {
        m_record->melStart = samples.data();
        m_record->melCount = samples.size();
        return m_script.melResult;
    }

    int detectLanguage(int, std::span<float> probabilities) override
    {
        ++m_record->detections;
        std::copy_n(m_script.probabilities.begin(), std::min(probabilities.size(), m_script.probabilities.size()), probabilities.begin());
        const auto best = std::max_element(probabilities.begin(), probabilities.end());
        return best == probabilities.end() ? -1 : static_cast<int>(best - probabilities.begin());
    }

    int transcribe(const SpeechRunParameters& parameters, std::span<const float>) override
    {
        ++m_record->runs;
        m_record->prompt = parameters.initialPrompt;
        m_record->language = parameters.language;
        m_record->threadCount = parameters.threadCount;
        if (m_script.duringRun)
            m_script.duringRun(parameters.callbacks);
        // As whisper.cpp does, a run that its abort callback stopped reports a failure.
        if (parameters.callbacks.abort && parameters.callbacks.abort(parameters.callbacks.data))
            return -6;
        return m_script.transcribeResult;
    }

    int segmentCount() const override { return m_script.segmentCount.value_or(static_cast<int>(m_script.segments.size())); }
    const char* segmentText(int index) const override
    {
        const auto& text = segment(index).text;
        return text ? text->c_str() : nullptr;
    }
    std::int64_t segmentStart(int index) const override { return segment(index).start; }
    std::int64_t segmentEnd(int index) const override { return segment(index).end; }
    float segmentNoSpeechProbability(int index) const override { return segment(index).noSpeechProbability; }

private:
    // A count beyond the list reads its last segment again, as many segments as the count says.
    const ScriptedSegment& segment(int index) const
    {
        return m_script.segments[std::min(static_cast<std::size_t>(index), m_script.segments.size() - 1)];
    }

    const SpeechScript& m_script;
    std::shared_ptr<SpeechRecord> m_record;
};

class ScriptedModel final : public SpeechModel {
public:
    ScriptedModel(const SpeechScript& script, std::shared_ptr<SpeechRecord> record, std::array<std::int32_t, 3> sizes)
        : m_script(script)
        , m_record(std::move(record))
        , m_sizes(sizes)
    {
        ++m_record->modelsAlive;
    }
    ~ScriptedModel() override { --m_record->modelsAlive; }

    bool isMultilingual() const override { return m_script.multilingual; }
    std::int32_t vocabularyCount() const override { return m_sizes[0]; }
    std::int32_t audioStateWidth() const override { return m_sizes[1]; }
    std::int32_t textLayerCount() const override { return m_sizes[2]; }

    std::unique_ptr<SpeechState> makeState() override
    {
        if (!m_script.makesState)
            return nullptr;
        return std::make_unique<ScriptedState>(m_script, m_record);
    }

    std::optional<int> tokenCount(const std::string& text, int maximumTokens) override
    {
        m_record->tokenized.push_back(text);
        if (m_script.tokenize)
            return m_script.tokenize(text, maximumTokens);
        const int count = static_cast<int>(text.size());
        return count > maximumTokens ? -count : count;
    }

private:
    const SpeechScript& m_script;
    std::shared_ptr<SpeechRecord> m_record;
    std::array<std::int32_t, 3> m_sizes;
};

std::int32_t headerField(const std::vector<std::uint8_t>& header, std::size_t field)
{
    std::int32_t value = 0;
    std::memcpy(&value, header.data() + 4 * (field + 1), 4);
    return value;
}

}

ScriptedSpeechEngine::ScriptedSpeechEngine(SpeechScript initial)
    : script(std::move(initial))
{
}

void ScriptedSpeechEngine::checkReady() const
{
    if (!script.ready)
        throw TranscriptionModelFailure(TranscriptionModelFailure::Kind::runtimeUnavailable);
}

std::unique_ptr<SpeechModel> ScriptedSpeechEngine::load(const SpeechModelLoader* loader, bool useGPU)
{
    ++record->loads;
    record->useGPU = useGPU;
    if (!loader)
        return nullptr;
    // The magic and the eleven header fields.
    std::vector<std::uint8_t> header(48);
    if (script.consumesWholeFile) {
        std::size_t kept = 0;
        auto load = loadLikeWhisper({ loader->context, loader->read, loader->endOfFile }, [&](std::span<const std::uint8_t> served) {
            const auto wanted = std::min(served.size(), header.size() - kept);
            std::copy_n(served.begin(), wanted, header.begin() + static_cast<std::ptrdiff_t>(kept));
            kept += wanted;
        });
        record->bytesRead = load.bytesServed;
        if (!load.ended)
            return nullptr;
    } else {
        record->bytesRead = loader->read(loader->context, header.data(), header.size());
    }
    if (loader->close)
        loader->close(loader->context);
    if (script.duringLoad)
        script.duringLoad();
    if (!script.loads)
        return nullptr;
    const std::array<std::int32_t, 3> sizes = script.reportedSizes.value_or(std::array { headerField(header, 0), headerField(header, 2), headerField(header, 8) });
    return std::make_unique<ScriptedModel>(script, record, sizes);
}

const char* ScriptedSpeechEngine::languageCode(int id) const
{
    if (id < 0 || static_cast<std::size_t>(id) >= script.languages.size())
        return nullptr;
    return script.languages[static_cast<std::size_t>(id)];
}

}
