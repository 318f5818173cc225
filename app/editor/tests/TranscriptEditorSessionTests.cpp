#include "app/editor/TranscriptEditorSession.h"
#include "app/model/tests/TranscriptTestSupport.h"

#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

using namespace kestrovane;
using Phase = TranscriptEditorSession::Phase;
using Cause = TranscriptGenerationCancellation;

namespace {

const std::string projectChanged = "Stopped because the project changed.";

// A session with a generation running whose task counts the requests to stop it.
struct RunningGeneration {
    std::shared_ptr<TranscriptEditorSession> session = std::make_shared<TranscriptEditorSession>();
    Uuid operationID = Uuid::random();
    std::shared_ptr<int> stopRequests = std::make_shared<int>(0);

    RunningGeneration()
    {
        session->startGeneration(operationID, [stopRequests = stopRequests] { ++*stopRequests; });
    }
};

TranscriptCaptionCue::ID someCue()
{
    return { Uuid::random(), Uuid::random(), Uuid::random() };
}

void selectSomething(TranscriptEditorSession& session)
{
    session.setSelectedCaptionID(Uuid::random());
    session.setSelectedCueID(someCue());
}

void expectNothingSelectedOrShown(const TranscriptEditorSession& session)
{
    EXPECT_EQ(session.errorMessage(), std::nullopt);
    EXPECT_EQ(session.selectedCaptionID(), std::nullopt);
    EXPECT_EQ(session.selectedCueID(), std::nullopt);
}

}

TEST(TranscriptEditorSession, StartsIdleWithNothingSelectedOrShown)
{
    TranscriptEditorSession session;
    EXPECT_EQ(session.phase(), Phase::idle);
    EXPECT_EQ(session.operationID(), std::nullopt);
    EXPECT_EQ(session.generationCancellation(), std::nullopt);
    expectNothingSelectedOrShown(session);
}

TEST(TranscriptEditorSession, AStartedGenerationIsPreparingWithNoMessage)
{
    TranscriptEditorSession session;
    session.showCaptionOperationError("Couldn't split the caption.");
    auto operationID = Uuid::random();
    session.startGeneration(operationID, [] {});
    EXPECT_EQ(session.phase(), Phase::preparing);
    EXPECT_EQ(session.operationID(), operationID);
    EXPECT_EQ(session.errorMessage(), std::nullopt);
    EXPECT_EQ(session.generationCancellation(), std::nullopt);
}

// Each sequence of cancels stops the task once; the first cause stays, and only a reason given before
// any other cancel is shown once the generation has finished.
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
        for (const auto& step : testCase.steps)
            std::visit([&](const auto& argument) { session.cancel(argument); }, step);

        EXPECT_EQ(*running.stopRequests, 1);
        EXPECT_EQ(session.phase(), Phase::cancelling);
        EXPECT_EQ(session.generationCancellation(), testCase.cause);
        EXPECT_EQ(session.pendingCancellationMessage(), testCase.shownAfterFinish);
        EXPECT_EQ(session.errorMessage(), std::nullopt);

        session.finish(running.operationID);
        EXPECT_EQ(session.phase(), Phase::idle);
        EXPECT_EQ(session.operationID(), std::nullopt);
        EXPECT_EQ(session.errorMessage(), testCase.shownAfterFinish);
        EXPECT_EQ(session.pendingCancellationMessage(), std::nullopt);
        EXPECT_EQ(*running.stopRequests, 1);
    }
}

TEST(TranscriptEditorSession, CancellingWithoutAGenerationChangesNothing)
{
    TranscriptEditorSession session;
    session.showCaptionOperationError("Couldn't merge the captions.");
    session.cancel(projectChanged);
    session.cancel(Cause::user);
    session.cancel(Cause::editorClosed);
    EXPECT_EQ(session.phase(), Phase::idle);
    EXPECT_EQ(session.errorMessage(), "Couldn't merge the captions.");
    EXPECT_EQ(session.pendingCancellationMessage(), std::nullopt);
    EXPECT_EQ(session.generationCancellation(), std::nullopt);

    // A generation that has finished is not stopped again.
    RunningGeneration finished;
    finished.session->finish(finished.operationID);
    finished.session->cancel(projectChanged);
    finished.session->cancel(Cause::user);
    EXPECT_EQ(*finished.stopRequests, 0);
    EXPECT_EQ(finished.session->phase(), Phase::idle);
    EXPECT_EQ(finished.session->errorMessage(), std::nullopt);
}

TEST(TranscriptEditorSession, AFinishOfAnotherGenerationIsIgnored)
{
    RunningGeneration running;
    auto& session = *running.session;
    session.cancel(projectChanged);
    session.finish(Uuid::random());
    EXPECT_EQ(session.phase(), Phase::cancelling);
    EXPECT_EQ(session.operationID(), running.operationID);
    EXPECT_EQ(session.errorMessage(), std::nullopt);
    EXPECT_EQ(session.pendingCancellationMessage(), projectChanged);
}

TEST(TranscriptEditorSession, AStopThatEndsTheGenerationAtOnceLeavesTheSessionIdle)
{
    auto session = std::make_shared<TranscriptEditorSession>();
    auto operationID = Uuid::random();
    session->startGeneration(operationID, [session = session.get(), operationID] { session->finish(operationID); });
    session->cancel(projectChanged);
    EXPECT_EQ(session->phase(), Phase::idle);
    EXPECT_EQ(session->errorMessage(), projectChanged);
}

