#include "app/editor/captions/EditorCaptions.h"
#include "app/editor/captions/TranscriptEditorSession.h"
#include "app/editor/captions/generation/TranscriptionStartError.h"
#include "app/editor/tests/EditorTestSupport.h"
#include "app/editor/tests/TranscriptGenerationTestSupport.h"
#include "app/model/tests/TranscriptTestSupport.h"
#include "platform/error/CancellationError.h"
#include "services/transcription/contract/TranscriptionEngineFailure.h"
#include "services/transcription/contract/TranscriptionModelFailure.h"
#include "services/transcription/contract/TranscriptionVocabulary.h"

#include "platform/fs/ScratchDirectory.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace editorCaptionsTranscriptionPreparationTests {

using namespace kestrovane;
using namespace kestrovane::test;
using Phase = TranscriptEditorSession::Phase;
using StartKind = TranscriptionStartError::Kind;

namespace {

std::string describe(const std::exception_ptr& error)
{
    if (!error)
        return "done";
    try {
        std::rethrow_exception(error);
    } catch (const Error& failure) {
        return failure.code();
    } catch (...) {
        return "unknown error";
    }
}

TranscriptionAudioTrack track(std::int32_t id, double startTime = 0, double duration = 12.5,
    std::optional<std::vector<TranscriptTimeRange>> audibleRanges = std::nullopt)
{
    return { .id = id, .startTime = startTime, .duration = duration, .channelCount = 1, .audibleRanges = std::move(audibleRanges) };
}

// An editor of this project's video whose loader answers when the test runs the background work.
struct PreparingEditor {
    EditorSurroundings surroundings;
    std::shared_ptr<EditorViewModel> editor;
    TranscriptEditorSession& session;
    std::vector<TranscriptionAudioTrack> tracks { track(3), track(1), track(2) };
    std::function<void()> failure;
    int loads = 0;
    std::vector<std::string> outcomes;
    std::stop_source caller;

    explicit PreparingEditor(MediaKind mediaKind = MediaKind::video, std::vector<Clip> clips = { clipOver(0, 12.5) },
        std::optional<TranscriptDocument> transcript = std::nullopt)
        : editor(surroundings.open(
              transcribableProject(*surroundings.preferences.defaults, mediaKind, std::move(clips), std::move(transcript))))
        , session(editor->captions().transcriptSession())
    {
    }

    TranscriptionAudioTrackLoader loader()
    {
        return [this](const Url&, std::stop_token) {
            ++loads;
            if (failure)
                failure();
            return tracks;
        };
    }

    void prepare(std::optional<double> timeout = std::nullopt, bool reportFailure = true)
    {
        editor->captions().prepareTranscriptionOrThrow(timeout, reportFailure, loader(), caller.get_token(),
            [this](std::exception_ptr error) { outcomes.push_back(describe(error)); });
    }

    void finishLoading()
    {
        surroundings.runBackgroundWork();
        surroundings.executor.runUntilIdle();
    }

    void loadSources(std::vector<TranscriptionAudioTrack> loaded)
    {
        tracks = std::move(loaded);
        prepare();
        finishLoading();
        ASSERT_EQ(outcomes, std::vector<std::string> { "done" });
        outcomes.clear();
    }

    bool published() const { return *session.sourcesLoaded || session.availableAudioTracks->has_value(); }
};

}

TEST(EditorViewModelTranscriptionPreparation, LoadedTracksArePublishedTogetherWithTheirIDsSorted)
{
    PreparingEditor fixture;
    auto& session = fixture.session;

    fixture.prepare();

    EXPECT_EQ(*session.phase, Phase::loadingAudio);
    EXPECT_TRUE(session.preparationID);
    EXPECT_FALSE(fixture.published());
    fixture.finishLoading();
    EXPECT_EQ(fixture.outcomes, std::vector<std::string> { "done" });
    EXPECT_EQ(*session.availableAudioTrackIDs, (std::vector<std::int32_t> { 1, 2, 3 }));
    EXPECT_EQ(*session.availableAudioTracks, fixture.tracks);
    EXPECT_EQ(session.sourceURL, fixture.editor->project->sourceVideoURL);
    EXPECT_EQ(session.projectID, fixture.editor->project->id);
    EXPECT_TRUE(*session.sourcesLoaded);
    EXPECT_EQ(*session.phase, Phase::idle);
    EXPECT_FALSE(session.preparationID);
}

