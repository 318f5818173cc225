#include "app/editor/captions/EditorCaptions.h"
#include "app/editor/captions/TranscriptEditorSession.h"
#include "app/editor/tests/EditorTestSupport.h"
#include "app/editor/tests/TranscriptGenerationTestSupport.h"
#include "app/model/tests/TranscriptTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace editorCaptionsTranscriptHandOffTests {

using namespace kestrovane;
using namespace kestrovane::test;
using Role = TranscriptSource::Role;
using Phase = TranscriptEditorSession::Phase;

namespace {

const std::string digestA(64, 'a');
const std::string digestB(64, 'b');

TranscriptSource microphone(const std::string& digest = digestA)
{
    return testSource({ 1 }, Role::microphone, digest);
}

TranscriptSource bothTracks()
{
    return testSource({ 1, 2 }, Role::mixed, digestA);
}

TranscriptRecognitionCandidate recognitionOf(const TranscriptSource& source, const char* text = "Hi there")
{
    return TranscriptRecognitionCandidate(testRecognition({ testSegment(text, 0, 1.5) }, source));
}

TranscriptDocument documentFrom(const TranscriptSource& source)
{
    return TranscriptDocument(recognitionOf(source, "Hello"));
}

// An editor of this project's video, with its clips and optional transcript and nothing to save.
struct HandOffEditor {
    EditorSurroundings surroundings;
    std::shared_ptr<EditorViewModel> editor;
    TranscriptEditorSession& session;

    explicit HandOffEditor(std::optional<TranscriptDocument> transcript = std::nullopt, std::vector<Clip> clips = { clipOver(0, 12.5) },
        MediaKind mediaKind = MediaKind::video)
        : editor(surroundings.open(
              transcribableProject(*surroundings.preferences.defaults, mediaKind, std::move(clips), std::move(transcript))))
        , session(editor->captions().transcriptSession())
    {
    }

    void editFirstCaption(const char* text)
    {
        auto document = *editor->project->transcript;
        document.replaceCaption(document.captions()[0].replacingText(text));
        editor->updateProject([&](Project& changed) { changed.transcript = document; });
    }
};

}

TEST(EditorViewModelTranscriptHandOff, ATicketFreezesWhatTheGenerationRunsFor)
{
    struct Case {
        const char* name;
        std::optional<TranscriptDocument> transcript;
        TranscriptSource source;
        bool allowsAudioTrackReplacement;
    };
    const Case cases[] = {
        { "no transcript yet", std::nullopt, microphone(), false },
        { "the transcript's own source", documentFrom(microphone()), microphone(), false },
        { "other tracks of the same media", documentFrom(microphone()), bothTracks(), true },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        HandOffEditor fixture(testCase.transcript, { clipOver(4, 6), clipOver(0, 2) });
        auto& editor = *fixture.editor;

        const auto ticket = editor.captions().makeTranscriptGenerationTicket(testCase.source, testCase.allowsAudioTrackReplacement);

        EXPECT_EQ(editor.captions().transcriptGenerationTicket(), ticket);
        EXPECT_EQ(ticket.source, testCase.source);
        EXPECT_EQ(ticket.sourceURL, editor.project->sourceVideoURL);
        EXPECT_EQ(ticket.keptSourceRanges, (std::vector { timeRange(0, 2), timeRange(4, 6) }));
        EXPECT_EQ(ticket.baseline, testCase.transcript);
        EXPECT_EQ(ticket.allowsAudioTrackReplacement, testCase.allowsAudioTrackReplacement);
        // Each start gets a ticket of its own.
        EXPECT_NE(editor.captions().makeTranscriptGenerationTicket(testCase.source, testCase.allowsAudioTrackReplacement).id, ticket.id);
    }
}

