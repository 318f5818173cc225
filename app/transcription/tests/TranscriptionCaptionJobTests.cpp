// One caption job from end to end with real processes: a clip's recorded speech prepared into the
// canonical file, the build's model through the store, validated by the setup's validator through the
// real transcription service, and recognised by the service with the build's engine.
#include "app/transcription/TranscriptionPreferences.h"
#include "app/transcription/TranscriptionServiceEngine.h"
#include "app/transcription/TranscriptionSetup.h"
#include "app/transcription/audio/TranscriptionAudioPreparation.h"
#include "app/transcription/client/TranscriptionServiceClient.h"
#include "app/transcription/models/TranscriptionModelStore.h"
#include "app/transcription/tests/TranscriptionEngineFixture.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"
#include "platform/ipc/ServiceLauncher.h"
#include "platform/media/tests/AudioTracksClip.h"
#include "platform/paths/Paths.h"
#include "services/transcription/engine/tests/RecordedSpeech.h"
#include "tests/support/EnvironmentPath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <future>
#include <string>

namespace transcriptionCaptionJobTests {

using namespace kestrovane;
using namespace kestrovane::test;

namespace {

// Model checks and recognition are real work: with the sanitizers on a loaded machine they take far
// longer than a message's round trip.
constexpr double patience = 120;

// One install tree with the real service for the whole program: the shared client's launcher keeps the
// first tree it meets.
const std::filesystem::path& installTree()
{
    static const TemporaryDirectory tree;
    static const bool made = [] {
        std::filesystem::create_directories(tree / "bin");
        std::filesystem::create_symlink(environmentPath("KV_TRANSCRIPTION_SERVICE"), tree / "bin" / TranscriptionServiceClient::serviceProgramName);
        return true;
    }();
    (void)made;
    return tree.path();
}

std::string lowercase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The application's store and preferences in the test's own folders, on a main thread the test drives.
struct CaptionJob {
    TemporaryDirectory folder;
    std::filesystem::path temporary = made(folder / "tmp");
    Paths::ScopedOverrides paths { { .dataHome = made(folder / "data"), .configHome = made(folder / "config"), .temporaryDirectory = temporary,
        .installTree = installTree(), .cacheHome = made(folder / "cache") } };
    ManualClock clock;
    MainExecutor executor { clock };
    std::shared_ptr<TranscriptionModelStore> store = TranscriptionModelStore::make(nullptr, executor);
    std::shared_ptr<TranscriptionPreferences> preferences
        = std::make_shared<TranscriptionPreferences>(std::make_shared<UserDefaults>(folder / "config" / "standard.json", executor));

    static std::filesystem::path made(const std::filesystem::path& path)
    {
        std::filesystem::create_directories(path);
        return path;
    }

    bool settled() { return executor.runUntil([this] { return !store->isOperationRunning(); }, patience); }

    // The build's model made available: the engine's own after a check, or a whisper.cpp model file
    // named by KV_WHISPER_TEST_MODEL. Nothing when the build has none to test with.
    std::optional<std::string> availableModel()
    {
        if (TranscriptionServiceContract::builtInModel()) {
            store->refreshAvailability();
        } else if (const char* path = std::getenv("KV_WHISPER_TEST_MODEL"); path && *path) {
            store->importModel(Url::fileUrl(path));
        } else {
            return std::nullopt;
        }
        EXPECT_TRUE(settled());
        for (const auto& entry : store->entries()) {
            if (entry.status == TranscriptionModelStatus::available)
                return entry.id;
        }
        ADD_FAILURE() << "no model is available: " << listedStatuses();
        return std::nullopt;
    }

    std::string listedStatuses() const
    {
        std::string text;
        for (const auto& entry : store->entries())
            text += entry.id + " " + std::string(rawValue(entry.status)) + "; ";
        return text;
    }

