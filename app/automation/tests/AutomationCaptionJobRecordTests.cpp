#include "app/automation/AutomationCaptionJobRecord.h"

#include "app/editor/captions/EditorCaptions.h"
#include "app/editor/tests/EditorTestSupport.h"
#include "app/editor/tests/TranscriptGenerationTestSupport.h"
#include "app/editor/captions/TranscriptEditorSession.h"
#include "app/model/tests/TranscriptTestSupport.h"

#include <gtest/gtest.h>

namespace kestrovane::automationCaptionJobRecordTests {

using namespace kestrovane;
using namespace kestrovane::test;
using State = AutomationCaptionJobRecord::State;
using Outcome = TranscriptGenerationOutcome;
using Cause = TranscriptGenerationCancellation;

namespace {

// A job whose editor runs a generation installed the way the editor's start installs one.
struct GeneratingJob {
    EditorSurroundings surroundings;
    std::shared_ptr<EditorViewModel> editor = surroundings.open(
        transcribableProject(*surroundings.preferences.defaults, MediaKind::video, { clipOver(0, 10) }, std::nullopt));
    TranscriptEditorSession& session = editor->captions().transcriptSession();
    TestGeneration generation { session, surroundings.executor };
    AutomationCaptionJobRecord record { Uuid::random(), Uuid::random() };

