#include "app/ui/editor/captions/InspectorCaptionExternalActions.h"
#include "app/ui/editor/captions/tests/CaptionsTestSupport.h"

#include <gtest/gtest.h>

namespace kestrovane::test {
namespace {

struct ExternalActionsTest : CaptionsFixture {
    InspectorCaptionExternalActions actions = InspectorCaptionExternalActions::live(editor, madeStore, surroundings.executor, settings);
};

TEST_F(ExternalActionsTest, OpenSettingsAsksForTheCaptionsTabEachTime)
{
    actions.openSettings();
    actions.openSettings();
    EXPECT_EQ(openedTabs, (std::vector<std::string> { "transcription", "transcription" }));
}

TEST_F(ExternalActionsTest, GenerateStartsThroughTheEditorAndItsRefusalShowsInTheSession)
{
    actions.generate();
    EXPECT_EQ(session().errorMessage->value_or(""), "Wait for the audio to finish loading, then try again.");
    EXPECT_EQ(*session().phase, TranscriptEditorSession::Phase::idle);
}

TEST_F(ExternalActionsTest, CancelGenerationWithNothingRunningLeavesTheSessionIdle)
{
    int announcements = 0;
    const auto watching = session().objectWillChange().connect([&announcements] { ++announcements; });
    actions.cancelGeneration();
    EXPECT_FALSE(editor->captions().transcriptGenerationTicket());
    EXPECT_EQ(*session().phase, TranscriptEditorSession::Phase::idle);
    EXPECT_EQ(announcements, 0);
}

TEST_F(ExternalActionsTest, CancelModelPreparationActsOnlyOnARunningOperation)
{
    int announcements = 0;
    const auto watching = madeStore->objectWillChange().connect([&announcements] { ++announcements; });
    actions.cancelModelPreparation();
    EXPECT_EQ(announcements, 0) << "nothing runs: not even the state changes";
    EXPECT_EQ(madeStore->state(), TranscriptionModelOperationState::idle);

    madeStore->refreshAvailability();
    ASSERT_TRUE(madeStore->isOperationRunning());
    actions.cancelModelPreparation();
    EXPECT_EQ(madeStore->state(), TranscriptionModelOperationState::cancelling);
    EXPECT_TRUE(runUntilIdle());
}

TEST_F(ExternalActionsTest, PrepareAudioRunsOnTheMainExecutorAndEndsOnce)
{
    // A screenshot has no sources to load, so the load ends at once when it runs.
    auto project = *editor->project;
    project.mediaKind = MediaKind::screenshot;
    editor->project.set(project);
    int ended = 0;
    actions.prepareAudio([&ended] { ++ended; });
    EXPECT_EQ(ended, 0) << "not before the main executor turns";
    surroundings.executor.runUntilIdle();
    EXPECT_EQ(ended, 1);
}

TEST_F(ExternalActionsTest, EveryActionDoesNothingOnceItsEditorAndStoreAreGone)
{
    auto orphaned = InspectorCaptionExternalActions::live(editor, madeStore, surroundings.executor, settings);
    editor.reset();
    surroundings.executor.runUntilIdle();
    madeStore.reset();
    int ended = 0;
    orphaned.prepareAudio([&ended] { ++ended; });
    orphaned.generate();
    orphaned.cancelGeneration();
    orphaned.cancelModelPreparation();
    orphaned.openSettings();
    orphaned.exportSRT();
    surroundings.executor.runUntilIdle();
    EXPECT_EQ(ended, 1) << "the waiting task still ends";
    EXPECT_TRUE(openedTabs.empty());
}

}
}