TEST(EditorViewModelTranscriptHandOff, ATicketIsRefusedForWhatTheProjectCannotTake)
{
    struct Case {
        const char* name;
        MediaKind mediaKind;
        std::optional<TranscriptDocument> transcript;
        std::vector<Clip> clips;
        TranscriptSource source;
        bool allowsAudioTrackReplacement;
        TranscriptError::Kind error;
    };
    Clip reversed = clipOver(0, 2);
    reversed.sourceStart = 3;
    Clip negative = clipOver(0, 2);
    negative.sourceStart = -1;
    Clip infinite = clipOver(0, 2);
    infinite.sourceEnd = std::numeric_limits<double>::infinity();
    Clip notANumber = clipOver(0, 2);
    notANumber.sourceStart = std::nan("");
    const auto incompatible = TranscriptError::Kind::incompatibleSource;
    const auto invalidRange = TranscriptError::Kind::invalidTimeRange;
    const Case cases[] = {
        { "a screenshot", MediaKind::screenshot, std::nullopt, { clipOver(0, 2) }, microphone(), true, incompatible },
        { "another project's source", MediaKind::video, std::nullopt, { clipOver(0, 2) },
            TranscriptSource(Uuid::random(), { 1 }, Role::microphone, digestA), true, incompatible },
        { "other tracks without replacement", MediaKind::video, documentFrom(microphone()), { clipOver(0, 2) }, bothTracks(), false,
            incompatible },
        { "other media", MediaKind::video, documentFrom(microphone()), { clipOver(0, 2) }, microphone(digestB), true, incompatible },
        { "a clip ending before it starts", MediaKind::video, std::nullopt, { reversed }, microphone(), true, invalidRange },
        { "a clip starting before 0", MediaKind::video, std::nullopt, { negative }, microphone(), true, invalidRange },
        { "a clip without end", MediaKind::video, std::nullopt, { infinite }, microphone(), true, invalidRange },
        { "a clip starting nowhere", MediaKind::video, std::nullopt, { notANumber }, microphone(), true, invalidRange },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        HandOffEditor fixture(testCase.transcript, testCase.clips, testCase.mediaKind);
        auto& editor = *fixture.editor;
        const TranscriptGenerationTicket earlier { Uuid::random(), microphone(), editor.project->sourceVideoURL, {}, std::nullopt, true };
        editor.captions().transcriptGenerationTicket() = earlier;

        EXPECT_EQ(transcriptFailure([&] { editor.captions().makeTranscriptGenerationTicket(testCase.source, testCase.allowsAudioTrackReplacement); }),
            testCase.error);
        EXPECT_EQ(editor.captions().transcriptGenerationTicket(), earlier);
    }
}

TEST(EditorViewModelTranscriptHandOff, AFirstTranscriptIsAdoptedAndSwitchesCaptionsOnUntilUndone)
{
    HandOffEditor fixture;
    auto& editor = *fixture.editor;
    const auto ticket = editor.captions().makeTranscriptGenerationTicket(microphone(), true);
    const auto result = recognitionOf(microphone());

    EXPECT_EQ(editor.captions().finishTranscriptGenerationDisposition(ticket, result), TranscriptGenerationDisposition::adopted);

    EXPECT_EQ(editor.project->transcript, TranscriptDocument(result));
    EXPECT_TRUE(editor.project->captionsEnabled);
    EXPECT_FALSE(editor.captions().transcriptGenerationTicket());
    EXPECT_EQ(editor.undoManager().undoActionName(), "Captions");
    ASSERT_TRUE(editor.performUndo());
    EXPECT_FALSE(editor.project->transcript);
    EXPECT_FALSE(editor.project->captionsEnabled);
}

