#include "app/editor/captions/TranscriptEditorSession.h"
#include "app/editor/tests/TranscriptGenerationTestSupport.h"
#include "app/model/tests/TranscriptTestSupport.h"
#include "platform/exec/Clock.h"

#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace transcriptEditorSessionTests {

using namespace kestrovane;
using namespace kestrovane::test;
using Phase = TranscriptEditorSession::Phase;
using Cause = TranscriptGenerationCancellation;

namespace {

const std::string projectChanged = "Stopped because the project changed.";

struct SessionFixture {
    ManualClock clock;
    MainExecutor executor { clock };
    std::unique_ptr<TranscriptEditorSession> session = std::make_unique<TranscriptEditorSession>();
    int notifications = 0;
    Connection counting = session->objectWillChange().connect([this] { ++notifications; });
};

// A session with a generation running.
struct RunningGeneration : SessionFixture {
    TestGeneration generation { *session, executor };
};

TranscriptCaptionCue::ID someCue()
{
    return { Uuid::random(), Uuid::random(), Uuid::random() };
}

void selectSomething(TranscriptEditorSession& session)
{
    session.selectedCaptionID.set(Uuid::random());
    session.selectedCueID.set(someCue());
}

void expectNothingSelectedOrShown(const TranscriptEditorSession& session)
{
    EXPECT_EQ(*session.errorMessage, std::nullopt);
    EXPECT_EQ(*session.selectedCaptionID, std::nullopt);
    EXPECT_EQ(*session.selectedCueID, std::nullopt);
}

CaptionInsertionDraft someDraft()
{
    return { Uuid::random(), Uuid::random(), Uuid::random(), timeRange(1, 2), "New" };
}

}

TEST(TranscriptEditorSession, StartsIdleWithNothingLoadedSelectedShownOrPending)
{
    TranscriptEditorSession session;
    EXPECT_TRUE(session.availableAudioTrackIDs->empty());
    EXPECT_EQ(*session.availableAudioTracks, std::nullopt);
    EXPECT_EQ(*session.phase, Phase::idle);
    EXPECT_EQ(*session.progress, std::nullopt);
    EXPECT_EQ(*session.subtitleExportMessage, std::nullopt);
    EXPECT_FALSE(*session.sourcesLoaded);
    EXPECT_FALSE(*session.isCaptionMode);
    expectNothingSelectedOrShown(session);
    EXPECT_EQ(*session.selectionRequestID, 0);
    EXPECT_EQ(*session.inspectorRevealRequestID, 0);
    EXPECT_EQ(*session.textEditingRequestID, 0);
    EXPECT_EQ(*session.captionDraft, std::nullopt);

    EXPECT_EQ(session.captionOperationErrorMessage, std::nullopt);
    EXPECT_EQ(session.subtitleExportErrorMessage, std::nullopt);
    EXPECT_EQ(session.generationCompletion, nullptr);
    EXPECT_EQ(session.operationID, std::nullopt);
    EXPECT_EQ(session.preparationID, std::nullopt);
    EXPECT_EQ(session.externalPreparationID, std::nullopt);
    EXPECT_FALSE(session.cancelExternalPreparation);
    EXPECT_FALSE(session.operation);
    EXPECT_EQ(session.sourceURL, std::nullopt);
    EXPECT_EQ(session.projectID, std::nullopt);
    EXPECT_FALSE(session.captionTextEdit);
    EXPECT_EQ(session.captionAppearanceBeforeEdit, std::nullopt);
    EXPECT_FALSE(session.captionTextUndoTask);
    EXPECT_EQ(session.compositionCaptionID, std::nullopt);
    EXPECT_FALSE(session.commitComposition);
    EXPECT_FALSE(session.hasMarkedCaptionText);
    EXPECT_FALSE(session.isFinishingComposition);
    EXPECT_EQ(session.pendingCancellationMessage, std::nullopt);
}

