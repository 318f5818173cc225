#include "app/editor/captions/EditorCaptions.h"
#include "app/editor/captions/generation/TranscriptionStartError.h"
#include "app/editor/tests/TranscriptionClientTestSupport.h"
#include "platform/error/CancellationError.h"
#include "services/transcription/contract/TranscriptionEngineFailure.h"
#include "services/transcription/contract/TranscriptionModelFailure.h"

#include <gtest/gtest.h>

namespace editorCaptionsTranscriptionStartTests {

using namespace kestrovane;
using namespace kestrovane::test;
using Phase = TranscriptEditorSession::Phase;
using StartKind = TranscriptionStartError::Kind;
using Outcome = TranscriptGenerationOutcome;
using Cause = TranscriptGenerationCancellation;

namespace {

TranscriptionAudioTrack track(std::int32_t id)
{
    return { .id = id, .startTime = 0, .duration = 12.5, .channelCount = 1 };
}

// An editor of a video whose caption sources (tracks 2 and 1) are loaded, with a speech setup the test
// sets and a recognizer whose answer the test gives.
struct GeneratingEditor {
    EditorSurroundings surroundings;
    std::shared_ptr<CountingModelStore> models = std::make_shared<CountingModelStore>();
    std::shared_ptr<ScriptedPreferences> preferences = std::make_shared<ScriptedPreferences>();
    std::shared_ptr<TranscriptionSetup> setup = std::make_shared<TranscriptionSetup>(TranscriptionSetup { models, preferences });
    std::shared_ptr<EditorViewModel> editor;
    std::weak_ptr<EditorViewModel> weakEditor;
    TranscriptEditorSession* session = nullptr;
    std::vector<EditorCaptions::TranscriptRecognitionRequest> requests;
    std::function<void(EditorCaptions::TranscriptRecognitionResult)> answer;
    std::vector<Outcome> outcomes;
    bool refusesAdmission = false;

    explicit GeneratingEditor(MediaKind mediaKind = MediaKind::video, std::optional<TranscriptDocument> transcript = std::nullopt)
    {
        auto services = surroundings.services();
        services.transcriptionSetup = setup;
        editor = EditorViewModel::make(transcribableProject(*surroundings.preferences.defaults, mediaKind, { clipOver(0, 12.5) }, std::move(transcript)),
            surroundings.saveQueueID, std::nullopt, false, false, true, services);
        weakEditor = editor;
        session = &editor->captions().transcriptSession();
        models->modelEntries = { modelEntry("base.en") };
        loadSources();
    }

    void loadSources()
    {
        editor->captions().prepareTranscriptionOrThrow(std::nullopt, false, [](const Url&, std::stop_token) { return std::vector { track(2), track(1) }; }, {},
            [](const std::exception_ptr&) { });
        settle(surroundings);
    }

    EditorCaptions::TranscriptRecognizer recognizer()
    {
        return [this](EditorCaptions::TranscriptRecognitionRequest request, std::function<void(EditorCaptions::TranscriptRecognitionResult)> done) {
            requests.push_back(std::move(request));
            answer = std::move(done);
        };
    }

    Uuid start(std::optional<std::string> modelIDOverride = std::nullopt, std::function<void()> admission = {}, std::stop_token cancellation = {})
    {
        auto id = editor->captions().startTranscriptionOrThrow(nullptr, std::move(modelIDOverride), std::nullopt, admission, recognizer(),
            [this](const Outcome& outcome) { outcomes.push_back(outcome); }, cancellation);
        surroundings.executor.runUntilIdle();
        return id;
    }

    std::exception_ptr failedStart(std::optional<std::string> modelIDOverride = std::nullopt, std::function<void()> admission = {},
        std::stop_token cancellation = {})
    {
        try {
            start(std::move(modelIDOverride), std::move(admission), cancellation);
        } catch (...) {
            return std::current_exception();
        }
        ADD_FAILURE() << "expected the start to fail";
        return nullptr;
    }