TEST(EditorViewModelTranscriptHandOff, AResultBesideExistingCaptionsIsAlwaysStaged)
{
    struct Case {
        const char* name;
        TranscriptSource source;
        const char* editedText;
    };
    const Case cases[] = {
        { "untouched captions, same source", microphone(), nullptr },
        // The ticket absorbs the edit: the same source may still replace the edited captions.
        { "captions edited during the run", microphone(), "Howdy" },
        { "other tracks of the same media", bothTracks(), nullptr },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        HandOffEditor fixture(documentFrom(microphone()));
        auto& editor = *fixture.editor;
        const TestGeneration generation(fixture.session, fixture.surroundings.executor);
        const auto ticket = editor.captions().makeTranscriptGenerationTicket(testCase.source, true);
        if (testCase.editedText)
            fixture.editFirstCaption(testCase.editedText);
        ASSERT_EQ(editor.captions().transcriptGenerationTicket(), ticket);
        EXPECT_FALSE(generation.stopRequested());
        const auto before = *editor.project->transcript;
        const auto result = recognitionOf(testCase.source);

        EXPECT_EQ(editor.captions().finishTranscriptGenerationDisposition(ticket, result), TranscriptGenerationDisposition::staged);

        EXPECT_EQ(editor.project->transcript->captions(), before.captions());
        EXPECT_EQ(editor.project->transcript->recognition(), before.recognition());
        EXPECT_EQ(editor.project->transcript->pendingRecognition(), result);
        EXPECT_FALSE(editor.captions().transcriptGenerationTicket());
        EXPECT_EQ(editor.undoManager().undoActionName(), "Captions");
    }
}