    std::shared_ptr<TranscriptionModelLease> lease(const std::string& id)
    {
        std::shared_ptr<TranscriptionModelLease> leased;
        std::exception_ptr failure;
        bool answered = false;
        store->acquireModel(id, {}, [&](TranscriptionModelStoring::LeaseResult result) {
            answered = true;
            if (auto* lease = std::get_if<std::shared_ptr<TranscriptionModelLease>>(&result))
                leased = *lease;
            else
                failure = std::get<std::exception_ptr>(result);
        });
        EXPECT_TRUE(executor.runUntil([&] { return answered; }, patience));
        EXPECT_EQ(failure, nullptr);
        return leased;
    }
};

}

TEST(TranscriptionCaptionJobTests, RecognisesARecordingsSpeechWithTheBuildsModelAndEngine)
{
    const auto speech = recordedSpeech("goforward.raw");
    if (!speech)
        GTEST_SKIP() << recordedSpeechMissing("goforward.raw");
    CaptionJob job;
    TranscriptionSetup setup(job.store, job.preferences);
    EXPECT_EQ(job.store->validator().runtimeIdentifier, std::string(TranscriptionServiceContract::runtimeIdentifier));
    const auto model = job.availableModel();
    if (!model)
        GTEST_SKIP() << "This whisper.cpp build recognises speech only with a real model file named by KV_WHISPER_TEST_MODEL.";
    // The setup chose the model once the list showed it.
    EXPECT_EQ(job.preferences->selectedModelID(), model);

    const auto media = job.folder / "speech.mov";
    const auto frames = static_cast<std::int64_t>(speech->size());
    writeAudioTracksClip(media, { .tracks = { { .frameCount = frames, .sample = [&](std::int64_t frame, int) { return (*speech)[static_cast<std::size_t>(frame)]; } } } });
    std::promise<TranscriptionAudioPreparation::Result> preparedOutcome;
    TranscriptionAudioPreparation preparation;
    preparation.prepare(Url::fileUrl(media.string()), { 1 }, std::nullopt, {}, {},
        [&](TranscriptionAudioPreparation::Result result) { preparedOutcome.set_value(std::move(result)); });
    auto preparedResult = preparedOutcome.get_future().get();
    ASSERT_TRUE(std::holds_alternative<std::shared_ptr<PreparedTranscriptionAudio>>(preparedResult));
    const auto prepared = std::get<std::shared_ptr<PreparedTranscriptionAudio>>(preparedResult);
    const auto workFolder = std::filesystem::path(*prepared->audioURL().localFilePath()).parent_path();

    const auto lease = job.lease(*model);
    ASSERT_TRUE(lease);
    std::mutex progressLock;
    std::vector<double> progress;
    TranscriptionServiceEngine engine(lease, TranscriptionServiceClient::sharedPointer(), [&](double fraction) {
        std::lock_guard guard(progressLock);
        progress.push_back(fraction);
    });
    const auto settings = job.preferences->generationSettings();
    const LocalTranscriptionRequest request { testSource(), prepared->audioURL(), prepared->audioMap(), "en", settings.vocabulary };
    std::promise<LocalTranscriptionEngine::Result> recognised;
    engine.transcribe(request, TranscriptionPCM::readRecognitionInput(prepared->audioURL(), {}), {},
        [&](LocalTranscriptionEngine::Result result) { recognised.set_value(std::move(result)); });
    auto result = recognised.get_future().get();
    prepared->cleanup();

    ASSERT_EQ(outcomeCode(result), "recognition");
    const auto& recognition = std::get<TranscriptRecognition>(result);
    EXPECT_EQ(recognition.engineIdentifier(), TranscriptionServiceContract::runtimeIdentifier);
    EXPECT_EQ(recognition.modelIdentifier(), *model);
    EXPECT_EQ(recognition.language(), "en");
    std::string text;
    for (const auto& segment : recognition.segments())
        text += (text.empty() ? "" : " ") + segment.text;
    EXPECT_NE(lowercase(text).find("go forward ten meters"), std::string::npos) << text;
    EXPECT_TRUE(lease->isReleased());
    EXPECT_FALSE(std::filesystem::exists(workFolder));
    std::lock_guard guard(progressLock);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.front(), 0);
    EXPECT_EQ(progress.back(), 1.0);
}

TEST(TranscriptionCaptionJobTests, AServiceOfAnotherRuntimeLeavesTheModelNeedingValidation)
{
    CaptionJob job;
    TranscriptionSetup setup(job.store, job.preferences);
    const auto model = job.availableModel();
    if (!model)
        GTEST_SKIP() << "This whisper.cpp build has a model to check only with a real model file named by KV_WHISPER_TEST_MODEL.";

    ServiceLauncher launcher(environmentPath("KV_TRANSCRIPTION_TEST_SERVICE"), { "--runtime=whisper.cpp/0.0.1" });
    TranscriptionServiceClient otherRuntime(TranscriptionServiceClient::defaultStallTimeout, TranscriptionServiceClient::defaultCancellationGrace,
        [&launcher] { return launcher.connect(); }, job.executor);
    TranscriptionSetup later(job.store, job.preferences, TranscriptionServiceClient::modelValidator(otherRuntime));
    job.store->refreshAvailability();
    ASSERT_TRUE(job.settled());

    const auto entries = job.store->entries();
    const auto entry = std::find_if(entries.begin(), entries.end(), [&](const auto& candidate) { return candidate.id == *model; });
    ASSERT_NE(entry, entries.end());
    EXPECT_EQ(entry->status, TranscriptionModelStatus::needsValidation) << job.listedStatuses();
    // A model that needs validation is still the user's choice.
    EXPECT_EQ(job.preferences->selectedModelID(), model);
}

}