// Observers hear of a change before it happens, so they still read the value it replaces.
TEST(TranscriptEditorSession, AnnouncesEachChangeOfAPublishedPropertyBeforeIt)
{
    TranscriptEditorSession session;
    std::vector<std::optional<Uuid>> seenBefore;
    const auto connection = session.objectWillChange().connect([&] { seenBefore.push_back(*session.selectedCaptionID); });
    const auto first = Uuid::random();
    session.selectedCaptionID.set(first);
    session.selectedCaptionID.set(Uuid::random());
    session.captionOperationErrorMessage = "Caption couldn't be saved.";
    EXPECT_EQ(seenBefore, (std::vector<std::optional<Uuid>> { std::nullopt, first }));
}

// Each sequence of cancels stops the task; the first cause stays, and only a reason given before any
// other cancel is shown once the generation has finished.
TEST(TranscriptEditorSession, CancellingKeepsTheFirstCauseAndTheFirstReason)
{
    using Step = std::variant<std::string, Cause>;
    struct Case {
        const char* name;
        std::vector<Step> steps;
        Cause cause;
        std::optional<std::string> shownAfterFinish;
    };
    const Case cases[] = {
        { "a reason", { projectChanged }, Cause::sourceChanged, projectChanged },
        { "a second reason while cancelling", { projectChanged, std::string("Another reason.") }, Cause::sourceChanged,
            projectChanged },
        { "a reason after a cancel by the user", { Cause::user, projectChanged }, Cause::user, std::nullopt },
        { "the editor closing", { Cause::editorClosed }, Cause::editorClosed, std::nullopt },
        { "the user, then the editor closing", { Cause::user, Cause::editorClosed }, Cause::user, std::nullopt },
        { "a reason, then the editor closing", { projectChanged, Cause::editorClosed }, Cause::sourceChanged, projectChanged },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        RunningGeneration running;
        auto& session = *running.session;
        session.progress.set(0.4);
        for (const auto& step : testCase.steps)
            std::visit([&](const auto& argument) { session.cancel(argument); }, step);

        EXPECT_TRUE(running.generation.stopRequested());
        EXPECT_EQ(*session.phase, Phase::cancelling);
        EXPECT_EQ(running.generation.completion->cancellation, testCase.cause);
        EXPECT_EQ(session.pendingCancellationMessage, testCase.shownAfterFinish);
        EXPECT_EQ(*session.errorMessage, std::nullopt);
        // The task winds down by itself: the generation stays current until it finishes.
        EXPECT_EQ(session.operationID, running.generation.operationID);
        EXPECT_EQ(session.generationCompletion, running.generation.completion);
        EXPECT_EQ(*session.progress, 0.4);

        session.finish(running.generation.operationID);
        EXPECT_EQ(*session.phase, Phase::idle);
        EXPECT_EQ(*session.progress, std::nullopt);
        EXPECT_EQ(session.operationID, std::nullopt);
        EXPECT_FALSE(session.operation);
        EXPECT_EQ(session.generationCompletion, nullptr);
        EXPECT_EQ(*session.errorMessage, testCase.shownAfterFinish);
        // The stop is typed exactly when its message says the project changed.
        EXPECT_EQ(session.stopCause, testCase.shownAfterFinish ? std::optional(Cause::sourceChanged) : std::nullopt);
        EXPECT_EQ(session.pendingCancellationMessage, std::nullopt);
        // The completion itself is left to its task, which delivers the outcome.
        EXPECT_FALSE(running.generation.completion->isFinished());
    }
}