TEST(EditorViewModelTranscriptionPreparation, OnePreparationAtATimeAndNoneForLoadedSources)
{
    PreparingEditor fixture;
    auto& session = fixture.session;
    fixture.prepare();
    const auto loading = session.preparationID;
    session.errorMessage.set("Shown");

    fixture.prepare();
    fixture.editor->captions().prepareTranscription();

    EXPECT_EQ(fixture.outcomes, std::vector<std::string> { "transcriptionStart.busy" });
    EXPECT_EQ(session.preparationID, loading);
    EXPECT_EQ(*session.errorMessage, "Shown");
    fixture.finishLoading();
    EXPECT_EQ(fixture.loads, 1);

    fixture.outcomes.clear();
    fixture.prepare();
    fixture.editor->captions().prepareTranscription();
    fixture.finishLoading();
    EXPECT_EQ(fixture.outcomes, std::vector<std::string> { "done" });
    EXPECT_EQ(fixture.loads, 1);
    EXPECT_EQ(*session.phase, Phase::idle);
}

TEST(EditorViewModelTranscriptionPreparation, AScreenshotHasNoSourcesToPrepare)
{
    PreparingEditor fixture(MediaKind::screenshot);
    auto& session = fixture.session;
    session.errorMessage.set("Shown");

    fixture.prepare();
    fixture.editor->captions().prepareTranscription();
    fixture.finishLoading();

    EXPECT_EQ(fixture.outcomes, std::vector<std::string> { "transcriptionStart.notReady" });
    EXPECT_EQ(fixture.loads, 0);
    EXPECT_EQ(*session.phase, Phase::idle);
    EXPECT_FALSE(session.preparationID);
    EXPECT_EQ(*session.errorMessage, "Shown");
}

TEST(EditorViewModelTranscriptionPreparation, ALoadThatWentStaleMeanwhilePublishesNothing)
{
    struct Case {
        const char* name;
        std::function<void(PreparingEditor&)> meanwhile;
        // Someone else's preparation owns the session afterwards.
        bool replaced;
    };
    const Case cases[] = {
        { "another source file",
            [](PreparingEditor& fixture) {
                fixture.editor->updateProject([](Project& changed) { changed.sourceVideoURL = Url::fileUrl("/home/me/Videos/Other.mov"); });
            },
            false },
        { "another project", [](PreparingEditor& fixture) { fixture.editor->updateProject([](Project& changed) { changed.id = Uuid::random(); }); },
            false },
        { "another preparation",
            [](PreparingEditor& fixture) {
                fixture.session.preparationID = Uuid::random();
                fixture.session.phase.set(Phase::loadingAudio);
            },
            true },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        PreparingEditor fixture;
        auto& session = fixture.session;
        fixture.prepare();
        testCase.meanwhile(fixture);
        const auto owner = session.preparationID;

        fixture.finishLoading();

        EXPECT_EQ(fixture.outcomes, std::vector<std::string> { "transcriptionStart.notReady" });
        EXPECT_FALSE(fixture.published());
        EXPECT_EQ(*session.errorMessage, std::nullopt);
        EXPECT_EQ(session.preparationID, owner);
        EXPECT_EQ(*session.phase, testCase.replaced ? Phase::loadingAudio : Phase::idle);
    }
}

TEST(EditorViewModelTranscriptionPreparation, AFailedLoadIsReportedOnlyWhenAsked)
{
    for (const bool reportFailure : { true, false }) {
        SCOPED_TRACE(reportFailure ? "reported" : "not reported");
        PreparingEditor fixture;
        fixture.failure = [] { throw TranscriptionEngineFailure(TranscriptionEngineFailure::Kind::invalidMedia); };

        fixture.prepare(std::nullopt, reportFailure);
        fixture.finishLoading();

        EXPECT_EQ(fixture.outcomes, std::vector<std::string> { "engine.invalidMedia" });
        EXPECT_EQ(*fixture.session.errorMessage,
            reportFailure ? std::optional<std::string>("Captions couldn't be generated.") : std::nullopt);
        EXPECT_EQ(*fixture.session.phase, Phase::idle);
        EXPECT_FALSE(fixture.session.preparationID);
        EXPECT_FALSE(fixture.published());
    }
}

