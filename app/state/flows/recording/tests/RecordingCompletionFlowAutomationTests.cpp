#include "app/state/automation/session/tests/AutomationSessionBindingValues.h"
#include "app/state/flows/recording/RecordingCompletionFlow.h"
#include "app/state/tests/AppStateTestSupport.h"

#include <gtest/gtest.h>

namespace kestrovane::recordingCompletionFlowAutomationTests {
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

TEST(RecordingCompletionFlowAutomation, AdoptingACompletionKeepsTheFirstFallback)
{
    AppStateFixture fixture;
    AppState& state = *fixture.state;
    state.automationBinding().pinProject(projectA);

    EXPECT_FALSE(state.recordingCompletion().automationAdoptInFlightRecordingCompletion(false, false, projectC));
    EXPECT_EQ(bindingOf(state), (Binding { projectA, false, false, std::nullopt }));
    EXPECT_FALSE(state.automationSessionContext.hasAdoptedRecordingCompletion);
    EXPECT_FALSE(state.recordingCompletion().automationClaim().owned);

    // Without a fallback given, the session's project is the one to go back to.
    EXPECT_TRUE(state.recordingCompletion().automationAdoptInFlightRecordingCompletion(true, false, std::nullopt));
    EXPECT_EQ(bindingOf(state), (Binding { std::nullopt, false, true, std::nullopt }));
    EXPECT_TRUE(state.automationSessionContext.hasAdoptedRecordingCompletion);
    EXPECT_TRUE(state.automationSessionContext.hasRecordingCompletionFallback);
    EXPECT_EQ(state.automationSessionContext.recordingCompletionFallbackProjectID, projectA);
    EXPECT_TRUE(state.recordingCompletion().automationClaim().owned);
    EXPECT_TRUE(state.recordingCompletion().automationClaim().quiet);

    EXPECT_TRUE(state.recordingCompletion().automationAdoptInFlightRecordingCompletion(false, true, projectC));
    EXPECT_EQ(state.automationSessionContext.recordingCompletionFallbackProjectID, projectA);

    // The completion fails: the session goes back to the first adoption's fallback.
    EXPECT_TRUE(state.recordingCompletion().automationResolveRecordingCompletionFailure(false));
    EXPECT_EQ(bindingOf(state), (Binding { projectA, false, false, std::nullopt }));
    EXPECT_FALSE(state.automationSessionContext.hasAdoptedRecordingCompletion);
    EXPECT_FALSE(state.automationSessionContext.hasRecordingCompletionFallback);
    EXPECT_FALSE(state.automationSessionContext.recordingCompletionFallbackProjectID);
    EXPECT_FALSE(state.recordingCompletion().automationClaim().owned);
}

TEST(RecordingCompletionFlowAutomation, AGivenFallbackIsRecordedAtTheFirstAdoption)
{
    AppStateFixture fixture;
    AppState& state = *fixture.state;
    state.automationBinding().pinProject(projectA);
    EXPECT_TRUE(state.recordingCompletion().automationAdoptInFlightRecordingCompletion(false, true, projectC));
    EXPECT_EQ(state.automationSessionContext.recordingCompletionFallbackProjectID, projectC);
}

TEST(RecordingCompletionFlowAutomation, ResolvingWithoutAdoptionOrOwnershipChangesNothing)
{
    AppStateFixture fixture;
    AppState& state = *fixture.state;
    state.automationBinding().awaitProjectRegistration(projectB);
    state.recordingCompletion().setAutomationClaim({ .owned = true });
    EXPECT_FALSE(state.recordingCompletion().automationResolveRecordingCompletionFailure(false));
    EXPECT_EQ(bindingOf(state), (Binding { projectB, true, false, std::nullopt }));
    EXPECT_TRUE(state.recordingCompletion().automationClaim().owned);

    // An owned completion without a recorded fallback goes back to no project.
    EXPECT_TRUE(state.recordingCompletion().automationResolveRecordingCompletionFailure(true));
    EXPECT_EQ(bindingOf(state), Binding {});
}

TEST(RecordingCompletionFlowAutomation, DiscardingLetsGoOfOwnershipAndKeepsTheBinding)
{
    AppStateFixture fixture;
    AppState& state = *fixture.state;
    state.automationBinding().pinProject(projectA);
    ASSERT_TRUE(state.recordingCompletion().automationAdoptInFlightRecordingCompletion(true, true, std::nullopt));
    state.recordingCompletion().automationDiscardTrackedRecordingCompletion();
    EXPECT_EQ(bindingOf(state), (Binding { std::nullopt, false, true, std::nullopt }));
    EXPECT_FALSE(state.recordingCompletion().automationClaim().owned);
    EXPECT_FALSE(state.recordingCompletion().automationClaim().quiet);
    EXPECT_FALSE(state.automationSessionContext.hasAdoptedRecordingCompletion);
    EXPECT_FALSE(state.automationSessionContext.hasRecordingCompletionFallback);
    EXPECT_FALSE(state.automationSessionContext.recordingCompletionFallbackProjectID);
    EXPECT_FALSE(state.recordingCompletion().automationResolveRecordingCompletionFailure(false));
}

}
}