TEST(TranscriptEditorSession, CancellingWithoutAGenerationOrAClaimChangesNothing)
{
    for (const Phase phase : { Phase::idle, Phase::loadingAudio }) {
        SCOPED_TRACE(static_cast<int>(phase));
        SessionFixture fixture;
        auto& session = *fixture.session;
        session.phase.set(phase);
        session.showCaptionOperationError("Caption couldn't be saved.");
        fixture.notifications = 0;
        session.cancel(projectChanged);
        session.cancel(Cause::user);
        session.cancel(Cause::editorClosed);
        EXPECT_EQ(fixture.notifications, 0);
        EXPECT_EQ(*session.phase, phase);
        EXPECT_EQ(*session.errorMessage, "Caption couldn't be saved.");
        EXPECT_EQ(session.pendingCancellationMessage, std::nullopt);
    }

    // A generation that has finished is not stopped again.
    RunningGeneration finished;
    finished.session->finish(finished.generation.operationID);
    finished.session->cancel(projectChanged);
    finished.session->cancel(Cause::user);
    EXPECT_FALSE(finished.generation.stopRequested());
    EXPECT_EQ(finished.generation.completion->cancellation, std::nullopt);
    EXPECT_EQ(*finished.session->phase, Phase::idle);
    EXPECT_EQ(*finished.session->errorMessage, std::nullopt);
}

// An automation job preparing the source outside the session hears every cause; its claim is its own
// to remove.
TEST(TranscriptEditorSession, CancellingStopsAnExternalPreparationAndLeavesItsClaim)
{
    for (const bool generating : { false, true }) {
        SCOPED_TRACE(generating ? "while generating" : "idle");
        SessionFixture fixture;
        auto& session = *fixture.session;
        std::optional<TestGeneration> generation;
        if (generating)
            generation.emplace(session, fixture.executor);
        const auto claim = Uuid::random();
        std::vector<Cause> heard;
        session.externalPreparationID = claim;
        session.cancelExternalPreparation = [&](Cause cause) { heard.push_back(cause); };

        session.cancel(projectChanged);
        session.cancel(Cause::user);
        session.sourceDidChange();

        // A reason stops something only while a generation runs; a cause always reaches the preparation.
        EXPECT_EQ(heard, generating ? (std::vector { Cause::sourceChanged, Cause::user, Cause::sourceChanged })
                                    : (std::vector { Cause::user, Cause::sourceChanged }));
        EXPECT_EQ(session.externalPreparationID, claim);
        EXPECT_TRUE(session.cancelExternalPreparation);
        EXPECT_EQ(*session.phase, generating ? Phase::cancelling : Phase::idle);
    }
}

TEST(TranscriptEditorSession, AFinishOfAnotherGenerationChangesNothing)
{
    RunningGeneration running;
    auto& session = *running.session;
    session.progress.set(0.5);
    session.cancel(projectChanged);
    running.notifications = 0;
    session.finish(Uuid::random());
    EXPECT_EQ(running.notifications, 0);
    EXPECT_EQ(*session.phase, Phase::cancelling);
    EXPECT_EQ(*session.progress, 0.5);
    EXPECT_TRUE(session.operation);
    EXPECT_EQ(session.operationID, running.generation.operationID);
    EXPECT_EQ(*session.errorMessage, std::nullopt);
    EXPECT_EQ(session.pendingCancellationMessage, projectChanged);

    // Nor does any finish once no generation is current.
    SessionFixture idle;
    idle.session->finish(Uuid::random());
    EXPECT_EQ(idle.notifications, 0);
}

TEST(TranscriptEditorSession, AStopThatEndsTheGenerationAtOnceLeavesTheSessionIdle)
{
    RunningGeneration running;
    auto& session = *running.session;
    std::stop_callback endsAtOnce(running.generation.task.get_token(), [&] { session.finish(running.generation.operationID); });
    session.cancel(projectChanged);
    EXPECT_EQ(*session.phase, Phase::idle);
    EXPECT_EQ(*session.errorMessage, projectChanged);
    EXPECT_FALSE(session.operation);
}

