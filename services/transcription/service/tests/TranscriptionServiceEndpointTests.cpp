#include "services/transcription/service/TranscriptionServiceEndpoint.h"

#include "platform/exec/Clock.h"
#include "services/transcription/contract/TranscriptionEngineFailure.h"
#include "services/transcription/contract/TranscriptionModelFailure.h"
#include "services/transcription/engine/tests/RecordedSpeech.h"
#include "services/transcription/service/tests/ScriptedRecognitionBackend.h"
#include "tests/support/Patience.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <stdexcept>

namespace kestrovane::transcriptionServiceEndpointTests {

using namespace kestrovane::test;

// Values that arrive from the endpoint's threads, waited for with the tests' patience.
template<typename T>
class Arrivals {
public:
    void add(T value)
    {
        std::lock_guard guard(m_lock);
        m_values.push_back(std::move(value));
        m_changed.notify_all();
    }
    bool waitForCount(std::size_t count)
    {
        std::unique_lock lock(m_lock);
        return m_changed.wait_for(lock, patience, [&] { return m_values.size() >= count; });
    }
    std::vector<T> values() const
    {
        std::lock_guard guard(m_lock);
        return m_values;
    }

private:
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<T> m_values;
};

struct Progress {
    std::string jobID;
    double fraction = 0;
    bool operator==(const Progress&) const = default;
};

struct EndpointFixture : ::testing::Test {
    TemporaryDirectory folder;
    std::filesystem::path audio = writeCanonicalPCM(folder / "audio.wav", std::vector<float>(1600, 0.25f));
    ManualClock clock;
    MainExecutor timers { clock };
    SerialQueue queue { "com.velunor.Kestrovane.TranscriptionService.work" };
    std::shared_ptr<ScriptedRecognitionBackend> backend = std::make_shared<ScriptedRecognitionBackend>();
    std::atomic<int> stuck = 0;
    Arrivals<TranscriptionJobReply> replies;
    Arrivals<Progress> progress;

    std::shared_ptr<TranscriptionServiceEndpoint> makeEndpoint()
    {
        return TranscriptionServiceEndpoint::make(backend, queue, timers, 15, 10, [this] { ++stuck; });
    }
    std::shared_ptr<TranscriptionServiceEndpoint> endpoint = makeEndpoint();

    TranscriptionJobRequest request(const std::string& jobID, const std::string& language = "en") const
    {
        return TranscriptionJobRequest(jobID, "/models/tiny.bin", audio.string(), 1600, language, "en", { "Kestrovane" });
    }

    void start(TranscriptionServiceEndpoint& target, const TranscriptionJobRequest& job)
    {
        target.startJob(
            job, [this](const std::string& jobID, double fraction) { progress.add({ jobID, fraction }); },
            [this](const TranscriptionJobReply& reply) { replies.add(reply); });
    }

    // The reply to one job started alone.
    TranscriptionJobReply answer(const TranscriptionJobRequest& job)
    {
        const auto before = replies.values().size();
        start(*endpoint, job);
        EXPECT_TRUE(replies.waitForCount(before + 1));
        return replies.values().back();
    }

    std::optional<std::string> failureOf(const std::string& jobID) const
    {
        for (const auto& reply : replies.values()) {
            if (reply.jobID() == jobID)
                return reply.failureCode().value_or("success");
        }
        return std::nullopt;
    }

    // Runs whatever the queue holds now to its end.
    void drainQueue() { queue.sync([] {}); }

    void advance(double seconds)
    {
        clock.advance(seconds);
        timers.runUntilIdle();
    }

