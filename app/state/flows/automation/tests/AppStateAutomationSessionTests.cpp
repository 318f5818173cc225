#include "app/state/automation/session/tests/AutomationSessionBindingValues.h"
#include "app/state/exportjobs/AutomationExportJobLedger.h"
#include "app/state/flows/recording/RecordingCompletionFlow.h"
#include "app/state/tests/AppStateTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace kestrovane::appStateAutomationSessionTests {
namespace {

using test::AppStateFixture;

using Binding = test::AutomationSessionBindingValues;

Binding bindingOf(const AppState& state)
{
    return test::valuesOf(state.automationBinding());
}

const Uuid& projectA = test::bindingProjectA;
const Uuid& projectB = test::bindingProjectB;
const Uuid& projectC = test::bindingProjectC;

TEST(AppStateAutomationSession, TheContextStartsUnboundWithNothingOwned)
{
    AppStateFixture fixture;
    const auto& session = fixture.state->automationSessionContext;
    EXPECT_EQ(bindingOf(*fixture.state), Binding {});
    EXPECT_FALSE(fixture.state->automationExportJobs().exportJob());
    EXPECT_TRUE(fixture.state->automationExportJobs().exportJobsByID().empty());
    EXPECT_TRUE(session.captionJobsByID.empty());
    EXPECT_FALSE(session.isStoppingRecording);
    EXPECT_FALSE(session.hasAdoptedRecordingCompletion);
    EXPECT_FALSE(session.hasRecordingCompletionFallback);
    EXPECT_FALSE(session.recordingCompletionFallbackProjectID);
    EXPECT_TRUE(session.recordingMarkers.markers.empty());
    EXPECT_FALSE(session.recordingKeptDuration);
    EXPECT_FALSE(fixture.state->recordingCompletion().automationClaim().owned);
    EXPECT_FALSE(fixture.state->recordingCompletion().automationClaim().quiet);
    EXPECT_FALSE(fixture.state->automationBinding().projectRegistrationIsPending());
}

TEST(AppStateAutomationSession, ThePreconditionAsksTheEditorWindowsByDefault)
{
    AppStateFixture fixture;
    AppState& state = *fixture.state;
    EXPECT_EQ(state.automationProjectPreconditionFailure(projectB.string(), false),
        "projectId is not open: " + projectB.string() + "; no project is open (status.openProjectIds is empty)");

    Project shown(Url::fileUrl((fixture.folder / "take.mov").string()), 3, *fixture.preferences.defaults);
    shown.id = projectB;
    fixture.editorWindows.shownProjects.push_back(shown);
    fixture.editorWindows.registeredEditors[projectB] = nullptr;
    fixture.editorWindows.registeredEditors[projectA] = nullptr;
    EXPECT_EQ(state.automationProjectPreconditionFailure(projectC.string(), false),
        "projectId is not open: " + projectC.string() + "; open projects: " + projectA.string() + ", " + projectB.string());
    EXPECT_EQ(state.automationProjectPreconditionFailure(projectB.string(), false), std::nullopt);
    EXPECT_EQ(state.automationBinding().projectID(), projectB);
}

TEST(AppStateAutomationSession, AdoptingACompletionKeepsTheFirstFallback)
{
    AppStateFixture fixture;
    AppState& state = *fixture.state;
    state.automationBinding().pinProject(projectA);

    EXPECT_FALSE(state.automationAdoptInFlightRecordingCompletion(false, false, projectC));
    EXPECT_EQ(bindingOf(state), (Binding { projectA, false, false, std::nullopt }));
    EXPECT_FALSE(state.automationSessionContext.hasAdoptedRecordingCompletion);
    EXPECT_FALSE(state.recordingCompletion().automationClaim().owned);

    // Without a fallback given, the session's project is the one to go back to.
    EXPECT_TRUE(state.automationAdoptInFlightRecordingCompletion(true, false, std::nullopt));
    EXPECT_EQ(bindingOf(state), (Binding { std::nullopt, false, true, std::nullopt }));
    EXPECT_TRUE(state.automationSessionContext.hasAdoptedRecordingCompletion);
    EXPECT_TRUE(state.automationSessionContext.hasRecordingCompletionFallback);
    EXPECT_EQ(state.automationSessionContext.recordingCompletionFallbackProjectID, projectA);
    EXPECT_TRUE(state.recordingCompletion().automationClaim().owned);
    EXPECT_TRUE(state.recordingCompletion().automationClaim().quiet);

    EXPECT_TRUE(state.automationAdoptInFlightRecordingCompletion(false, true, projectC));
    EXPECT_EQ(state.automationSessionContext.recordingCompletionFallbackProjectID, projectA);

    // The completion fails: the session goes back to the first adoption's fallback.
    EXPECT_TRUE(state.automationResolveRecordingCompletionFailure(false));
    EXPECT_EQ(bindingOf(state), (Binding { projectA, false, false, std::nullopt }));
    EXPECT_FALSE(state.automationSessionContext.hasAdoptedRecordingCompletion);
    EXPECT_FALSE(state.automationSessionContext.hasRecordingCompletionFallback);
    EXPECT_FALSE(state.automationSessionContext.recordingCompletionFallbackProjectID);
    EXPECT_FALSE(state.recordingCompletion().automationClaim().owned);
}

TEST(AppStateAutomationSession, AGivenFallbackIsRecordedAtTheFirstAdoption)
{
    AppStateFixture fixture;
    AppState& state = *fixture.state;
    state.automationBinding().pinProject(projectA);
    EXPECT_TRUE(state.automationAdoptInFlightRecordingCompletion(false, true, projectC));
    EXPECT_EQ(state.automationSessionContext.recordingCompletionFallbackProjectID, projectC);
}

TEST(AppStateAutomationSession, ResolvingWithoutAdoptionOrOwnershipChangesNothing)
{
    AppStateFixture fixture;
    AppState& state = *fixture.state;
    state.automationBinding().awaitProjectRegistration(projectB);
    state.recordingCompletion().setAutomationClaim({ .owned = true });
    EXPECT_FALSE(state.automationResolveRecordingCompletionFailure(false));
    EXPECT_EQ(bindingOf(state), (Binding { projectB, true, false, std::nullopt }));
    EXPECT_TRUE(state.recordingCompletion().automationClaim().owned);

    // An owned completion without a recorded fallback goes back to no project.
    EXPECT_TRUE(state.automationResolveRecordingCompletionFailure(true));
    EXPECT_EQ(bindingOf(state), Binding {});
}

TEST(AppStateAutomationSession, DiscardingLetsGoOfOwnershipAndKeepsTheBinding)
{
    AppStateFixture fixture;
    AppState& state = *fixture.state;
    state.automationBinding().pinProject(projectA);
    ASSERT_TRUE(state.automationAdoptInFlightRecordingCompletion(true, true, std::nullopt));
    state.automationDiscardTrackedRecordingCompletion();
    EXPECT_EQ(bindingOf(state), (Binding { std::nullopt, false, true, std::nullopt }));
    EXPECT_FALSE(state.recordingCompletion().automationClaim().owned);
    EXPECT_FALSE(state.recordingCompletion().automationClaim().quiet);
    EXPECT_FALSE(state.automationSessionContext.hasAdoptedRecordingCompletion);
    EXPECT_FALSE(state.automationSessionContext.hasRecordingCompletionFallback);
    EXPECT_FALSE(state.automationSessionContext.recordingCompletionFallbackProjectID);
    EXPECT_FALSE(state.automationResolveRecordingCompletionFailure(false));
}

}
}
