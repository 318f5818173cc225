#include "app/state/automation/session/tests/AutomationSessionBindingValues.h"
#include "app/state/flows/recording/RecordingCompletionFlow.h"
#include "app/state/tests/AppStateTestSupport.h"

#include <gtest/gtest.h>

namespace kestrovane::recordingCompletionFlowAutomationTests {
namespace {

using test::AppStateFixture;
using test::bindingProjectA;
using test::bindingProjectB;
using test::bindingProjectC;
using test::valuesOf;

using Binding = test::AutomationSessionBindingValues;

TEST(RecordingCompletionFlowAutomation, AdoptingACompletionKeepsTheFirstFallback)
{
    AppStateFixture fixture;
    AppState& state = *fixture.state;
    state.automationBinding().pinProject(bindingProjectA);

    EXPECT_FALSE(state.recordingCompletion().automationAdoptInFlightRecordingCompletion(false, false, bindingProjectC));
    EXPECT_EQ(valuesOf(state.automationBinding()), (Binding { bindingProjectA, false, false, std::nullopt }));
    EXPECT_FALSE(state.recordingCompletion().automationAdoption().adopted);
    EXPECT_FALSE(state.recordingCompletion().automationClaim().owned);

    // Without a fallback given, the session's project is the one to go back to.
    EXPECT_TRUE(state.recordingCompletion().automationAdoptInFlightRecordingCompletion(true, false, std::nullopt));
    EXPECT_EQ(valuesOf(state.automationBinding()), (Binding { std::nullopt, false, true, std::nullopt }));
    EXPECT_TRUE(state.recordingCompletion().automationAdoption().adopted);
    EXPECT_TRUE(state.recordingCompletion().automationAdoption().hasFallback);
    EXPECT_EQ(state.recordingCompletion().automationAdoption().fallbackProjectID, bindingProjectA);
    EXPECT_TRUE(state.recordingCompletion().automationClaim().owned);
    EXPECT_TRUE(state.recordingCompletion().automationClaim().quiet);

    EXPECT_TRUE(state.recordingCompletion().automationAdoptInFlightRecordingCompletion(false, true, bindingProjectC));
    EXPECT_EQ(state.recordingCompletion().automationAdoption().fallbackProjectID, bindingProjectA);

    // The completion fails: the session goes back to the first adoption's fallback.
    EXPECT_TRUE(state.recordingCompletion().automationResolveRecordingCompletionFailure(false));
    EXPECT_EQ(valuesOf(state.automationBinding()), (Binding { bindingProjectA, false, false, std::nullopt }));
    EXPECT_FALSE(state.recordingCompletion().automationAdoption().adopted);
    EXPECT_FALSE(state.recordingCompletion().automationAdoption().hasFallback);
    EXPECT_FALSE(state.recordingCompletion().automationAdoption().fallbackProjectID);
    EXPECT_FALSE(state.recordingCompletion().automationClaim().owned);
}

TEST(RecordingCompletionFlowAutomation, AGivenFallbackIsRecordedAtTheFirstAdoption)
{
    AppStateFixture fixture;
    AppState& state = *fixture.state;
    state.automationBinding().pinProject(bindingProjectA);
    EXPECT_TRUE(state.recordingCompletion().automationAdoptInFlightRecordingCompletion(false, true, bindingProjectC));
    EXPECT_EQ(state.recordingCompletion().automationAdoption().fallbackProjectID, bindingProjectC);
}

TEST(RecordingCompletionFlowAutomation, ResolvingWithoutAdoptionOrOwnershipChangesNothing)
{
    AppStateFixture fixture;
    AppState& state = *fixture.state;
    state.automationBinding().awaitProjectRegistration(bindingProjectB);
    state.recordingCompletion().setAutomationClaim({ .owned = true });
    EXPECT_FALSE(state.recordingCompletion().automationResolveRecordingCompletionFailure(false));
    EXPECT_EQ(valuesOf(state.automationBinding()), (Binding { bindingProjectB, true, false, std::nullopt }));
    EXPECT_TRUE(state.recordingCompletion().automationClaim().owned);

    // An owned completion without a recorded fallback goes back to no project.
    EXPECT_TRUE(state.recordingCompletion().automationResolveRecordingCompletionFailure(true));
    EXPECT_EQ(valuesOf(state.automationBinding()), Binding {});
}

TEST(RecordingCompletionFlowAutomation, DiscardingLetsGoOfOwnershipAndKeepsTheBinding)
{
    AppStateFixture fixture;
    AppState& state = *fixture.state;
    state.automationBinding().pinProject(bindingProjectA);
    ASSERT_TRUE(state.recordingCompletion().automationAdoptInFlightRecordingCompletion(true, true, std::nullopt));
    state.recordingCompletion().automationDiscardTrackedRecordingCompletion();
    EXPECT_EQ(valuesOf(state.automationBinding()), (Binding { std::nullopt, false, true, std::nullopt }));
    EXPECT_FALSE(state.recordingCompletion().automationClaim().owned);
    EXPECT_FALSE(state.recordingCompletion().automationClaim().quiet);
    EXPECT_FALSE(state.recordingCompletion().automationAdoption().adopted);
    EXPECT_FALSE(state.recordingCompletion().automationAdoption().hasFallback);
    EXPECT_FALSE(state.recordingCompletion().automationAdoption().fallbackProjectID);
    EXPECT_FALSE(state.recordingCompletion().automationResolveRecordingCompletionFailure(false));
}

}
}
