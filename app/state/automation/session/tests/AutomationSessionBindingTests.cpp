#include "app/state/automation/session/AutomationSessionBinding.h"
#include "app/state/automation/session/tests/AutomationSessionBindingValues.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>

namespace kestrovane::automationSessionBindingTests {
namespace {

using Binding = test::AutomationSessionBindingValues;

Binding bindingOf(const AutomationSessionBinding& binding)
{
    return test::valuesOf(binding);
}

const Uuid& projectA = test::bindingProjectA;
const Uuid& projectB = test::bindingProjectB;
const Uuid& projectC = test::bindingProjectC;

TEST(AutomationSessionBinding, EachOperationWritesAllFourFields)
{
    test::TemporaryDirectory temporary;
    const auto folder = temporary / "Movies";
    std::filesystem::create_directories(folder);
    std::filesystem::create_symlink(folder, temporary / "Linked");
    const auto linkedMovie = Url::fileUrl((temporary / "Linked" / "." / "Take 1.mov").string());
    const auto resolvedMovie = Url::fileUrl(std::filesystem::canonical(folder).string() + "/Take 1.mov");

    struct Case {
        const char* name;
        std::function<void(AutomationSessionBinding&)> bind;
        Binding expected;
        bool pending;
    };
    const Case cases[] = {
        { "pin", [](AutomationSessionBinding& binding) { binding.pinProject(projectA); }, { projectA, false, false, std::nullopt }, false },
        { "await registration", [](AutomationSessionBinding& binding) { binding.awaitProjectRegistration(projectA); }, { projectA, true, false, std::nullopt },
            true },
        { "restore to a project", [](AutomationSessionBinding& binding) { binding.restoreProjectSelection(projectA); },
            { projectA, false, false, std::nullopt }, false },
        { "restore to none", [](AutomationSessionBinding& binding) { binding.restoreProjectSelection(std::nullopt); }, {}, false },
        { "await a source", [&](AutomationSessionBinding& binding) { binding.awaitProject(linkedMovie); }, { std::nullopt, false, false, resolvedMovie },
            true },
        { "await recording output", [](AutomationSessionBinding& binding) { binding.awaitRecordingOutput(); }, { std::nullopt, false, true, std::nullopt },
            true },
    };
    // Every operation runs from every other state, so none leaves a field of an earlier one behind.
    AutomationSessionBinding binding;
    for (const auto& before : cases) {
        for (const auto& testCase : cases) {
            SCOPED_TRACE(std::string(before.name) + " then " + testCase.name);
            before.bind(binding);
            testCase.bind(binding);
            EXPECT_EQ(bindingOf(binding), testCase.expected);
            EXPECT_EQ(binding.projectRegistrationIsPending(), testCase.pending);
        }
    }
}

TEST(AutomationSessionBinding, ThePreconditionAnswersInItsOrderAndPinsOnlyAnOpenProject)
{
    const auto unbound = [](AutomationSessionBinding&) { };
    const auto pinnedToA = [](AutomationSessionBinding& binding) { binding.pinProject(projectA); };
    const auto pendingA = [](AutomationSessionBinding& binding) { binding.awaitProjectRegistration(projectA); };
    const auto awaitingOutput = [](AutomationSessionBinding& binding) { binding.awaitRecordingOutput(); };
    const auto awaitingSource = [](AutomationSessionBinding& binding) { binding.awaitProject(Url::fileUrl("/tmp/Take 2.mov")); };
    const std::string lowerB = "0a1b2c3d-0000-4000-8000-00000000000b";
    const std::string required = "projectId is required; use the id returned by open, shot, stop, or project.info";

    struct Case {
        const char* name;
        std::function<void(AutomationSessionBinding&)> setUp;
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
        AutomationSessionBinding binding;
        testCase.setUp(binding);
        const Binding before = bindingOf(binding);
        int listed = 0;
        const auto failure = binding.projectPreconditionFailure(
            testCase.requested, testCase.allowsSelection, [&](const Uuid& project) { return testCase.open.contains(project); },
            [&] {
                ++listed;
                return std::vector<Uuid>(testCase.open.begin(), testCase.open.end());
            });
        EXPECT_EQ(failure, testCase.expected);
        EXPECT_EQ(bindingOf(binding), testCase.after.value_or(before));
        EXPECT_LE(listed, 1);
    }
}

}
}

namespace kestrovane::automationSessionBindingCodeTests {
namespace {

// Every refusal the precondition gives has the code an agent tells it by, whatever its details.
TEST(AutomationSessionBinding, EachRefusalOfThePreconditionHasItsCode)
{
    const Uuid requested = Uuid::random();
    const Uuid other = Uuid::random();
    struct Case {
        const char* name;
        std::function<void(AutomationSessionBinding&)> setUp;
        std::optional<std::string> projectID;
        std::set<Uuid> open;
        std::string_view code;
    };
    const Case cases[] = {
        { "no identifier", [](AutomationSessionBinding& binding) { binding.pinProject(Uuid::random()); }, std::nullopt, {}, "invalid_arguments" },
        { "not a UUID", [](AutomationSessionBinding&) { }, "x", {}, "invalid_arguments" },
        { "another project still opening", [&](AutomationSessionBinding& binding) { binding.awaitProjectRegistration(other); }, requested.string(),
            { requested }, "project_opening" },
        { "a recording still being finished", [](AutomationSessionBinding& binding) { binding.awaitRecordingOutput(); }, requested.string(), {},
            "project_opening" },
        { "not open, none open", [](AutomationSessionBinding&) { }, requested.string(), {}, "project_not_open" },
        { "not open, another open", [&](AutomationSessionBinding& binding) { binding.pinProject(other); }, requested.string(), { other },
            "project_not_open" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        AutomationSessionBinding binding;
        testCase.setUp(binding);
        const auto failure = binding.projectPreconditionFailure(
            testCase.projectID, false, [&](const Uuid& project) { return testCase.open.contains(project); },
            [&] { return std::vector<Uuid>(testCase.open.begin(), testCase.open.end()); });
        ASSERT_TRUE(failure);
        EXPECT_EQ(AutomationSessionBinding::failureCode(*failure), testCase.code) << *failure;
    }
    EXPECT_EQ(AutomationSessionBinding::failureCode("something else"), "command_failed");
}

}
}