    ~EndpointFixture() override { drainQueue(); }
};

// A path of exactly `bytes` UTF-8 bytes to a copy of the fixture's audio, in folders made for it.
std::string audioAtPathOfLength(const std::filesystem::path& base, const std::filesystem::path& audio, std::size_t bytes)
{
    std::filesystem::path folder = base;
    // Leave room for "/" and a file name of at least 10 characters.
    while (folder.string().size() + 200 + 12 < bytes)
        folder /= std::string(199, 'd');
    std::filesystem::create_directories(folder);
    const std::size_t nameLength = bytes - folder.string().size() - 1;
    const auto path = folder / std::string(nameLength, 'a');
    std::filesystem::copy_file(audio, path, std::filesystem::copy_options::overwrite_existing);
    return path.string();
}

TEST_F(EndpointFixture, EachRuleOfARequestHasItsFailureCode)
{
    using EngineKind = TranscriptionEngineFailure::Kind;
    const std::string audioPath = audio.string();
    const auto base = request("base");
    auto with = [&](auto change) {
        std::string jobID = base.jobID(), model = base.modelPath(), audioFile = base.audioPath(), language = base.language(),
                    fallback = base.fallbackLanguage();
        std::int64_t frames = base.frameCount();
        std::vector<std::string> vocabulary = base.vocabulary();
        change(jobID, model, audioFile, frames, language, fallback, vocabulary);
        return TranscriptionJobRequest(jobID, model, audioFile, frames, language, fallback, vocabulary);
    };
    struct Case {
        const char* name;
        TranscriptionJobRequest job;
        std::string expected;
        ScriptedRecognitionBackend::Recognize script = {};
    };
    const std::string underLimit = audioAtPathOfLength(folder.path(), audio, 1023);
    const std::string atLimit = audioAtPathOfLength(folder.path(), audio, 1024);
    std::vector<Case> cases;
    cases.push_back({ "a well-formed job", base, "success" });
    cases.push_back({ "an empty job identifier", with([](auto& id, auto&...) { id.clear(); }), "engine.alreadyUsed" });
    cases.push_back({ "a job identifier of 256 bytes", with([](auto& id, auto&...) { id = std::string(256, 'j'); }), "success" });
    cases.push_back({ "a job identifier of 257 bytes", with([](auto& id, auto&...) { id = std::string(257, 'j'); }), "engine.alreadyUsed" });
    cases.push_back({ "a relative model path", with([](auto&, auto& model, auto&...) { model = "models/tiny.bin"; }), "model.missingFile" });
    cases.push_back({ "a model path holding NUL", with([](auto&, auto& model, auto&...) { model = std::string("/models/a\0b", 11); }),
        "model.missingFile" });
    cases.push_back({ "a model path of 1,024 bytes", with([](auto&, auto& model, auto&...) { model = "/" + std::string(1023, 'm'); }),
        "model.missingFile" });
    cases.push_back({ "an audio path of 1,023 bytes", with([&](auto&, auto&, auto& file, auto&...) { file = underLimit; }), "success" });
    cases.push_back({ "an audio path of 1,024 bytes", with([&](auto&, auto&, auto& file, auto&...) { file = atLimit; }), "engine.invalidAudio" });
    cases.push_back({ "a relative audio path", with([](auto&, auto&, auto& file, auto&...) { file = "audio.wav"; }), "engine.invalidAudio" });
    cases.push_back({ "the language de", with([](auto&, auto&, auto&, auto&, auto& language, auto&...) { language = "de"; }),
        "engine.invalidLanguage" });
    cases.push_back({ "auto falling back to auto",
        with([](auto&, auto&, auto&, auto&, auto& language, auto& fallback, auto&) {
            language = "auto";
            fallback = "auto";
        }),
        "engine.invalidLanguage" });
    cases.push_back({ "ja falling back to en",
        with([](auto&, auto&, auto&, auto&, auto& language, auto& fallback, auto&) {
            language = "ja";
            fallback = "en";
        }),
        "success" });
    cases.push_back({ "an empty vocabulary term", with([](auto&, auto&, auto&, auto&, auto&, auto&, auto& terms) { terms = { "a", "" }; }),
        "engine.invalidVocabulary" });
    cases.push_back({ "257 vocabulary terms",
        with([](auto&, auto&, auto&, auto&, auto&, auto&, auto& terms) { terms = std::vector<std::string>(257, "a"); }), "engine.invalidVocabulary" });
    cases.push_back({ "a frame count of 0", with([](auto&, auto&, auto&, auto& frames, auto&...) { frames = 0; }), "engine.invalidAudio" });
    cases.push_back({ "more frames than the file holds", with([](auto&, auto&, auto&, auto& frames, auto&...) { frames = 1601; }),
        "engine.invalidAudio" });
    cases.push_back({ "an audio file that is missing",
        with([&](auto&, auto&, auto& file, auto&...) { file = (folder / "missing.wav").string(); }), "engine.invalidAudio" });
    cases.push_back({ "the engine finds no speech", base, "engine.noSpeech",
        [](auto&&...) -> RecognitionOutput { throw TranscriptionEngineFailure(EngineKind::noSpeech); } });
    cases.push_back({ "the engine refuses the model", base, "model.unsupportedFormat",
        [](auto&&...) -> RecognitionOutput { throw TranscriptionModelFailure(TranscriptionModelFailure::Kind::unsupportedFormat); } });
    cases.push_back({ "an error of no kind of ours", base, "engine.recognitionFailed", [](auto&&...) -> RecognitionOutput { throw std::runtime_error("boom"); } });
    cases.push_back({ "20,000 phrases", base, "success",
        [](auto&&...) { return RecognitionOutput { "en", std::vector<RecognizedPhrase>(20'000, RecognizedPhrase { 0, 1, "a", std::nullopt }) }; } });
    cases.push_back({ "20,001 phrases", base, "engine.invalidRecognition",
        [](auto&&...) { return RecognitionOutput { "en", std::vector<RecognizedPhrase>(20'001, RecognizedPhrase { 0, 1, "a", std::nullopt }) }; } });
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        backend->recognizeScript = entry.script;
        const auto reply = answer(entry.job);
        EXPECT_EQ(reply.jobID(), entry.job.jobID());
        EXPECT_EQ(reply.failureCode().value_or("success"), entry.expected);
        if (reply.failureCode()) {
            EXPECT_EQ(reply.language(), std::nullopt);
            EXPECT_TRUE(reply.phrases().empty());
        }
    }
    // Only the jobs that passed every check reached the engine, with the samples the request named.
    EXPECT_EQ(backend->startedLanguages().size(), 9u);
    EXPECT_EQ(backend->sampleCountOfLastJob(), 1600u);
}

TEST_F(EndpointFixture, ASuccessCarriesTheLanguageAndEveryPhraseWithItsPieces)
{
    backend->recognizeScript = [](const RecognitionJob& job, std::span<const float> samples, auto&, auto&) {
        EXPECT_EQ(job.modelURL.localFilePath(), "/models/tiny.bin");
        EXPECT_EQ(job.vocabulary, std::vector<std::string> { "Kestrovane" });
        EXPECT_EQ(samples[0], 0.25f);
        return RecognitionOutput { "ja",
            { RecognizedPhrase { 0.5, 1.25, "こんにちは", std::vector<RecognizedPiece> { { "こん", 0.5, 0.75 }, { "にちは", 0.75, 1.25 } } },
                RecognizedPhrase { 2, 3, "world", std::nullopt } } };
    };
    const auto reply = answer(request("job"));
    EXPECT_EQ(reply,
        TranscriptionJobReply("job", std::nullopt, "ja",
            { RecognizedPhrasePayload(0.5, 1.25, "こんにちは", std::vector<RecognizedWordPayload> { { "こん", 0.5, 0.75 }, { "にちは", 0.75, 1.25 } }),
                RecognizedPhrasePayload(2, 3, "world", std::nullopt) }));
}

TEST_F(EndpointFixture, AValidationAnswersTheEnginesFindingsOrItsFailureCodeAlone)
{
    Arrivals<TranscriptionModelValidationReply> validations;
    auto validate = [&](const std::string& path, const std::string& jobID) {
        const auto before = validations.values().size();
        endpoint->validateModel(path, jobID, [&](const TranscriptionModelValidationReply& reply) { validations.add(reply); });
        EXPECT_TRUE(validations.waitForCount(before + 1));
        return validations.values().back();
    };
    EXPECT_EQ(validate("/models/tiny.bin", "v1"), TranscriptionModelValidationReply(std::nullopt, "scripted", "tiny", "f16", true));
    EXPECT_EQ(validate("tiny.bin", "v2"), TranscriptionModelValidationReply("model.missingFile", std::nullopt, std::nullopt, std::nullopt, false));
    backend->validateScript = [](auto&, auto&) -> RecognitionModelInfo { throw TranscriptionModelFailure(TranscriptionModelFailure::Kind::runtimeUnavailable); };
    EXPECT_EQ(validate("/models/tiny.bin", "v3"),
        TranscriptionModelValidationReply("model.runtimeUnavailable", std::nullopt, std::nullopt, std::nullopt, false));
    EXPECT_EQ(validate("/models/tiny.bin", ""), TranscriptionModelValidationReply("engine.alreadyUsed", std::nullopt, std::nullopt, std::nullopt, false));
    // Validations send no progress.
    EXPECT_TRUE(progress.values().empty());
}

TEST_F(EndpointFixture, JobsOfTwoConnectionsRunOneAfterTheOtherInSubmissionOrder)
{
    HeldRecognition held;
    backend->recognizeScript = held.script();
    auto other = makeEndpoint();
    start(*endpoint, request("first", "en"));
    start(*other, request("second", "ja"));
    start(*endpoint, request("third", "auto"));
    ASSERT_TRUE(held.waitUntilStarted(1));
    EXPECT_EQ(backend->startedLanguages(), std::vector<std::string> { "en" });
    held.release();
    ASSERT_TRUE(replies.waitForCount(3));
    EXPECT_EQ(backend->startedLanguages(), (std::vector<std::string> { "en", "ja", "auto" }));
    std::vector<std::string> order;
    for (const auto& reply : replies.values())
        order.push_back(reply.jobID());
    EXPECT_EQ(order, (std::vector<std::string> { "first", "second", "third" }));
}

TEST_F(EndpointFixture, AnIdentifierIsTakenOnItsConnectionUntilItsJobIsAnswered)
{
    HeldRecognition held;
    backend->recognizeScript = held.script();
    auto other = makeEndpoint();
    start(*endpoint, request("same"));
    ASSERT_TRUE(held.waitUntilStarted(1));
    start(*endpoint, request("same"));
    ASSERT_TRUE(replies.waitForCount(1));
    EXPECT_EQ(replies.values()[0].failureCode(), "engine.alreadyUsed");
    Arrivals<TranscriptionModelValidationReply> validations;
    endpoint->validateModel("/models/tiny.bin", "same", [&](const auto& reply) { validations.add(reply); });
    ASSERT_TRUE(validations.waitForCount(1));
    EXPECT_EQ(validations.values()[0].failureCode(), "engine.alreadyUsed");
    // Another connection has identifiers of its own.
    start(*other, request("same"));
    held.release();
    ASSERT_TRUE(replies.waitForCount(3));
    EXPECT_EQ(replies.values()[1].failureCode(), std::nullopt);
    EXPECT_EQ(replies.values()[2].failureCode(), std::nullopt);
    EXPECT_EQ(backend->startedLanguages().size(), 2u);
    // Answered, the identifier is free again.
    EXPECT_EQ(answer(request("same")).failureCode(), std::nullopt);
}

TEST_F(EndpointFixture, CancellingAQueuedJobAnswersItAtOnceAndItsTurnDoesNothing)
{
    HeldRecognition held;
    backend->recognizeScript = held.script();
    start(*endpoint, request("running"));
    ASSERT_TRUE(held.waitUntilStarted(1));
    start(*endpoint, request("queued"));
    endpoint->cancelJob("queued");
    // Answered on the cancelling thread, before this call returned.
    ASSERT_EQ(replies.values().size(), 1u);
    EXPECT_EQ(replies.values()[0], TranscriptionJobReply("queued", "cancelled", std::nullopt, {}));
    endpoint->cancelJob("queued");
    endpoint->cancelJob("unknown");
    held.release();
    ASSERT_TRUE(replies.waitForCount(2));
    drainQueue();
    ASSERT_EQ(replies.values().size(), 2u);
    EXPECT_EQ(replies.values()[1].jobID(), "running");
    EXPECT_EQ(backend->startedLanguages().size(), 1u);
}

TEST_F(EndpointFixture, TheHeartbeatRepeatsTheLastFractionAndZeroBeforeAny)
{
    HeldRecognition held;
    auto holding = held.script();
    backend->recognizeScript = [&](auto& job, auto samples, auto& cancellation, auto& report) {
        report(0.5);
        return holding(job, samples, cancellation, report);
    };
    start(*endpoint, request("running"));
    ASSERT_TRUE(held.waitUntilStarted(1));
    start(*endpoint, request("waiting"));
    advance(14.9);
    EXPECT_EQ(progress.values(), (std::vector<Progress> { Progress { "running", 0.5 } }));
    // 40 s in the queue: beats at 15 and 30.
    advance(25.1);
    auto heard = progress.values();
    std::vector<double> running, waiting;
    for (const auto& entry : heard)
        (entry.jobID == "running" ? running : waiting).push_back(entry.fraction);
    EXPECT_EQ(running, (std::vector<double> { 0.5, 0.5, 0.5 }));
    EXPECT_EQ(waiting, (std::vector<double> { 0, 0 }));
    held.release();
    ASSERT_TRUE(replies.waitForCount(2));
    drainQueue();
    const auto before = progress.values().size();
    advance(60);
    // The second job reported 0.5 itself; after the replies, no beat is left.
    EXPECT_EQ(progress.values().size(), before);
}

TEST_F(EndpointFixture, ProgressGoesOutAsAStrictlyIncreasingSeriesInsideZeroToOne)
{
    backend->recognizeScript = [](auto& job, auto, auto&, auto& report) {
        for (double fraction : { -0.5, 0.3, 0.2, 0.5, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 1.7, 1.0 })
            report(fraction);
        return RecognitionOutput { job.language, {} };
    };
    answer(request("job"));
    EXPECT_EQ(progress.values(), (std::vector<Progress> { { "job", 0.3 }, { "job", 0.5 }, { "job", 1.0 } }));
}

TEST_F(EndpointFixture, PingAnswersAtOnceWhileAJobRuns)
{
    HeldRecognition held;
    backend->recognizeScript = held.script();
    start(*endpoint, request("running"));
    ASSERT_TRUE(held.waitUntilStarted(1));
    std::optional<std::string> identifier;
    endpoint->ping([&](const std::string& answer) { identifier = answer; });
    EXPECT_EQ(identifier, "scripted/1");
    held.release();
}

TEST_F(EndpointFixture, ARunningJobThatStopsWhenCancelledIsAnsweredCancelled)
{
    HeldRecognition held;
    backend->recognizeScript = held.script();
    start(*endpoint, request("running"));
    ASSERT_TRUE(held.waitUntilStarted(1));
    endpoint->cancelJob("running");
    ASSERT_TRUE(replies.waitForCount(1));
    EXPECT_EQ(replies.values()[0], TranscriptionJobReply("running", "cancelled", std::nullopt, {}));
    advance(10);
    EXPECT_EQ(stuck, 0);
}

TEST_F(EndpointFixture, ARunningJobThatIgnoresItsCancellationSetsOffTheStuckActionOnce)
{
    HeldRecognition held(false);
    backend->recognizeScript = held.script();
    start(*endpoint, request("running"));
    ASSERT_TRUE(held.waitUntilStarted(1));
    endpoint->cancelJob("running");
    advance(9.9);
    EXPECT_EQ(stuck, 0);
    endpoint->cancelJob("running");
    advance(0.1);
    EXPECT_EQ(stuck, 1);
    advance(20);
    EXPECT_EQ(stuck, 1);
    // Its result, when it comes, is thrown away.
    held.release();
    ASSERT_TRUE(replies.waitForCount(1));
    EXPECT_EQ(replies.values()[0].failureCode(), "cancelled");
}

TEST_F(EndpointFixture, AGoneConnectionsRunningJobKeepsTheQueueAndItsQueuedJobsNeverRun)
{
    HeldRecognition held(false);
    backend->recognizeScript = held.script();
    auto other = makeEndpoint();
    start(*endpoint, request("running", "en"));
    ASSERT_TRUE(held.waitUntilStarted(1));
    start(*endpoint, request("queued", "ja"));
    start(*other, request("elsewhere", "auto"));
    endpoint->invalidate();
    ASSERT_EQ(replies.values().size(), 1u);
    EXPECT_EQ(replies.values()[0], TranscriptionJobReply("queued", "cancelled", std::nullopt, {}));
    start(*endpoint, request("refused"));
    ASSERT_EQ(replies.values().size(), 2u);
    EXPECT_EQ(replies.values()[1], TranscriptionJobReply("refused", "cancelled", std::nullopt, {}));
    EXPECT_EQ(backend->startedLanguages(), std::vector<std::string> { "en" });
    // Still running after the timeout: the guard fires for the gone connection's job too.
    advance(10);
    EXPECT_EQ(stuck, 1);
    held.release();
    ASSERT_TRUE(replies.waitForCount(4));
    EXPECT_EQ(failureOf("running"), "cancelled");
    EXPECT_EQ(failureOf("elsewhere"), "success");
    EXPECT_EQ(backend->startedLanguages(), (std::vector<std::string> { "en", "auto" }));
}

}