TEST(TranscriptEditorSession, ASourceChangeWithdrawsACaptionErrorAndTheSelection)
{
    TranscriptEditorSession session;
    selectSomething(session);
    session.showCaptionOperationError("Couldn't delete the caption.");
    session.sourceDidChange();
    expectNothingSelectedOrShown(session);
    EXPECT_EQ(session.phase(), Phase::idle);
}

// Only a caption error still on display is withdrawn; a generation's cancellation text shown after it
// stays, as does one shown on its own.
TEST(TranscriptEditorSession, ASourceChangeKeepsAGenerationsMessage)
{
    struct Case {
        const char* name;
        bool captionErrorShownBefore;
    };
    const Case cases[] = {
        { "shown on its own", false },
        { "shown after a caption error", true },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        TranscriptEditorSession session;
        if (testCase.captionErrorShownBefore)
            session.showCaptionOperationError("Couldn't delete the caption.");
        auto operationID = Uuid::random();
        session.startGeneration(operationID, [] {});
        session.cancel(projectChanged);
        session.finish(operationID);
        session.sourceDidChange();
        EXPECT_EQ(session.errorMessage(), projectChanged);
        session.recognitionDidChange();
        EXPECT_EQ(session.errorMessage(), projectChanged);
    }
}

TEST(TranscriptEditorSession, ASourceChangeStopsTheGenerationWhichStaysCancellingUntilItFinishes)
{
    RunningGeneration running;
    auto& session = *running.session;
    selectSomething(session);
    // The project change hook's order: the reason first, then the source change.
    session.cancel(projectChanged);
    session.sourceDidChange();
    EXPECT_EQ(*running.stopRequests, 1);
    EXPECT_EQ(session.phase(), Phase::cancelling);
    EXPECT_EQ(session.generationCancellation(), Cause::sourceChanged);
    EXPECT_EQ(session.selectedCaptionID(), std::nullopt);
    session.finish(running.operationID);
    EXPECT_EQ(session.phase(), Phase::idle);
    EXPECT_EQ(session.errorMessage(), projectChanged);

    RunningGeneration uncancelled;
    uncancelled.session->sourceDidChange();
    EXPECT_EQ(*uncancelled.stopRequests, 1);
    EXPECT_EQ(uncancelled.session->generationCancellation(), Cause::sourceChanged);
    EXPECT_EQ(uncancelled.session->phase(), Phase::cancelling);
    EXPECT_EQ(uncancelled.session->pendingCancellationMessage(), std::nullopt);
}

TEST(TranscriptEditorSession, ARecognitionChangeDropsTheSelectionButKeepsTheGeneration)
{
    RunningGeneration running;
    auto& session = *running.session;
    selectSomething(session);
    session.showCaptionOperationError("Couldn't split the caption.");
    session.recognitionDidChange();
    expectNothingSelectedOrShown(session);
    EXPECT_EQ(session.phase(), Phase::preparing);
    EXPECT_EQ(session.operationID(), running.operationID);
    EXPECT_EQ(*running.stopRequests, 0);
}

TEST(TranscriptEditorSession, GoingAwayStopsARunningGenerationOnce)
{
    struct Case {
        const char* name;
        bool cancelledBefore;
        bool finishedBefore;
        int stopRequests;
    };
    const Case cases[] = {
        { "running", false, false, 1 },
        { "already cancelling", true, false, 1 },
        { "finished", false, true, 0 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        RunningGeneration running;
        if (testCase.cancelledBefore)
            running.session->cancel(Cause::user);
        if (testCase.finishedBefore)
            running.session->finish(running.operationID);
        running.session.reset();
        EXPECT_EQ(*running.stopRequests, testCase.stopRequests);
    }
}

TEST(TranscriptGenerationCancellation, OnlyTheRawValuesAreCauses)
{
    struct Case {
        const char* name;
        std::string text;
        std::optional<Cause> cause;
    };
    const Case cases[] = {
        { "user", "user", Cause::user },
        { "source changed", "sourceChanged", Cause::sourceChanged },
        { "editor closed", "editorClosed", Cause::editorClosed },
        { "the automation failure code", "caption_source_changed", std::nullopt },
        { "another spelling", "SourceChanged", std::nullopt },
        { "empty", "", std::nullopt },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(enumFromRawValue<Cause>(testCase.text), testCase.cause);
        if (testCase.cause)
            EXPECT_EQ(rawValue(*testCase.cause), testCase.text);
    }
}

TEST(TranscriptEditorSession, ASourceChangeDropsUnfiledCaptionEditsAndARecognitionChangeOnlyTheDraft)
{
    for (const bool sourceChanged : { true, false }) {
        SCOPED_TRACE(sourceChanged ? "source" : "recognition");
        TranscriptEditorSession session;
        const auto document = helloWorldDocument();
        session.setCaptionDraft(CaptionInsertionDraft { Uuid::random(), Uuid::random(), Uuid::random(), timeRange(1, 2), "New" });
        session.setCaptionTextEdit(CaptionTextEdit { Uuid::random(), Uuid::random(), document, document });
        session.setHasMarkedCaptionText(true);
        session.setCaptionAppearanceBeforeEdit(CaptionAppearance());

        if (sourceChanged)
            session.sourceDidChange();
        else
            session.recognitionDidChange();

        EXPECT_FALSE(session.captionDraft().has_value());
        EXPECT_EQ(session.captionTextEdit().has_value(), !sourceChanged);
        EXPECT_EQ(session.hasMarkedCaptionText(), !sourceChanged);
        EXPECT_EQ(session.captionAppearanceBeforeEdit().has_value(), !sourceChanged);
    }
}