TEST(TranscriptEditorSession, ASourceChangeForgetsTheSourceTheSelectionAndTheUnfiledEdits)
{
    SessionFixture fixture;
    auto& session = *fixture.session;
    selectSomething(session);
    session.captionDraft.set(someDraft());
    session.availableAudioTrackIDs.set({ 1, 2 });
    session.availableAudioTracks.set(std::vector { TranscriptionAudioTrack { .id = 1, .duration = 4, .channelCount = 2 } });
    session.sourcesLoaded.set(true);
    session.sourceURL = Url::fileUrl("/tmp/take.mov");
    session.projectID = Uuid::random();
    session.preparationID = Uuid::random();
    session.phase.set(Phase::loadingAudio);
    session.compositionCaptionID = Uuid::random();
    session.commitComposition = [] { return true; };
    session.hasMarkedCaptionText = true;
    const auto document = helloWorldDocument();
    session.captionTextEdit = CaptionTextEdit { Uuid::random(), Uuid::random(), document, document };
    std::stop_source textUndoTask;
    session.captionTextUndoTask = textUndoTask;
    session.captionAppearanceBeforeEdit = CaptionAppearance();
    // What a source change leaves alone.
    session.isCaptionMode.set(true);
    session.selectionRequestID.set(3);
    session.inspectorRevealRequestID.set(4);
    session.textEditingRequestID.set(5);
    const auto claim = Uuid::random();
    session.externalPreparationID = claim;
    session.isFinishingComposition = true;
    session.pendingCancellationMessage = projectChanged;

    session.sourceDidChange();

    EXPECT_EQ(*session.phase, Phase::idle);
    EXPECT_EQ(session.preparationID, std::nullopt);
    EXPECT_FALSE(*session.sourcesLoaded);
    EXPECT_TRUE(session.availableAudioTrackIDs->empty());
    EXPECT_EQ(*session.availableAudioTracks, std::nullopt);
    EXPECT_EQ(session.sourceURL, std::nullopt);
    EXPECT_EQ(session.projectID, std::nullopt);
    expectNothingSelectedOrShown(session);
    EXPECT_EQ(*session.captionDraft, std::nullopt);
    EXPECT_EQ(session.compositionCaptionID, std::nullopt);
    EXPECT_FALSE(session.commitComposition);
    EXPECT_FALSE(session.hasMarkedCaptionText);
    EXPECT_TRUE(textUndoTask.stop_requested());
    EXPECT_FALSE(session.captionTextUndoTask);
    EXPECT_FALSE(session.captionTextEdit);
    EXPECT_EQ(session.captionAppearanceBeforeEdit, std::nullopt);

    EXPECT_TRUE(*session.isCaptionMode);
    EXPECT_EQ(*session.selectionRequestID, 3);
    EXPECT_EQ(*session.inspectorRevealRequestID, 4);
    EXPECT_EQ(*session.textEditingRequestID, 5);
    EXPECT_EQ(session.externalPreparationID, claim);
    EXPECT_TRUE(session.isFinishingComposition);
    EXPECT_EQ(session.pendingCancellationMessage, projectChanged);
}

// Only a caption operation's or a subtitle export's message still on display is withdrawn; a
// generation's message shown after it stays, as does one shown on its own.
TEST(TranscriptEditorSession, SourceAndRecognitionChangesWithdrawOnlyStaleMessagesStillOnDisplay)
{
    const std::string generationError = "Model file not found.";
    struct Case {
        const char* name;
        std::function<void(TranscriptEditorSession&)> show;
        std::optional<std::string> shownAfter;
    };
    const Case cases[] = {
        { "a caption operation's message", [](auto& session) { session.showCaptionOperationError("Caption couldn't be saved."); },
            std::nullopt },
        { "a subtitle export's message",
            [](auto& session) {
                session.subtitleExportErrorMessage = "Couldn't export subtitles.";
                session.errorMessage.set("Couldn't export subtitles.");
            },
            std::nullopt },
        { "a generation's message", [&](auto& session) { session.errorMessage.set(generationError); }, generationError },
        { "a generation's message shown after a caption operation's",
            [&](auto& session) {
                session.showCaptionOperationError("Caption couldn't be saved.");
                session.subtitleExportErrorMessage = "Couldn't export subtitles.";
                session.errorMessage.set(generationError);
            },
            generationError },
    };
    for (const bool sourceChange : { true, false }) {
        for (const auto& testCase : cases) {
            SCOPED_TRACE(std::string(sourceChange ? "source: " : "recognition: ") + testCase.name);
            TranscriptEditorSession session;
            testCase.show(session);
            session.subtitleExportMessage.set("Subtitles exported.");
            if (sourceChange)
                session.sourceDidChange();
            else
                session.recognitionDidChange();
            EXPECT_EQ(*session.errorMessage, testCase.shownAfter);
            EXPECT_EQ(*session.subtitleExportMessage, std::nullopt);
            EXPECT_EQ(session.captionOperationErrorMessage, std::nullopt);
            EXPECT_EQ(session.subtitleExportErrorMessage, std::nullopt);
        }
    }
}

