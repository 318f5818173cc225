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
    const auto& adoption = fixture.state->recordingCompletion().automationAdoption();
    EXPECT_FALSE(adoption.adopted);
    EXPECT_FALSE(adoption.hasFallback);
    EXPECT_FALSE(adoption.fallbackProjectID);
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

}
}
