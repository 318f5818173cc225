#include "app/state/AppState.h"
#include "app/state/exportjobs/AutomationExportJobLedger.h"
#include "app/state/tests/AppStateTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>

namespace kestrovane::appStateAutomationSessionTests {
namespace {

using test::AppStateFixture;

struct Binding {
    std::optional<Uuid> projectID;
    bool registrationPending = false;
    bool awaitingRecordingOutput = false;
    std::optional<Url> awaitedSourceURL;
    bool operator==(const Binding&) const = default;
};

Binding bindingOf(const AppState& state)
{
    const auto& session = state.automationSessionContext;
    return { session.projectID, session.isProjectRegistrationPending, session.isAwaitingRecordingOutput, session.sourceURLAwaitingReplacement };
}

const Uuid projectA = *Uuid::fromString("0A1B2C3D-0000-4000-8000-00000000000A");
const Uuid projectB = *Uuid::fromString("0A1B2C3D-0000-4000-8000-00000000000B");
const Uuid projectC = *Uuid::fromString("0A1B2C3D-0000-4000-8000-00000000000C");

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
    EXPECT_FALSE(fixture.state->automationOwnsNextRecordingCompletion);
    EXPECT_FALSE(fixture.state->automationSuppressesNextRecordingCompletionUI);
    EXPECT_FALSE(fixture.state->automationProjectRegistrationIsPending());
}

TEST(AppStateAutomationSession, EachBindingOperationWritesAllFourBindingFields)
{
    AppStateFixture fixture;
    const auto folder = fixture.folder / "Movies";
    std::filesystem::create_directories(folder);
    std::filesystem::create_symlink(folder, fixture.folder / "Linked");
    const auto linkedMovie = Url::fileUrl((fixture.folder / "Linked" / "." / "Take 1.mov").string());
    const auto resolvedMovie = Url::fileUrl(std::filesystem::canonical(folder).string() + "/Take 1.mov");

    struct Case {
        const char* name;
        std::function<void(AppState&)> bind;
        Binding expected;
        bool pending;
    };
    const Case cases[] = {
        { "pin", [](AppState& state) { state.automationPinProject(projectA); }, { projectA, false, false, std::nullopt }, false },
        { "await registration", [](AppState& state) { state.automationAwaitProjectRegistration(projectA); }, { projectA, true, false, std::nullopt },
            true },
        { "restore to a project", [](AppState& state) { state.automationRestoreProjectSelection(projectA); },
            { projectA, false, false, std::nullopt }, false },
        { "restore to none", [](AppState& state) { state.automationRestoreProjectSelection(std::nullopt); }, {}, false },
        { "await a source", [&](AppState& state) { state.automationAwaitProject(linkedMovie); }, { std::nullopt, false, false, resolvedMovie },
            true },
        { "await recording output", [](AppState& state) { state.automationAwaitRecordingOutput(); }, { std::nullopt, false, true, std::nullopt },
            true },
    };
    // Every operation runs from every other state, so none leaves a field of an earlier one behind.
    for (const auto& before : cases) {
        for (const auto& testCase : cases) {
            SCOPED_TRACE(std::string(before.name) + " then " + testCase.name);
            before.bind(*fixture.state);
            testCase.bind(*fixture.state);
            EXPECT_EQ(bindingOf(*fixture.state), testCase.expected);
            EXPECT_EQ(fixture.state->automationProjectRegistrationIsPending(), testCase.pending);
        }
    }
}

TEST(AppStateAutomationSession, ThePreconditionAnswersInItsOrderAndPinsOnlyAnOpenProject)
{
    const auto unbound = [](AppState&) { };
    const auto pinnedToA = [](AppState& state) { state.automationPinProject(projectA); };
    const auto pendingA = [](AppState& state) { state.automationAwaitProjectRegistration(projectA); };
    const auto awaitingOutput = [](AppState& state) { state.automationAwaitRecordingOutput(); };
    const auto awaitingSource = [](AppState& state) { state.automationAwaitProject(Url::fileUrl("/tmp/Take 2.mov")); };
    const std::string lowerB = "0a1b2c3d-0000-4000-8000-00000000000b";
    const std::string required = "projectId is required; use the id returned by open, shot, stop, or project.info";

    struct Case {
        const char* name;
        std::function<void(AppState&)> setUp;
        std::optional<std::string> requested;
        bool allowsSelection;
        std::set<Uuid> open;
        std::optional<std::string> expected;
        // What the session is bound to afterwards; none: unchanged.
        std::optional<Binding> after;
    };
    const Case cases[] = {
        { "spaces count as none, selection allowed", unbound, "  \n ", true, {}, std::nullopt, std::nullopt },
        { "spaces count as none, selection not allowed", unbound, "  ", false, {}, required, std::nullopt },
        { "no identifier while pinned", pinnedToA, std::nullopt, true, { projectA }, required, std::nullopt },
        { "no identifier while a registration is pending", pendingA, std::nullopt, true, { projectA }, required, std::nullopt },
        { "no identifier while awaiting a source", awaitingSource, std::nullopt, true, {}, required, std::nullopt },
        { "not a UUID", pinnedToA, " x ", false, { projectA }, "projectId is not a valid project id", std::nullopt },
        { "open and pending, the session's own", pendingA, " " + projectA.string() + " ", false, { projectA, projectB }, std::nullopt,
            std::nullopt },
        { "open and pending, another project", pendingA, lowerB, false, { projectA, projectB },
            "another automation project is still opening: " + projectA.string() + "; retry once status reports it open", std::nullopt },
        { "open while awaiting recording output", awaitingOutput, projectB.string(), false, { projectB },
            "another automation project is still opening; retry once status reports it open", std::nullopt },
        { "open, not pending, another project", pinnedToA, lowerB, false, { projectA, projectB }, std::nullopt,
            Binding { projectB, false, false, std::nullopt } },
        { "open, not pending, unbound", unbound, lowerB, false, { projectB }, std::nullopt, Binding { projectB, false, false, std::nullopt } },
        { "open, not pending, the session's own", pinnedToA, projectA.string(), false, { projectA }, std::nullopt, std::nullopt },
        { "not open while awaiting recording output", awaitingOutput, lowerB, false, {}, "the automation project is still opening",
            std::nullopt },
        { "not open while a registration is pending", pendingA, lowerB, false, { projectC }, "the automation project is still opening",
            std::nullopt },
        { "not open, none open, unbound", unbound, lowerB, false, {},
            "projectId is not open: " + projectB.string() + "; no project is open (status.openProjectIds is empty)", std::nullopt },
        { "not open, others open, pinned", pinnedToA, lowerB, true, { projectC, projectA },
            "projectId is not open: " + projectB.string() + "; open projects: " + projectA.string() + ", " + projectC.string()
                + "; selected: " + projectA.string(),
            std::nullopt },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        AppStateFixture fixture;
        AppState& state = *fixture.state;
        testCase.setUp(state);
        const Binding before = bindingOf(state);
        int listed = 0;
        const auto failure = state.automationProjectPreconditionFailure(
            testCase.requested, testCase.allowsSelection, [&](const Uuid& project) { return testCase.open.contains(project); },
            [&] {
                ++listed;
                return std::vector<Uuid>(testCase.open.begin(), testCase.open.end());
            });
        EXPECT_EQ(failure, testCase.expected);
        EXPECT_EQ(bindingOf(state), testCase.after.value_or(before));
        EXPECT_LE(listed, 1);
    }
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
    EXPECT_EQ(state.automationSessionContext.projectID, projectB);
}

TEST(AppStateAutomationSession, AdoptingACompletionKeepsTheFirstFallback)
{
    AppStateFixture fixture;
    AppState& state = *fixture.state;
    state.automationPinProject(projectA);

    EXPECT_FALSE(state.automationAdoptInFlightRecordingCompletion(false, false, projectC));
    EXPECT_EQ(bindingOf(state), (Binding { projectA, false, false, std::nullopt }));
    EXPECT_FALSE(state.automationSessionContext.hasAdoptedRecordingCompletion);
    EXPECT_FALSE(state.automationOwnsNextRecordingCompletion);

    // Without a fallback given, the session's project is the one to go back to.
    EXPECT_TRUE(state.automationAdoptInFlightRecordingCompletion(true, false, std::nullopt));
    EXPECT_EQ(bindingOf(state), (Binding { std::nullopt, false, true, std::nullopt }));
    EXPECT_TRUE(state.automationSessionContext.hasAdoptedRecordingCompletion);
    EXPECT_TRUE(state.automationSessionContext.hasRecordingCompletionFallback);
    EXPECT_EQ(state.automationSessionContext.recordingCompletionFallbackProjectID, projectA);
    EXPECT_TRUE(state.automationOwnsNextRecordingCompletion);
    EXPECT_TRUE(state.automationSuppressesNextRecordingCompletionUI);

    EXPECT_TRUE(state.automationAdoptInFlightRecordingCompletion(false, true, projectC));
    EXPECT_EQ(state.automationSessionContext.recordingCompletionFallbackProjectID, projectA);

    // The completion fails: the session goes back to the first adoption's fallback.
    EXPECT_TRUE(state.automationResolveRecordingCompletionFailure(false));
    EXPECT_EQ(bindingOf(state), (Binding { projectA, false, false, std::nullopt }));
    EXPECT_FALSE(state.automationSessionContext.hasAdoptedRecordingCompletion);
    EXPECT_FALSE(state.automationSessionContext.hasRecordingCompletionFallback);
    EXPECT_FALSE(state.automationSessionContext.recordingCompletionFallbackProjectID);
    EXPECT_FALSE(state.automationOwnsNextRecordingCompletion);
}

TEST(AppStateAutomationSession, AGivenFallbackIsRecordedAtTheFirstAdoption)
{
    AppStateFixture fixture;
    AppState& state = *fixture.state;
    state.automationPinProject(projectA);
    EXPECT_TRUE(state.automationAdoptInFlightRecordingCompletion(false, true, projectC));
    EXPECT_EQ(state.automationSessionContext.recordingCompletionFallbackProjectID, projectC);
}

TEST(AppStateAutomationSession, ResolvingWithoutAdoptionOrOwnershipChangesNothing)
{
    AppStateFixture fixture;
    AppState& state = *fixture.state;
    state.automationAwaitProjectRegistration(projectB);
    state.automationOwnsNextRecordingCompletion = true;
    EXPECT_FALSE(state.automationResolveRecordingCompletionFailure(false));
    EXPECT_EQ(bindingOf(state), (Binding { projectB, true, false, std::nullopt }));
    EXPECT_TRUE(state.automationOwnsNextRecordingCompletion);

    // An owned completion without a recorded fallback goes back to no project.
    EXPECT_TRUE(state.automationResolveRecordingCompletionFailure(true));
    EXPECT_EQ(bindingOf(state), Binding {});
}

TEST(AppStateAutomationSession, DiscardingLetsGoOfOwnershipAndKeepsTheBinding)
{
    AppStateFixture fixture;
    AppState& state = *fixture.state;
    state.automationPinProject(projectA);
    ASSERT_TRUE(state.automationAdoptInFlightRecordingCompletion(true, true, std::nullopt));
    state.automationDiscardTrackedRecordingCompletion();
    EXPECT_EQ(bindingOf(state), (Binding { std::nullopt, false, true, std::nullopt }));
    EXPECT_FALSE(state.automationOwnsNextRecordingCompletion);
    EXPECT_FALSE(state.automationSuppressesNextRecordingCompletionUI);
    EXPECT_FALSE(state.automationSessionContext.hasAdoptedRecordingCompletion);
    EXPECT_FALSE(state.automationSessionContext.hasRecordingCompletionFallback);
    EXPECT_FALSE(state.automationSessionContext.recordingCompletionFallbackProjectID);
    EXPECT_FALSE(state.automationResolveRecordingCompletionFailure(false));
}

}
}
