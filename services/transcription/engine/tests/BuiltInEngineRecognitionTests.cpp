// The recognition of this build's service end to end with PocketSphinx and its installed model: a
// canonical PCM file of real recorded speech, mapped as the endpoint maps it, recognised by the backend.
#include "platform/error/CancellationError.h"
#include "services/transcription/contract/MappedPCM.h"
#include "services/transcription/contract/TranscriptionEngineFailure.h"
#include "services/transcription/contract/TranscriptionModelFailure.h"
#include "services/transcription/contract/TranscriptionServiceContract.h"
#include "services/transcription/engine/WhisperBackend.h"
#include "services/transcription/engine/tests/RecordedSpeech.h"
#include "tests/support/GgmlModelWriter.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <variant>

namespace builtInEngineRecognitionTests {

using namespace kestrovane;

namespace {

class BuiltInEngineRecognitionTests : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!TranscriptionServiceContract::builtInModel())
            GTEST_SKIP() << "this build's engine has no model of its own";
    }

    std::variant<RecognitionOutput, TranscriptionEngineFailure::Kind> recognize(const std::vector<float>& samples, std::string language)
    {
        const auto path = test::writeCanonicalPCM(m_folder / "audio.wav", samples);
        MappedPCM audio(Url::fileUrl(path.string()), static_cast<std::int64_t>(samples.size()));
        RecognitionJob job { modelURL(), std::move(language), "en", { "Kestrovane" } };
        try {
            return m_backend.recognize(job, audio.samples(), m_cancellation, [this](double fraction) { m_progress.push_back(fraction); });
        } catch (const TranscriptionEngineFailure& failure) {
            return failure.kind();
        }
    }

    static Url modelURL() { return Url::fileUrl(TranscriptionServiceContract::builtInModel()->modelPath); }

    static std::string joinedText(const RecognitionOutput& output)
    {
        std::string text;
        for (const auto& phrase : output.phrases)
            text += (text.empty() ? "" : " ") + phrase.text;
        return text;
    }

    test::TemporaryDirectory m_folder;
    WhisperBackend m_backend;
    TranscriptionCancellation m_cancellation;
    std::vector<double> m_progress;
};

}

TEST_F(BuiltInEngineRecognitionTests, RecognisesRecordedSpeechInEnglishWithinTheAudio)
{
    auto speech = test::recordedSpeech("goforward.raw");
    if (!speech)
        GTEST_SKIP() << test::recordedSpeechMissing("goforward.raw");
    for (const char* language : { "en", "auto" }) {
        SCOPED_TRACE(language);
        m_progress.clear();
        auto outcome = recognize(*speech, language);
        ASSERT_TRUE(std::holds_alternative<RecognitionOutput>(outcome));
        const auto& output = std::get<RecognitionOutput>(outcome);
        EXPECT_EQ(output.language, "en");
        EXPECT_EQ(joinedText(output), "go forward ten meters");
        const double duration = static_cast<double>(speech->size()) / 16000;
        for (const auto& phrase : output.phrases) {
            EXPECT_LE(0, phrase.start);
            EXPECT_LT(phrase.start, phrase.end);
            EXPECT_LE(phrase.end, duration);
            EXPECT_FALSE(phrase.pieces.has_value());
        }
        ASSERT_FALSE(m_progress.empty());
        EXPECT_EQ(m_progress.back(), 1.0);
    }
}

TEST_F(BuiltInEngineRecognitionTests, RecognisesARecordedBookClip)
{
    const std::string clip = "librivox/sense_and_sensibility_01_austen_64kb-0880.wav";
    auto speech = test::recordedSpeech(clip);
    if (!speech)
        GTEST_SKIP() << test::recordedSpeechMissing(clip);
    auto outcome = recognize(*speech, "en");
    ASSERT_TRUE(std::holds_alternative<RecognitionOutput>(outcome));
    const auto text = joinedText(std::get<RecognitionOutput>(outcome));
    EXPECT_FALSE(text.empty());
    // Read aloud: "he was not an ill disposed young man".
    EXPECT_NE(text.find("young man"), std::string::npos) << text;
}

TEST_F(BuiltInEngineRecognitionTests, RefusesJapaneseAndSilence)
{
    EXPECT_EQ(recognize(std::vector<float>(16000, 0.2f), "ja"), (std::variant<RecognitionOutput, TranscriptionEngineFailure::Kind>(
                                                                   TranscriptionEngineFailure::Kind::invalidLanguage)));
    std::vector<float> nearSilence(48000, 0.0f);
    for (std::size_t index = 0; index < nearSilence.size(); index += 7)
        nearSilence[index] = index % 2 ? 0.00002f : -0.00002f;
    EXPECT_EQ(recognize(nearSilence, "en"), (std::variant<RecognitionOutput, TranscriptionEngineFailure::Kind>(TranscriptionEngineFailure::Kind::noSpeech)));
}

TEST_F(BuiltInEngineRecognitionTests, ValidatesOnlyItsOwnModel)
{
    EXPECT_EQ(m_backend.validateModel(modelURL(), m_cancellation), (RecognitionModelInfo { "pocketsphinx", "en-us", std::nullopt, false }));

    const auto whisperModel = m_folder / "ggml-tiny.en-q4_0.bin";
    test::GgmlModelFile::valid(4, 51864, 2).write(whisperModel);
    ASSERT_EQ(::mkfifo((m_folder / "pipe.bin").c_str(), 0600), 0);
    std::filesystem::create_symlink(TranscriptionServiceContract::builtInModel()->modelPath, m_folder / "link");
    for (const auto& path : { whisperModel, m_folder / "pipe.bin", m_folder / "missing.bin", m_folder / "link" }) {
        SCOPED_TRACE(path.string());
        std::optional<TranscriptionModelFailure::Kind> failure;
        try {
            m_backend.validateModel(Url::fileUrl(path.string()), m_cancellation);
        } catch (const TranscriptionModelFailure& error) {
            failure = error.kind();
        }
        EXPECT_EQ(failure, TranscriptionModelFailure::Kind::unsupportedFormat);
    }
    TranscriptionCancellation cancelled;
    cancelled.markCancelled();
    EXPECT_THROW(m_backend.validateModel(modelURL(), cancelled), CancellationError);
}

}