    void recognize(EditorCaptions::TranscriptRecognitionResult result)
    {
        ASSERT_TRUE(answer);
        std::exchange(answer, nullptr)(std::move(result));
        surroundings.executor.runUntilIdle();
    }

    TranscriptRecognition recognitionOf(const EditorCaptions::TranscriptRecognitionRequest& request)
    {
        return testRecognition({ testSegment("Hello", 0, 1) }, request.ticket.source, straightAudioMap(12.5));
    }
};

// The session as a start that throws must leave it.
void expectNothingPublished(const GeneratingEditor& fixture, Phase phaseBefore = Phase::idle)
{
    EXPECT_EQ(*fixture.session->phase, phaseBefore);
    EXPECT_FALSE(fixture.session->operationID);
    EXPECT_FALSE(fixture.session->generationCompletion);
    EXPECT_FALSE(fixture.session->operation);
    EXPECT_EQ(*fixture.session->progress, std::nullopt);
    EXPECT_FALSE(fixture.editor->captions().transcriptGenerationTicket());
    EXPECT_TRUE(fixture.requests.empty());
    EXPECT_TRUE(fixture.outcomes.empty());
}

}

TEST(EditorViewModelTranscriptionStartTests, StartErrorsComeInOrderAndPublishNothing)
{
    struct Case {
        const char* name;
        std::function<void(GeneratingEditor&)> arrange;
        std::string code;
    };
    const std::string busy = "transcriptionStart.busy", notReady = "transcriptionStart.notReady";
    const std::vector<Case> cases {
        { "loading audio", [](GeneratingEditor& f) { f.session->phase.set(Phase::loadingAudio); }, busy },
        { "recognizing", [](GeneratingEditor& f) { f.session->phase.set(Phase::recognizing); }, busy },
        { "busy before a screenshot", [](GeneratingEditor& f) {
             f.session->phase.set(Phase::cancelling);
             auto project = *f.editor->project;
             project.mediaKind = MediaKind::screenshot;
             f.editor->project.set(project);
         }, busy },
        { "screenshot with loaded sources", [](GeneratingEditor& f) {
             auto project = *f.editor->project;
             project.mediaKind = MediaKind::screenshot;
             f.editor->project.set(project);
             f.session->sourcesLoaded.set(true);
         }, notReady },
        { "sources not loaded", [](GeneratingEditor& f) { f.session->sourcesLoaded.set(false); }, notReady },
        { "sources of another project", [](GeneratingEditor& f) { f.session->projectID = Uuid::random(); }, notReady },
        { "sources of another file", [](GeneratingEditor& f) { f.session->sourceURL = Url::fileUrl("/tmp/other.mov"); }, notReady },
        { "no audio track", [](GeneratingEditor& f) { f.session->availableAudioTrackIDs.set({}); }, "transcriptionStart.noAudio" },
        { "marked caption text", [](GeneratingEditor& f) { f.session->hasMarkedCaptionText = true; }, "transcriptionStart.unfinishedInput" },
        { "a pending edit that cannot be committed", [](GeneratingEditor& f) {
             f.editor->pendingEditRegistry().registerKind(EditorPendingEditRegistry::Kind::annotationProperties,
                 { [] { return true; }, [](auto) { return false; }, [](auto) { return false; } });
         }, "transcriptionStart.unfinishedInput" },
        { "admission refused", [](GeneratingEditor& f) { f.refusesAdmission = true; }, "automation.noEditor" },
        { "kept audio over an hour", [](GeneratingEditor& f) {
             auto tracks = **f.session->availableAudioTracks;
             for (auto& item : tracks)
                 item.duration = 7200;
             f.session->availableAudioTracks.set(tracks);
             auto project = *f.editor->project;
             project.clips = { clipOver(0, 3600.5) };
             f.editor->project.set(project);
         }, "engine.durationLimitExceeded" },
        { "invalid vocabulary", [](GeneratingEditor& f) { f.preferences->issue = TranscriptionVocabulary::Issue::Kind::tooManyTerms; },
            "vocabulary.tooManyTerms" },
        { "no model before availability is loaded", [](GeneratingEditor& f) {
             f.models->modelEntries = { modelEntry("base.en", TranscriptionModelStatus::checking) };
             f.models->loaded = false;
         }, "transcriptionStart.modelNotReady" },
        { "no model once availability is loaded", [](GeneratingEditor& f) { f.models->modelEntries.clear(); },
            "transcriptionStart.modelMissing" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        GeneratingEditor fixture;
        testCase.arrange(fixture);
        std::function<void()> admission = [&fixture] {
            if (fixture.refusesAdmission)
                throw Error("automation.noEditor", "No editor.");
        };
        fixture.session->errorMessage.set("shown before");
        const auto phaseBefore = *fixture.session->phase;
        auto error = fixture.failedStart(std::nullopt, admission);
        EXPECT_EQ(errorCode(error), testCase.code);
        expectNothingPublished(fixture, phaseBefore);
        EXPECT_EQ(*fixture.session->errorMessage, "shown before");
    }
}

TEST(EditorViewModelTranscriptionStartTests, MarkedTextRefusesBeforeAnyPendingEditIsCommitted)
{
    GeneratingEditor fixture;
    int commits = 0;
    fixture.editor->pendingEditRegistry().registerKind(EditorPendingEditRegistry::Kind::annotationProperties,
        { [&] { return commits == 0; }, [](auto) { return false; }, [&](auto) { return ++commits > 0; } });
    fixture.session->hasMarkedCaptionText = true;
    fixture.failedStart();
    EXPECT_EQ(commits, 0);

    // A later failure keeps what the start committed.
    fixture.session->hasMarkedCaptionText = false;
    fixture.models->modelEntries.clear();
    EXPECT_EQ(errorCode(fixture.failedStart()), "transcriptionStart.modelMissing");
    EXPECT_EQ(commits, 1);
}

TEST(EditorViewModelTranscriptionStartTests, ACancelledCallerStartsNothing)
{
    GeneratingEditor fixture;
    std::stop_source caller;
    caller.request_stop();
    EXPECT_TRUE(CancellationError::isCancellation(fixture.failedStart(std::nullopt, {}, caller.get_token())));
    expectNothingPublished(fixture);
}

TEST(EditorViewModelTranscriptionStartTests, ASuccessfulStartPublishesTheRunAndCallsTheRecognizer)
{
    GeneratingEditor fixture;
    fixture.preferences->settings = { std::nullopt, TranscriptionLanguage::japanese, { "Kestrovane" } };
    fixture.session->errorMessage.set("an earlier failure");
    const auto id = fixture.editor->captions().startTranscriptionOrThrow(nullptr, std::nullopt, std::nullopt, {}, fixture.recognizer(),
        [&](const Outcome& outcome) { fixture.outcomes.push_back(outcome); });

    EXPECT_EQ(*fixture.session->phase, Phase::preparing);
    EXPECT_EQ(*fixture.session->progress, 0.0);
    EXPECT_EQ(*fixture.session->errorMessage, std::nullopt);
    EXPECT_EQ(fixture.session->operationID, id);
    EXPECT_TRUE(fixture.session->operation);
    ASSERT_TRUE(fixture.session->generationCompletion);
    EXPECT_FALSE(fixture.session->generationCompletion->isFinished());
    ASSERT_TRUE(fixture.editor->captions().transcriptGenerationTicket());
    EXPECT_TRUE(fixture.editor->captions().transcriptGenerationTicket()->allowsAudioTrackReplacement);
    // The task starts on the executor's next turn.
    EXPECT_TRUE(fixture.requests.empty());
    fixture.surroundings.executor.runUntilIdle();
    ASSERT_EQ(fixture.requests.size(), 1u);
    const auto& request = fixture.requests[0];
    EXPECT_EQ(request.ticket, *fixture.editor->captions().transcriptGenerationTicket());
    EXPECT_EQ(request.ticket.source, TranscriptSource(testProjectID(), { 1, 2 }));
    EXPECT_EQ(request.modelID, "base.en");
    EXPECT_EQ(request.language, "ja");
    EXPECT_EQ(request.vocabulary, std::vector<std::string> { "Kestrovane" });
    EXPECT_EQ(request.operationID, id);
    EXPECT_EQ(request.session.lock().get(), fixture.session);
    EXPECT_FALSE(request.cancellation.stop_requested());
    fixture.session->cancel(Cause::user);
    EXPECT_TRUE(request.cancellation.stop_requested());
}

TEST(EditorViewModelTranscriptionStartTests, ChoosesTheModelAndTheLanguageCode)
{
    struct Case {
        const char* name;
        std::vector<TranscriptionModelEntry> entries;
        std::optional<std::string> preferred;
        std::optional<std::string> modelIDOverride;
        TranscriptionLanguage language;
        std::string model;
        std::string code;
    };
    const auto unavailable = TranscriptionModelStatus::notDownloaded;
    const std::vector<Case> cases {
        { "override with no model available", { modelEntry("small", unavailable) }, "small", "large-v3", TranscriptionLanguage::automatic,
            "large-v3", "auto" },
        { "preferred and available", { modelEntry("base.en"), modelEntry("small") }, "small", std::nullopt, TranscriptionLanguage::english,
            "small", "en" },
        { "preferred but not available", { modelEntry("small", unavailable), modelEntry("tiny"), modelEntry("base.en") }, "small",
            std::nullopt, TranscriptionLanguage::japanese, "tiny", "ja" },
        { "nothing preferred", { modelEntry("tiny", unavailable), modelEntry("base.en") }, std::nullopt, std::nullopt,
            TranscriptionLanguage::automatic, "base.en", "auto" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        GeneratingEditor fixture;
        fixture.models->modelEntries = testCase.entries;
        fixture.models->loaded = false;
        fixture.preferences->settings = { testCase.preferred, testCase.language, {} };
        fixture.start(testCase.modelIDOverride);
        ASSERT_EQ(fixture.requests.size(), 1u);
        EXPECT_EQ(fixture.requests[0].modelID, testCase.model);
        EXPECT_EQ(fixture.requests[0].language, testCase.code);
    }
}

TEST(EditorViewModelTranscriptionStartTests, SettingsOverrideAndSetupArgumentReplaceTheDefaults)
{
    GeneratingEditor fixture;
    fixture.preferences->issue = TranscriptionVocabulary::Issue::Kind::invalidCharacters;
    auto other = std::make_shared<CountingModelStore>();
    other->modelEntries = { modelEntry("medium") };
    auto setup = std::make_shared<TranscriptionSetup>(TranscriptionSetup { other, fixture.preferences });
    fixture.editor->captions().startTranscriptionOrThrow(setup, std::nullopt, TranscriptionGenerationSettings { "medium", TranscriptionLanguage::english, {} },
        {}, fixture.recognizer(), nullptr);
    fixture.surroundings.executor.runUntilIdle();
    ASSERT_EQ(fixture.requests.size(), 1u);
    EXPECT_EQ(fixture.requests[0].modelID, "medium");
    EXPECT_EQ(fixture.requests[0].language, "en");
}

TEST(EditorViewModelTranscriptionStartTests, AnExistingRecognitionOfTheLoadedTracksKeepsItsSource)
{
    const std::string digest(64, 'a');
    struct Case {
        const char* name;
        TranscriptSource existing;
        TranscriptSource expected;
    };
    const std::vector<Case> cases {
        { "same tracks", testSource({ 1, 2 }, TranscriptSource::Role::mixed, digest), testSource({ 1, 2 }, TranscriptSource::Role::mixed, digest) },
        { "other tracks", testSource({ 1 }, TranscriptSource::Role::microphone, digest), testSource({ 1, 2 }, std::nullopt, digest) },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        GeneratingEditor fixture(MediaKind::video,
            TranscriptDocument(TranscriptRecognitionCandidate(testRecognition({ testSegment("Hello", 0, 1) }, testCase.existing))));
        fixture.start();
        ASSERT_EQ(fixture.requests.size(), 1u);
        EXPECT_EQ(fixture.requests[0].ticket.source, testCase.expected);
    }
}

TEST(EditorViewModelTranscriptionStartTests, TheInspectorsStartShowsAStartError)
{
    GeneratingEditor fixture;
    fixture.models->modelEntries.clear();
    fixture.editor->captions().startTranscription();
    EXPECT_EQ(*fixture.session->errorMessage, "Download a speech model first.");
    EXPECT_EQ(*fixture.session->phase, Phase::idle);

    fixture.preferences->issue = TranscriptionVocabulary::Issue::Kind::tooManyTerms;
    fixture.editor->captions().startTranscription();
    EXPECT_EQ(*fixture.session->errorMessage, TranscriptionVocabulary::Issue(TranscriptionVocabulary::Issue::Kind::tooManyTerms).displayMessage());
}

TEST(EditorViewModelTranscriptionStartTests, AFinishedRecognitionIsInstalledAndTheRunEndsInOrder)
{
    GeneratingEditor fixture;
    fixture.editor->captions().startTranscriptionOrThrow(nullptr, std::nullopt, std::nullopt, {}, fixture.recognizer(), [&](const Outcome& outcome) {
        // The handler hears of the run once the ticket is gone and the session is at rest.
        EXPECT_FALSE(fixture.editor->captions().transcriptGenerationTicket());
        EXPECT_EQ(*fixture.session->phase, Phase::idle);
        fixture.outcomes.push_back(outcome);
    });
    fixture.surroundings.executor.runUntilIdle();
    auto recognition = fixture.recognitionOf(fixture.requests[0]);
    fixture.recognize(recognition);

    ASSERT_EQ(fixture.outcomes.size(), 1u);
    EXPECT_EQ(fixture.outcomes[0], (Outcome { Outcome::Installed { TranscriptGenerationDisposition::adopted, true } }));
    ASSERT_TRUE(fixture.editor->project->transcript);
    EXPECT_EQ(fixture.editor->project->transcript->recognition(), recognition);
    EXPECT_FALSE(fixture.editor->captions().transcriptGenerationTicket());
    EXPECT_EQ(*fixture.session->phase, Phase::idle);
    EXPECT_EQ(*fixture.session->progress, std::nullopt);
    EXPECT_FALSE(fixture.session->operationID);
    EXPECT_FALSE(fixture.session->operation);
}

TEST(EditorViewModelTranscriptionStartTests, RunEndsByHowTheRecognitionCameBack)
{
    struct Case {
        const char* name;
        // Before the recognizer answers.
        std::function<void(GeneratingEditor&)> meanwhile;
        // The answer; none answers with a recognition for the request.
        std::exception_ptr error;
        Outcome outcome;
        std::optional<std::string> message;
    };
    const std::vector<Case> cases {
        { "no speech", [](GeneratingEditor&) { }, std::make_exception_ptr(TranscriptionEngineFailure(TranscriptionEngineFailure::Kind::noSpeech)),
            { Outcome::Failed { "caption_no_speech" } }, "No speech detected." },
        { "over an hour", [](GeneratingEditor&) { },
            std::make_exception_ptr(TranscriptionEngineFailure(TranscriptionEngineFailure::Kind::durationLimitExceeded)),
            { Outcome::Failed { "caption_duration_limit" } }, "The parts you kept are over 1 hour. Shorten the edit to caption them." },
        { "model failure", [](GeneratingEditor&) { }, std::make_exception_ptr(TranscriptionModelFailure(TranscriptionModelFailure::Kind::modelInUse)),
            { Outcome::Failed { "caption_generation_failed" } }, TranscriptionModelFailure(TranscriptionModelFailure::Kind::modelInUse).displayMessage() },
        { "cancelled by the user", [](GeneratingEditor& f) { f.session->cancel(Cause::user); }, std::make_exception_ptr(CancellationError()),
            { Outcome::Cancelled { Cause::user } }, std::nullopt },
        { "cancelled with no cause recorded", [](GeneratingEditor& f) { f.session->operation->request_stop(); }, nullptr,
            { Outcome::Cancelled { Cause::user } }, std::nullopt },
        { "a failure after the source changed", [](GeneratingEditor& f) { f.session->cancel(Cause::sourceChanged); },
            std::make_exception_ptr(TranscriptionEngineFailure(TranscriptionEngineFailure::Kind::recognitionFailed)),
            { Outcome::Cancelled { Cause::sourceChanged } }, std::nullopt },
        { "superseded by another run", [](GeneratingEditor& f) { f.session->operationID = Uuid::random(); }, nullptr,
            { Outcome::Invalidated {} }, std::nullopt },
        { "superseded, then failing", [](GeneratingEditor& f) { f.session->operationID = Uuid::random(); },
            std::make_exception_ptr(TranscriptionEngineFailure(TranscriptionEngineFailure::Kind::noSpeech)),
            { Outcome::Failed { "caption_no_speech" } }, std::nullopt },
        { "result no longer wanted", [](GeneratingEditor& f) { f.editor->captions().transcriptGenerationTicket().reset(); }, nullptr,
            { Outcome::Invalidated {} }, "Stopped because the project changed." },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        GeneratingEditor fixture;
        fixture.start();
        testCase.meanwhile(fixture);
        const auto progressBefore = *fixture.session->progress;
        if (testCase.error)
            fixture.recognize(testCase.error);
        else
            fixture.recognize(fixture.recognitionOf(fixture.requests[0]));
        ASSERT_EQ(fixture.outcomes.size(), 1u);
        EXPECT_EQ(fixture.outcomes[0], testCase.outcome);
        EXPECT_EQ(*fixture.session->errorMessage, testCase.message);
        EXPECT_FALSE(fixture.editor->project->transcript);
        if (fixture.session->operationID) {
            // A superseded run leaves the newer run's state alone.
            EXPECT_EQ(*fixture.session->phase, Phase::preparing);
            EXPECT_EQ(*fixture.session->progress, progressBefore);
        } else {
            EXPECT_EQ(*fixture.session->phase, Phase::idle);
        }
    }
}

TEST(EditorViewModelTranscriptionStartTests, TheTicketIsClearedOnlyWhileItIsStillTheRuns)
{
    GeneratingEditor fixture;
    fixture.start();
    auto newer = *fixture.editor->captions().transcriptGenerationTicket();
    newer.id = Uuid::random();
    fixture.editor->captions().transcriptGenerationTicket() = newer;
    fixture.recognize(std::make_exception_ptr(TranscriptionEngineFailure(TranscriptionEngineFailure::Kind::noSpeech)));
    EXPECT_EQ(fixture.editor->captions().transcriptGenerationTicket(), newer);
}

TEST(EditorViewModelTranscriptionStartTests, TheCompletionRunsOnceAlsoWhenTheEditorIsGone)
{
    struct Case {
        const char* name;
        std::optional<Cause> recorded;
        Outcome outcome;
    };
    const std::vector<Case> cases {
        { "no cause recorded", std::nullopt, { Outcome::Cancelled { Cause::editorClosed } } },
        { "cancelled by the user first", Cause::user, { Outcome::Cancelled { Cause::user } } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        GeneratingEditor fixture;
        fixture.start();
        if (testCase.recorded)
            fixture.session->generationCompletion->cancellation = testCase.recorded;
        auto request = fixture.requests[0];
        fixture.editor.reset();
        fixture.surroundings.executor.runUntilIdle();
        EXPECT_TRUE(fixture.weakEditor.expired());
        EXPECT_TRUE(request.session.expired());
        fixture.recognize(fixture.recognitionOf(request));
        ASSERT_EQ(fixture.outcomes.size(), 1u);
        EXPECT_EQ(fixture.outcomes[0], testCase.outcome);
    }
}

TEST(EditorViewModelTranscriptionStartTests, FailureCodes)
{
    using EngineKind = TranscriptionEngineFailure::Kind;
    const std::vector<std::pair<std::exception_ptr, std::string>> cases {
        { std::make_exception_ptr(TranscriptionStartError(StartKind::busy)), "caption_busy" },
        { std::make_exception_ptr(TranscriptionStartError(StartKind::notReady)), "caption_source_not_ready" },
        { std::make_exception_ptr(TranscriptionStartError(StartKind::noAudio)), "caption_no_audio" },
        { std::make_exception_ptr(TranscriptionEngineFailure(EngineKind::missingAudioTrack)), "caption_no_audio" },
        { std::make_exception_ptr(TranscriptionEngineFailure(EngineKind::invalidAudio)), "caption_no_audio" },
        { std::make_exception_ptr(TranscriptionStartError(StartKind::modelNotReady)), "caption_model_not_ready" },
        { std::make_exception_ptr(TranscriptionStartError(StartKind::unfinishedInput)), "caption_unfinished_input" },
        { std::make_exception_ptr(TranscriptionStartError(StartKind::modelMissing)), "caption_model_not_installed" },
        { std::make_exception_ptr(TranscriptionEngineFailure(EngineKind::durationLimitExceeded)), "caption_duration_limit" },
        { std::make_exception_ptr(CancellationError()), "caption_cancelled" },
        { std::make_exception_ptr(TranscriptionEngineFailure(EngineKind::noSpeech)), "caption_no_speech" },
        { std::make_exception_ptr(TranscriptionModelFailure(TranscriptionModelFailure::Kind::missingFile)), "caption_generation_failed" },
        { std::make_exception_ptr(std::runtime_error("anything")), "caption_generation_failed" },
    };
    for (const auto& [error, code] : cases) {
        SCOPED_TRACE(code);
        EXPECT_EQ(EditorCaptions::transcriptionFailureCode(error), code);
    }
}

TEST(EditorViewModelTranscriptionStartTests, LoadingTheSourcesStartsLoadingModelAvailabilityOnce)
{
    struct Case {
        const char* name;
        bool loaded;
        bool operationRunning;
        std::function<void(GeneratingEditor&)> arrange;
        int refreshes;
    };
    const std::vector<Case> cases {
        { "not loaded, nothing running", false, false, [](GeneratingEditor&) { }, 1 },
        { "already loaded", true, false, [](GeneratingEditor&) { }, 0 },
        { "an operation running", false, true, [](GeneratingEditor&) { }, 0 },
        { "a screenshot", false, false, [](GeneratingEditor& f) {
             auto project = *f.editor->project;
             project.mediaKind = MediaKind::screenshot;
             f.editor->project.set(project);
         }, 0 },
        { "a busy session", false, false, [](GeneratingEditor& f) { f.session->phase.set(Phase::recognizing); }, 0 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        GeneratingEditor fixture;
        fixture.models->loaded = testCase.loaded;
        fixture.models->operationRunning = testCase.operationRunning;
        testCase.arrange(fixture);
        fixture.editor->captions().prepareTranscription();
        settle(fixture.surroundings);
        EXPECT_EQ(fixture.models->refreshes, testCase.refreshes);
    }
}

TEST(EditorViewModelTranscriptionStartTests, WithoutATranscriptionClientTheDefaultRecognizerReportsItUnavailable)
{
    GeneratingEditor fixture;
    fixture.editor->captions().startTranscriptionOrThrow(nullptr, std::nullopt, std::nullopt, {}, nullptr,
        [&](const Outcome& outcome) { fixture.outcomes.push_back(outcome); });
    settle(fixture.surroundings);
    ASSERT_EQ(fixture.outcomes.size(), 1u);
    EXPECT_EQ(fixture.outcomes[0], (Outcome { Outcome::Failed { "caption_generation_failed" } }));
    EXPECT_EQ(*fixture.session->errorMessage, "Captions couldn't be generated.");
    EXPECT_EQ(*fixture.session->phase, Phase::idle);
    EXPECT_FALSE(fixture.editor->captions().transcriptGenerationTicket());
    EXPECT_TRUE(fixture.models->leasedIDs.empty());
}

}