TEST(EditorViewModelTranscriptionPreparation, ATimedPreparationGivesUpAndIgnoresTheLateAnswer)
{
    PreparingEditor fixture;
    auto& session = fixture.session;
    fixture.prepare(10.0, true);

    fixture.surroundings.clock.advance(10);
    fixture.surroundings.executor.runUntilIdle();

    EXPECT_EQ(fixture.outcomes, std::vector<std::string> { "transcriptionStart.notReady" });
    EXPECT_EQ(*session.errorMessage, "Wait for the audio to finish loading, then try again.");
    EXPECT_EQ(*session.phase, Phase::idle);
    EXPECT_FALSE(session.preparationID);
    fixture.finishLoading();
    EXPECT_EQ(fixture.outcomes.size(), 1u);
    EXPECT_FALSE(fixture.published());
}

TEST(EditorViewModelTranscriptionPreparation, ACancelledCallerGetsTheCancellationAndNoMessage)
{
    for (const std::optional<double> timeout : { std::optional<double>(10.0), std::optional<double>() }) {
        SCOPED_TRACE(timeout ? "timed" : "untimed");
        PreparingEditor fixture;
        fixture.prepare(timeout, true);

        fixture.caller.request_stop();
        fixture.finishLoading();

        EXPECT_EQ(fixture.outcomes, std::vector<std::string> { "cancelled" });
        EXPECT_EQ(*fixture.session.errorMessage, std::nullopt);
        EXPECT_EQ(*fixture.session.phase, Phase::idle);
        EXPECT_FALSE(fixture.published());
    }
}

TEST(EditorViewModelTranscriptionPreparation, AClosedEditorEndsItsPreparationAsCancelled)
{
    PreparingEditor fixture;
    fixture.prepare();
    const std::weak_ptr<EditorViewModel> weakEditor = fixture.editor;

    fixture.editor.reset();
    fixture.surroundings.executor.runUntilIdle();
    fixture.finishLoading();

    EXPECT_TRUE(weakEditor.expired());
    EXPECT_EQ(fixture.outcomes, std::vector<std::string> { "cancelled" });
}

TEST(EditorViewModelTranscriptionPreparation, TheInspectorsLoadShowsItsFailureAfresh)
{
    PreparingEditor fixture;
    fixture.session.errorMessage.set("No speech detected.");

    // The application's loader until this build can read audio tracks.
    fixture.editor->captions().prepareTranscription();
    EXPECT_EQ(*fixture.session.errorMessage, std::nullopt);
    fixture.finishLoading();

    EXPECT_EQ(*fixture.session.errorMessage, "Captions couldn't be generated.");
    EXPECT_FALSE(fixture.published());
    EXPECT_EQ(*fixture.session.phase, Phase::idle);
}