TEST(TranscriptEditorSession, ASourceChangeDuringAGenerationStopsItAndItStaysCancellingUntilItFinishes)
{
    RunningGeneration running;
    auto& session = *running.session;
    selectSomething(session);
    // The project change hook's order: the reason first, then the source change.
    session.cancel(projectChanged);
    session.sourceDidChange();
    EXPECT_TRUE(running.generation.stopRequested());
    EXPECT_EQ(*session.phase, Phase::cancelling);
    EXPECT_EQ(running.generation.completion->cancellation, Cause::sourceChanged);
    EXPECT_EQ(*session.selectedCaptionID, std::nullopt);
    EXPECT_EQ(session.stopCause, std::nullopt) << "recorded with the message, once the generation has wound down";
    session.finish(running.generation.operationID);
    EXPECT_EQ(*session.phase, Phase::idle);
    EXPECT_EQ(*session.errorMessage, projectChanged);
    EXPECT_EQ(session.stopCause, Cause::sourceChanged) << "the stop is typed beside its message";

    RunningGeneration uncancelled;
    uncancelled.session->sourceDidChange();
    EXPECT_TRUE(uncancelled.generation.stopRequested());
    EXPECT_EQ(uncancelled.generation.completion->cancellation, Cause::sourceChanged);
    EXPECT_EQ(*uncancelled.session->phase, Phase::cancelling);
    EXPECT_EQ(uncancelled.session->pendingCancellationMessage, std::nullopt);
}

TEST(TranscriptEditorSession, ARecognitionChangeDropsTheSelectionAndDraftButKeepsTheGenerationSourcesAndTypedText)
{
    RunningGeneration running;
    auto& session = *running.session;
    selectSomething(session);
    session.captionDraft.set(someDraft());
    session.sourcesLoaded.set(true);
    session.availableAudioTrackIDs.set({ 1 });
    const auto document = helloWorldDocument();
    session.captionTextEdit = CaptionTextEdit { Uuid::random(), Uuid::random(), document, document };
    session.hasMarkedCaptionText = true;
    session.captionAppearanceBeforeEdit = CaptionAppearance();
    session.showCaptionOperationError("Caption couldn't be saved.");

    session.recognitionDidChange();

    expectNothingSelectedOrShown(session);
    EXPECT_EQ(*session.captionDraft, std::nullopt);
    EXPECT_EQ(*session.phase, Phase::preparing);
    EXPECT_EQ(session.operationID, running.generation.operationID);
    EXPECT_FALSE(running.generation.stopRequested());
    EXPECT_TRUE(*session.sourcesLoaded);
    EXPECT_EQ(*session.availableAudioTrackIDs, std::vector<std::int32_t> { 1 });
    EXPECT_TRUE(session.captionTextEdit);
    EXPECT_TRUE(session.hasMarkedCaptionText);
    EXPECT_TRUE(session.captionAppearanceBeforeEdit);
}

TEST(TranscriptEditorSession, GoingAwayStopsItsRemainingTasks)
{
    for (const bool finishedBefore : { false, true }) {
        SCOPED_TRACE(finishedBefore ? "finished" : "running");
        RunningGeneration running;
        std::stop_source textUndoTask;
        running.session->captionTextUndoTask = textUndoTask;
        if (finishedBefore)
            running.session->finish(running.generation.operationID);
        running.session.reset();
        EXPECT_EQ(running.generation.stopRequested(), !finishedBefore);
        EXPECT_TRUE(textUndoTask.stop_requested());
    }
}

}