TEST(EditorViewModelTranscriptHandOff, AResultNoLongerWantedChangesNothing)
{
    struct Case {
        const char* name;
        std::function<void(EditorViewModel&, const TranscriptGenerationTicket&)> meanwhile;
    };
    const Case cases[] = {
        { "the ticket was cleared", [](EditorViewModel& editor, const auto&) { editor.captions().transcriptGenerationTicket().reset(); } },
        { "another generation started",
            [](EditorViewModel& editor, const auto&) { editor.captions().makeTranscriptGenerationTicket(microphone(), true); } },
        { "the ticket names another project",
            [](EditorViewModel& editor, const auto&) {
                editor.captions().transcriptGenerationTicket()->source = TranscriptSource(Uuid::random(), { 1 }, Role::microphone, digestA);
            } },
        { "the ticket names another file",
            [](EditorViewModel& editor, const auto&) { editor.captions().transcriptGenerationTicket()->sourceURL = Url::fileUrl("/tmp/other.mov"); } },
        { "a replacement is already waiting",
            [](EditorViewModel& editor, const auto&) {
                // Written while the ticket is away, so that the change hook leaves it stored.
                auto ticket = std::exchange(editor.captions().transcriptGenerationTicket(), std::nullopt);
                auto document = *editor.project->transcript;
                document.stageReplacementRecognition(recognitionOf(microphone(), "Earlier"));
                editor.updateProject([&](Project& changed) { changed.transcript = document; });
                editor.captions().transcriptGenerationTicket() = ticket;
            } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        HandOffEditor fixture(documentFrom(microphone()));
        auto& editor = *fixture.editor;
        const auto ticket = editor.captions().makeTranscriptGenerationTicket(microphone(), true);
        testCase.meanwhile(editor, ticket);
        const Project before = *editor.project;
        const auto storedTicket = editor.captions().transcriptGenerationTicket();
        const bool couldUndo = editor.undoManager().canUndo();

        EXPECT_EQ(editor.captions().finishTranscriptGenerationDisposition(ticket, recognitionOf(microphone())), std::nullopt);

        EXPECT_EQ(editor.project->transcript, before.transcript);
        EXPECT_EQ(editor.project->captionsEnabled, before.captionsEnabled);
        EXPECT_EQ(editor.captions().transcriptGenerationTicket(), storedTicket);
        EXPECT_EQ(editor.undoManager().canUndo(), couldUndo);
    }
}

TEST(EditorViewModelTranscriptHandOff, AResultFromAnotherSourceIsRefusedAndChangesNothing)
{
    struct Case {
        const char* name;
        std::optional<TranscriptDocument> transcript;
        TranscriptSource ticketSource;
        bool allowsAudioTrackReplacement;
        TranscriptSource resultSource;
    };
    const Case cases[] = {
        { "not the ticket's source", documentFrom(microphone()), microphone(), true, bothTracks() },
        { "not the ticket's source, first transcript", std::nullopt, microphone(), true, microphone(digestB) },
        { "not the transcript's source without replacement", documentFrom(microphone()), bothTracks(), false, bothTracks() },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        HandOffEditor fixture(testCase.transcript);
        auto& editor = *fixture.editor;
        const TranscriptGenerationTicket ticket { Uuid::random(), testCase.ticketSource, editor.project->sourceVideoURL,
            { timeRange(0, 12.5) }, testCase.transcript, testCase.allowsAudioTrackReplacement };
        editor.captions().transcriptGenerationTicket() = ticket;
        const Uuid selected = Uuid::random();
        fixture.session.selectedCaptionID.set(selected);
        const Project before = *editor.project;

        EXPECT_EQ(transcriptFailure([&] { editor.captions().finishTranscriptGenerationDisposition(ticket, recognitionOf(testCase.resultSource)); }),
            TranscriptError::Kind::incompatibleSource);

        EXPECT_EQ(editor.project->transcript, before.transcript);
        EXPECT_EQ(editor.project->captionsEnabled, before.captionsEnabled);
        EXPECT_EQ(editor.captions().transcriptGenerationTicket(), ticket);
        EXPECT_EQ(*fixture.session.selectedCaptionID, selected);
        EXPECT_FALSE(editor.undoManager().canUndo());
    }
}

TEST(EditorViewModelTranscriptHandOff, AChangeTheTicketCannotAbsorbStopsTheRun)
{
    HandOffEditor fixture(documentFrom(microphone()));
    auto& editor = *fixture.editor;
    const TestGeneration generation(fixture.session, fixture.surroundings.executor);
    const auto ticket = editor.captions().makeTranscriptGenerationTicket(microphone(), true);
    auto document = *editor.project->transcript;
    document.stageReplacementRecognition(recognitionOf(microphone(), "Earlier"));

    editor.updateProject([&](Project& changed) { changed.transcript = document; });

    EXPECT_FALSE(editor.captions().transcriptGenerationTicket());
    EXPECT_TRUE(generation.stopRequested());
    fixture.session.finish(generation.operationID);
    EXPECT_EQ(*fixture.session.errorMessage, "Stopped because the project changed.");
    EXPECT_EQ(editor.captions().finishTranscriptGenerationDisposition(ticket, recognitionOf(microphone())), std::nullopt);
}

TEST(EditorViewModelTranscriptHandOff, ASaveMovingTheSourceKeepsTheRunTheSourcesAndTheHistory)
{
    HandOffEditor fixture(documentFrom(microphone()));
    auto& editor = *fixture.editor;
    auto& session = fixture.session;
    const Url oldURL = editor.project->sourceVideoURL;
    const Url savedURL = Url::fileUrl("/home/me/Projects/Demo.kestrovane/media/Demo Take.mov");
    const std::vector<TranscriptionAudioTrack> tracks { { .id = 1, .startTime = 0, .duration = 12.5, .channelCount = 2 } };
    session.availableAudioTracks.set(tracks);
    session.availableAudioTrackIDs.set({ 1 });
    session.sourceURL = oldURL;
    session.projectID = editor.project->id;
    session.sourcesLoaded.set(true);
    editor.captions().discardPendingTranscriptRecognition();
    fixture.editFirstCaption("Howdy");
    editor.captions().updateTranscriptTiming(editor.project->transcript->captions()[0].id, timeRange(0, 0.75));
    const TestGeneration generation(session, fixture.surroundings.executor);
    const auto ticket = editor.captions().makeTranscriptGenerationTicket(microphone(), true);
    session.preparationID = Uuid::random();
    const auto undoName = editor.undoManager().undoActionName();

    editor.captions().rebaseProjectSourceURLAfterSave(savedURL);

    EXPECT_EQ(editor.project->sourceVideoURL, savedURL);
    EXPECT_FALSE(editor.captions().isRebasingSavedSourceURL());
    EXPECT_FALSE(generation.stopRequested());
    EXPECT_EQ(*session.phase, Phase::preparing);
    EXPECT_FALSE(session.preparationID);
    ASSERT_TRUE(editor.captions().transcriptGenerationTicket());
    EXPECT_EQ(editor.captions().transcriptGenerationTicket()->sourceURL, savedURL);
    EXPECT_EQ(session.sourceURL, savedURL);
    EXPECT_TRUE(*session.sourcesLoaded);
    EXPECT_EQ(*session.availableAudioTracks, tracks);
    EXPECT_EQ(editor.undoManager().undoActionName(), undoName);
    EXPECT_EQ(editor.captions().finishTranscriptGenerationDisposition(ticket, recognitionOf(microphone())), TranscriptGenerationDisposition::staged);
    ASSERT_TRUE(editor.performUndo());
    EXPECT_EQ(editor.project->sourceVideoURL, savedURL);
    EXPECT_FALSE(editor.project->transcript->pendingRecognition());
}

TEST(EditorViewModelTranscriptHandOff, ARebaseWithoutARunEndsAPreparationOfTheOldName)
{
    HandOffEditor fixture;
    auto& editor = *fixture.editor;
    auto& session = fixture.session;
    const Url otherURL = Url::fileUrl("/home/me/Videos/Other.mov");
    session.sourceURL = otherURL;
    session.preparationID = Uuid::random();
    session.phase.set(Phase::loadingAudio);
    const Url savedURL = Url::fileUrl("/home/me/Projects/Demo.kestrovane/media/Demo Take.mov");

    editor.captions().rebaseProjectSourceURLAfterSave(savedURL);

    EXPECT_EQ(*session.phase, Phase::idle);
    EXPECT_FALSE(session.preparationID);
    // Sources loaded for another file stay theirs.
    EXPECT_EQ(session.sourceURL, otherURL);
    EXPECT_FALSE(editor.undoManager().canUndo());
}

TEST(EditorViewModelTranscriptHandOff, TimingEditsAndDiscardsAreCaptionSteps)
{
    HandOffEditor fixture(documentFrom(microphone()));
    auto& editor = *fixture.editor;
    const Uuid captionID = editor.project->transcript->captions()[0].id;

    EXPECT_EQ(transcriptFailure([&] { editor.captions().updateTranscriptTiming(Uuid::random(), timeRange(0, 1)); }),
        TranscriptError::Kind::unknownSegment);
    editor.captions().discardPendingTranscriptRecognition();
    EXPECT_FALSE(editor.undoManager().canUndo());

    editor.captions().updateTranscriptTiming(captionID, timeRange(0.25, 1.25));
    EXPECT_EQ(editor.project->transcript->caption(captionID).audioRange, timeRange(0.25, 1.25));
    EXPECT_EQ(editor.undoManager().undoActionName(), "Captions");

    auto document = *editor.project->transcript;
    document.stageReplacementRecognition(recognitionOf(microphone()));
    editor.updateProject([&](Project& changed) { changed.transcript = document; });
    editor.captions().discardPendingTranscriptRecognition();
    EXPECT_FALSE(editor.project->transcript->pendingRecognition());
    ASSERT_TRUE(editor.performUndo());
    EXPECT_TRUE(editor.project->transcript->pendingRecognition());
}

TEST(EditorViewModelTranscriptHandOff, WithoutATranscriptTimingFailsAndDiscardDoesNothing)
{
    HandOffEditor fixture;
    auto& editor = *fixture.editor;

    EXPECT_EQ(transcriptFailure([&] { editor.captions().updateTranscriptTiming(Uuid::random(), timeRange(0, 1)); }),
        TranscriptError::Kind::unknownSegment);
    editor.captions().discardPendingTranscriptRecognition();
    EXPECT_FALSE(editor.project->transcript);
    EXPECT_FALSE(editor.undoManager().canUndo());
}

}