TEST(EditorViewModelTranscriptionPreparation, TheApplicationsLoaderNeverInventsTracks)
{
    struct Case {
        const char* name;
        Url media;
        bool cancelled;
        std::string outcome;
    };
    const Case cases[] = {
        { "a file", Url::fileUrl("/home/me/Videos/Demo.mov"), false, "transcription.audioTracksUnavailable" },
        { "not a file", *Url::fromString("https://example.com/Demo.mov"), false, "engine.invalidMedia" },
        { "a cancelled load", Url::fileUrl("/home/me/Videos/Demo.mov"), true, "cancelled" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        std::stop_source source;
        if (testCase.cancelled)
            source.request_stop();
        std::exception_ptr error;
        try {
            unavailableTranscriptionAudioTracks(testCase.media, source.get_token());
        } catch (...) {
            error = std::current_exception();
        }
        EXPECT_EQ(describe(error), testCase.outcome);
    }
}

TEST(EditorViewModelTranscriptionPreparation, KeptAudioIsCheckedBeforeGenerating)
{
    const auto fiveHours = 5 * 3600.0;
    struct Case {
        const char* name;
        std::vector<Clip> clips;
        std::optional<std::vector<TranscriptionAudioTrack>> tracks;
        std::string outcome;
    };
    Clip reversed = clipOver(0, 2);
    reversed.sourceStart = 3;
    const Case cases[] = {
        { "audible kept audio", { clipOver(0, 12.5) }, std::vector { track(1) }, "done" },
        { "sources not loaded", { clipOver(0, 12.5) }, std::nullopt, "done" },
        { "clips that keep no source time", { clipOver(1, 1.01) }, std::vector { track(1) }, "transcriptionStart.noAudio" },
        { "clips that keep no source time, sources not loaded", { clipOver(1, 1.01) }, std::nullopt, "transcriptionStart.noAudio" },
        { "an empty track list", { clipOver(0, 12.5) }, std::vector<TranscriptionAudioTrack> {}, "transcriptionStart.noAudio" },
        { "kept audio outside every audible range", { clipOver(0, 10) },
            std::vector { track(1, 0, 40, std::vector { timeRange(20, 30) }), track(2, 0, 40, std::vector { timeRange(15, 18) }) },
            "transcriptionStart.noAudio" },
        { "a track starting before 0", { clipOver(0, 12) }, std::vector { track(1, -2, 14.5) }, "done" },
        { "a track without time", { clipOver(0, 12) }, std::vector { track(1, 0, 0) }, "transcript.invalidTimeRange" },
        { "a track of negative time", { clipOver(0, 12) }, std::vector { track(1, 0, -1) }, "transcript.invalidTimeRange" },
        { "an invalid clip", { reversed }, std::vector { track(1) }, "transcript.invalidTimeRange" },
        { "exactly an hour", { clipOver(0, 3600) }, std::vector { track(1, 0, fiveHours) }, "done" },
        { "a little over an hour", { clipOver(0, 3600.01) }, std::vector { track(1, 0, fiveHours) }, "engine.durationLimitExceeded" },
        { "an hour beyond the tracks' span does not count", { clipOver(0, 7200) }, std::vector { track(1, 0, 3600) }, "done" },
        { "silence between audible ranges counts", { clipOver(0, 3601) },
            std::vector { track(1, 0, 3601, std::vector { timeRange(0, 10), timeRange(3590, 3601) }) }, "engine.durationLimitExceeded" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        PreparingEditor fixture(MediaKind::video, testCase.clips);
        fixture.session.availableAudioTracks.set(testCase.tracks);
        std::exception_ptr error;
        try {
            fixture.editor->captions().validateKeptAudioBeforeGeneration();
        } catch (...) {
            error = std::current_exception();
        }
        EXPECT_EQ(describe(error), testCase.outcome);
    }
}

TEST(EditorViewModelTranscriptionPreparation, UncaptionedKeptAudioCountsFromTwoHundredthsOfASecond)
{
    // Recognised source [0, 5] of the track's [0, 12.5].
    const auto transcript = TranscriptDocument(
        TranscriptRecognitionCandidate(testRecognition({ testSegment("Hello", 0, 1) }, testSource(), straightAudioMap(5))));
    struct Case {
        const char* name;
        std::optional<TranscriptDocument> transcript;
        double keptEnd;
        std::vector<TranscriptionAudioTrack> tracks;
        std::function<void(TranscriptEditorSession&)> afterLoading;
        bool uncaptioned;
    };
    const auto nothing = [](TranscriptEditorSession&) { };
    const Case cases[] = {
        { "0.02 s uncovered", transcript, 5.02, { track(1) }, nothing, true },
        { "0.019 s uncovered", transcript, 5.019, { track(1) }, nothing, false },
        { "uncovered but silent", transcript, 12.5, { track(1, 0, 12.5, std::vector { timeRange(0, 4) }) }, nothing, false },
        { "no transcript", std::nullopt, 12.5, { track(1) }, nothing, false },
        { "a track without time", transcript, 12.5, { track(1, 0, 0) }, nothing, false },
        { "sources of another file", transcript, 12.5, { track(1) },
            [](TranscriptEditorSession& session) { session.sourceURL = Url::fileUrl("/home/me/Videos/Other.mov"); }, false },
        { "sources of another project", transcript, 12.5, { track(1) },
            [](TranscriptEditorSession& session) { session.projectID = Uuid::random(); }, false },
        { "sources not loaded", transcript, 12.5, { track(1) },
            [](TranscriptEditorSession& session) { session.sourcesLoaded.set(false); }, false },
        { "sources without tracks", transcript, 12.5, { track(1) },
            [](TranscriptEditorSession& session) { session.availableAudioTracks.set(std::nullopt); }, false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        PreparingEditor fixture(MediaKind::video, { clipOver(0, testCase.keptEnd) }, testCase.transcript);
        fixture.loadSources(testCase.tracks);
        testCase.afterLoading(fixture.session);

        EXPECT_EQ(fixture.editor->captions().hasUncaptionedKeptAudio(), testCase.uncaptioned);
    }
}

TEST(EditorViewModelTranscriptionPreparation, EveryFailureHasItsUserText)
{
    using Engine = TranscriptionEngineFailure::Kind;
    struct Case {
        const char* name;
        std::exception_ptr error;
        const char* text;
    };
    const Case cases[] = {
        { "busy", std::make_exception_ptr(TranscriptionStartError(StartKind::busy)), "Wait for caption generation to finish." },
        { "not ready", std::make_exception_ptr(TranscriptionStartError(StartKind::notReady)),
            "Wait for the audio to finish loading, then try again." },
        { "no audio", std::make_exception_ptr(TranscriptionStartError(StartKind::noAudio)), "No audio in the parts you kept." },
        { "model not ready", std::make_exception_ptr(TranscriptionStartError(StartKind::modelNotReady)),
            "Check speech models in Caption Settings." },
        { "model missing", std::make_exception_ptr(TranscriptionStartError(StartKind::modelMissing)), "Download a speech model first." },
        { "unfinished input", std::make_exception_ptr(TranscriptionStartError(StartKind::unfinishedInput)),
            "Finish the current edit, then try again." },
        { "vocabulary", std::make_exception_ptr(TranscriptionVocabulary::Issue(TranscriptionVocabulary::Issue::Kind::tooManyTerms)),
            "Vocabulary hints: 256 terms max." },
        { "model", std::make_exception_ptr(TranscriptionModelFailure(TranscriptionModelFailure::Kind::modelInUse)),
            "Model in use. Try again after captions finish." },
        { "missing track", std::make_exception_ptr(TranscriptionEngineFailure(Engine::missingAudioTrack)), "Couldn't read the audio." },
        { "over an hour", std::make_exception_ptr(TranscriptionEngineFailure(Engine::durationLimitExceeded)),
            "The parts you kept are over 1 hour. Shorten the edit to caption them." },
        { "no storage", std::make_exception_ptr(TranscriptionEngineFailure(Engine::storageUnavailable)),
            "Not enough storage to prepare audio." },
        { "a work folder of another user",
            std::make_exception_ptr(ScratchDirectoryError(ScratchDirectoryError::Reason::anotherOwner, "/tmp/kestrovane-1000")),
            "Couldn't prepare audio. The scratch folder \"/tmp/kestrovane-1000\" belongs to another user." },
        { "a work folder others may change",
            std::make_exception_ptr(ScratchDirectoryError(ScratchDirectoryError::Reason::writableByOthers, "/run/user/1000/kestrovane")),
            "Couldn't prepare audio. The scratch folder \"/run/user/1000/kestrovane\" can be changed by other users." },
        { "no speech", std::make_exception_ptr(TranscriptionEngineFailure(Engine::noSpeech)), "No speech detected." },
        { "interrupted", std::make_exception_ptr(TranscriptionEngineFailure(Engine::recognitionServiceInterrupted)),
            "Captions stopped unexpectedly. Try again." },
        { "invalid media", std::make_exception_ptr(TranscriptionEngineFailure(Engine::invalidMedia)), "Captions couldn't be generated." },
        { "a transcript error", std::make_exception_ptr(TranscriptError(TranscriptError::Kind::invalidTimeRange)),
            "Captions couldn't be generated." },
        { "anything else", std::make_exception_ptr(std::runtime_error("boom")), "Captions couldn't be generated." },
        { "no error at all", nullptr, "Captions couldn't be generated." },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(EditorCaptions::transcriptionErrorMessage(testCase.error), testCase.text);
    }
}

}