    GeneratingJob()
    {
        editor->captions().transcriptGenerationTicket() = editor->captions().makeTranscriptGenerationTicket(testSource(), true);
        record.preparation = std::stop_source();
        record.started(generation.operationID, editor);
    }
};

}

TEST(AutomationCaptionJobRecordTests, ANewJobIsPreparing)
{
    AutomationCaptionJobRecord record(Uuid::random(), Uuid::random());
    AutomationCaptionJobRecord other(record.projectID, record.jobID);
    EXPECT_EQ(record.state(), State::preparing);
    EXPECT_FALSE(record.terminal());
    EXPECT_NE(record.claimID, other.claimID);
    EXPECT_EQ(rawValue(State::cancelling), "cancelling");
}

TEST(AutomationCaptionJobRecordTests, FinishRecordsTheOutcomeOnceAndLetsGoOfTheRun)
{
    struct Case {
        const char* name;
        Outcome outcome;
        State state;
        std::optional<std::string> code;
        std::optional<TranscriptGenerationDisposition> disposition;
        std::optional<bool> captionsEnabled;
    };
    const std::vector<Case> cases {
        { "installed", { Outcome::Installed { TranscriptGenerationDisposition::staged, false } }, State::completed, std::nullopt,
            TranscriptGenerationDisposition::staged, false },
        { "failed", { Outcome::Failed { "caption_no_audio" } }, State::failed, "caption_no_audio", std::nullopt, std::nullopt },
        { "cancelled by the user", { Outcome::Cancelled { Cause::user } }, State::cancelled, "caption_cancelled", std::nullopt, std::nullopt },
        { "cancelled as the source changed", { Outcome::Cancelled { Cause::sourceChanged } }, State::cancelled, "caption_source_changed",
            std::nullopt, std::nullopt },
        { "cancelled as the editor closed", { Outcome::Cancelled { Cause::editorClosed } }, State::cancelled, "caption_editor_closed",
            std::nullopt, std::nullopt },
        { "invalidated", { Outcome::Invalidated {} }, State::failed, "caption_source_changed", std::nullopt, std::nullopt },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        GeneratingJob job;
        job.record.finish(testCase.outcome);
        EXPECT_EQ(job.record.state(), testCase.state);
        EXPECT_TRUE(job.record.terminal());
        EXPECT_EQ(job.record.code, testCase.code);
        EXPECT_EQ(job.record.disposition, testCase.disposition);
        EXPECT_EQ(job.record.captionsEnabled, testCase.captionsEnabled);
        EXPECT_TRUE(job.record.editor.expired());
        EXPECT_FALSE(job.record.preparation);

        job.record.finish({ Outcome::Installed { TranscriptGenerationDisposition::adopted, true } });
        EXPECT_EQ(job.record.state(), testCase.state);
        EXPECT_EQ(job.record.code, testCase.code);
        EXPECT_EQ(job.record.disposition, testCase.disposition);
    }
}

TEST(AutomationCaptionJobRecordTests, CancellingAGeneratingJobStopsTheEditorsRun)
{
    GeneratingJob job;
    EXPECT_EQ(job.record.state(), State::generating);
    job.record.cancel();
    EXPECT_EQ(job.record.storedState, State::cancelling);
    EXPECT_EQ(job.record.state(), State::cancelling);
    EXPECT_FALSE(job.editor->captions().transcriptGenerationTicket());
    EXPECT_TRUE(job.generation.stopRequested());
    EXPECT_EQ(job.generation.completion->cancellation, Cause::user);
    EXPECT_EQ(*job.session.phase, TranscriptEditorSession::Phase::cancelling);
    // The preparation is over once generation runs; the outcome ends the job.
    EXPECT_FALSE(job.record.preparation->stop_requested());
    job.record.finish({ Outcome::Cancelled { Cause::user } });
    EXPECT_EQ(job.record.state(), State::cancelled);
    EXPECT_EQ(job.record.code, "caption_cancelled");
}

TEST(AutomationCaptionJobRecordTests, AGeneratingJobReportsCancellingWhileTheSessionCancelsItsRun)
{
    GeneratingJob job;
    job.session.cancel(Cause::sourceChanged);
    EXPECT_EQ(job.record.storedState, State::generating);
    EXPECT_EQ(job.record.state(), State::cancelling);
    // Being cancelled already, a cancel changes nothing.
    job.record.cancel();
    EXPECT_EQ(job.record.storedState, State::generating);
    EXPECT_EQ(job.generation.completion->cancellation, Cause::sourceChanged);
    EXPECT_TRUE(job.editor->captions().transcriptGenerationTicket());
}

TEST(AutomationCaptionJobRecordTests, CancellingAJobWhoseRunIsNoLongerCurrentWaitsForItsOutcome)
{
    GeneratingJob job;
    job.session.operationID = Uuid::random();
    job.record.cancel();
    EXPECT_EQ(job.record.state(), State::cancelling);
    EXPECT_FALSE(job.generation.stopRequested());
    EXPECT_TRUE(job.editor->captions().transcriptGenerationTicket());
    EXPECT_FALSE(job.record.preparationCancellation);
}

TEST(AutomationCaptionJobRecordTests, CancellingAPreparingJobStopsItsPreparationWithTheFirstCause)
{
    AutomationCaptionJobRecord record(Uuid::random(), Uuid::random());
    std::stop_source preparation;
    record.preparation = preparation;
    record.cancelPreparation(Cause::sourceChanged);
    record.cancel();
    record.cancelPreparation(Cause::editorClosed);
    EXPECT_EQ(record.state(), State::cancelling);
    EXPECT_TRUE(preparation.stop_requested());
    EXPECT_EQ(record.preparationCancellation, Cause::sourceChanged);

    AutomationCaptionJobRecord cancelledByAgent(Uuid::random(), Uuid::random());
    cancelledByAgent.cancel();
    EXPECT_EQ(cancelledByAgent.state(), State::cancelling);
    EXPECT_EQ(cancelledByAgent.preparationCancellation, Cause::user);
    // A job being cancelled does not start generating.
    EditorSurroundings surroundings;
    cancelledByAgent.started(Uuid::random(), surroundings.open());
    EXPECT_FALSE(cancelledByAgent.runID);
}

TEST(AutomationCaptionJobRecordTests, AFinishedJobIgnoresCancels)
{
    AutomationCaptionJobRecord record(Uuid::random(), Uuid::random());
    std::stop_source preparation;
    record.preparation = preparation;
    record.finish({ Outcome::Failed { "caption_busy" } });
    record.cancel();
    record.cancelPreparation(Cause::user);
    EXPECT_EQ(record.state(), State::failed);
    EXPECT_FALSE(record.preparationCancellation);
    EXPECT_FALSE(preparation.stop_requested());
}

TEST(AutomationCaptionJobRecordTests, ProgressIsTheCurrentRunsOnly)
{
    AutomationCaptionJobRecord preparing(Uuid::random(), Uuid::random());
    EXPECT_FALSE(preparing.progress());

    GeneratingJob job;
    job.session.progress.set(0.25);
    EXPECT_EQ(job.record.progress(), 0.25);
    // Another run became the session's current one.
    job.session.operationID = Uuid::random();
    EXPECT_FALSE(job.record.progress());

    GeneratingJob finished;
    finished.session.progress.set(0.5);
    finished.record.finish({ Outcome::Installed { TranscriptGenerationDisposition::adopted, true } });
    EXPECT_FALSE(finished.record.progress());
}

}
