// What the backend relies on of the speech engine this build links, checked against the engine itself
// with real recorded speech: PocketSphinx with its installed model, or whisper.cpp with the model file
// named by KV_WHISPER_TEST_MODEL (skipped without one).
#include "services/transcription/contract/TranscriptionServiceContract.h"
#include "services/transcription/engine/SpeechEngine.h"
#include "services/transcription/engine/WhisperModelRuntime.h"
#include "services/transcription/engine/tests/RecordedSpeech.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <unistd.h>
#include <vector>

namespace speechEngineConformanceTests {

using namespace kestrovane;

namespace {

struct RunRecord {
    std::vector<int> percents;
    int encoderBegins = 0;
    bool abortNow = false;

    SpeechRunCallbacks callbacks()
    {
        return { [](void* data, int percent) { static_cast<RunRecord*>(data)->percents.push_back(percent); },
            [](void* data) { return ++static_cast<RunRecord*>(data)->encoderBegins > 0; },
            [](void* data) { return static_cast<RunRecord*>(data)->abortNow; }, this };
    }
};

// The built engine with its model loaded (through the service's loader where it reads model files),
// and the recorded clip "go forward ten meters".
class SpeechEngineConformanceTests : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto recorded = test::recordedSpeech("goforward.raw");
        if (!recorded)
            GTEST_SKIP() << test::recordedSpeechMissing("goforward.raw");
        speech = std::move(*recorded);
        loadModel();
        if (!skipped.empty())
            GTEST_SKIP() << skipped;
        ASSERT_NE(model, nullptr);
    }

    // Kept apart from SetUp so that a test can watch the load itself.
    void loadModel()
    {
        engine->checkReady();
        if (!engine->readsModelFiles()) {
            model = engine->load(nullptr, false);
            return;
        }
        const char* path = std::getenv("KV_WHISPER_TEST_MODEL");
        if (!path) {
            skipped = "no whisper.cpp model named by KV_WHISPER_TEST_MODEL";
            return;
        }
        input = std::make_unique<WhisperModelRuntime::ModelInput>(Url::fileUrl(path));
        input->inspect(TranscriptionCancellation());
        SpeechModelLoader loader { input.get(), WhisperModelRuntime::readModelInput, WhisperModelRuntime::modelInputAtEnd,
            WhisperModelRuntime::closeModelInput };
        model = engine->load(&loader, false);
    }

    std::vector<float> speech;
    std::shared_ptr<SpeechEngine> engine = makeBuiltSpeechEngine();
    std::unique_ptr<WhisperModelRuntime::ModelInput> input;
    std::unique_ptr<SpeechModel> model;
    std::string skipped;
};

}

TEST_F(SpeechEngineConformanceTests, RecognisesRecordedSpeechIntoTimedSegments)
{
    auto state = model->makeState();
    ASSERT_NE(state, nullptr);
    RunRecord run;
    SpeechRunParameters parameters { 1, std::nullopt, "en", run.callbacks() };
    ASSERT_EQ(state->transcribe(parameters, speech), 0);

    const auto duration = static_cast<std::int64_t>(speech.size() * 100 / 16000) + 1;
    ASSERT_GT(state->segmentCount(), 0);
    for (int index = 0; index < state->segmentCount(); ++index) {
        SCOPED_TRACE(index);
        ASSERT_NE(state->segmentText(index), nullptr);
        EXPECT_LE(0, state->segmentStart(index));
        EXPECT_LE(state->segmentStart(index), state->segmentEnd(index));
        EXPECT_LE(state->segmentEnd(index), duration);
        const float noSpeech = state->segmentNoSpeechProbability(index);
        EXPECT_TRUE(noSpeech >= 0 && noSpeech <= 1);
    }
    EXPECT_GE(run.encoderBegins, 1);
    ASSERT_FALSE(run.percents.empty());
    EXPECT_TRUE(std::is_sorted(run.percents.begin(), run.percents.end()));
    EXPECT_LE(run.percents.back(), 100);
}

TEST_F(SpeechEngineConformanceTests, AnAbortStopsTheRunWithAFailure)
{
    auto state = model->makeState();
    RunRecord run;
    run.abortNow = true;
    SpeechRunParameters parameters { 1, std::nullopt, "en", run.callbacks() };
    EXPECT_NE(state->transcribe(parameters, speech), 0);
    // The state stays usable for another run.
    run.abortNow = false;
    EXPECT_EQ(state->transcribe(parameters, speech), 0);
}

TEST_F(SpeechEngineConformanceTests, AnEngineWithItsOwnModelRefusesALoader)
{
    if (engine->readsModelFiles())
        GTEST_SKIP() << "this build's engine reads model files";
    SpeechModelLoader loader;
    EXPECT_EQ(engine->load(&loader, false), nullptr);
    EXPECT_TRUE(TranscriptionServiceContract::builtInModel().has_value());
    EXPECT_FALSE(model->isMultilingual());
    EXPECT_EQ(model->tokenCount("Kestrovane", 1024), std::nullopt);
}

TEST_F(SpeechEngineConformanceTests, TheLibraryWritesNothingOnStandardError)
{
    model.reset();
    test::TemporaryDirectory folder;
    const auto captured = folder / "stderr.txt";
    std::fflush(stderr);
    const int saved = ::dup(STDERR_FILENO);
    const int file = ::open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(file, 0);
    ::dup2(file, STDERR_FILENO);
    ::close(file);
    loadModel();
    if (model) {
        auto state = model->makeState();
        SpeechRunParameters parameters { 1, std::nullopt, "en", {} };
        state->transcribe(parameters, speech);
        model.reset();
    }
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    EXPECT_EQ(test::readFile(captured), "");
}

}
