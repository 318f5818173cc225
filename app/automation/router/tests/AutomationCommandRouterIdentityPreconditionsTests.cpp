#include "app/automation/ledgers/AutomationCaptureOwnershipLedger.h"
#include "app/automation/router/AutomationCommandRouter.h"
#include "app/automation/router/wire/tests/RecordingCommandHandlers.h"
#include "app/state/tests/AppStateTestSupport.h"

#include <gtest/gtest.h>

namespace kestrovane::automationCommandRouterIdentityPreconditionsTests {
namespace {

using namespace AutomationCommandRouter;
using nlohmann::json;
using test::SessionCommandHandlers;

const Uuid project = *Uuid::fromString("11111111-2222-3333-4444-555555555555");
const Uuid other = *Uuid::fromString("AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE");
const Uuid job = *Uuid::fromString("99999999-8888-7777-6666-555555555555");

// A non-null model that nothing dereferences: the check only asks whether one is attached.
std::shared_ptr<EditorViewModel> attachedModel()
{
    static unsigned char token;
    return std::shared_ptr<EditorViewModel>(std::shared_ptr<void>(), reinterpret_cast<EditorViewModel*>(&token));
}

struct Setting {
    // Registered in the store; attached when its model is live too.
    bool open = false;
    bool attached = false;
    bool heldByCaptureLedger = false;
    bool pending = false;
    std::optional<Uuid> session;
};

struct IdentityTest : ::testing::Test {
    test::RecordingEditorWindows windows;
    SessionCommandHandlers handlers { windows };
    AutomationCaptureOwnershipLedger ledger;

    std::optional<std::string> check(AutomationWireCommand command, const json& object, const Setting& setting)
    {
        windows.registeredEditors.clear();
        if (setting.open)
            windows.registeredEditors[project] = setting.attached ? attachedModel() : nullptr;
        ledger.forget(project);
        if (setting.heldByCaptureLedger)
            ledger.record(AutomationCaptureOwnershipLedger::Kind::screenshot, Url::fileUrl("/tmp/shot.png"), project);
        handlers.registrationPending = setting.pending;
        handlers.sessionProjectID = setting.session;
        return identityPreconditionFailure(command, object, handlers, windows, ledger);
    }
};

TEST_F(IdentityTest, TheShortcutsAndTheBindingRulesOverCommandsAndStates)
{
    using enum AutomationWireCommand;
    const auto id = project.string();
    const std::string notOpen = "projectId is not open: " + id + "; no project is open (status.openProjectIds is empty)";
    const std::string required = "projectId is required; use the id returned by open, shot, stop, or project.info";
    const std::string malformed = "projectId must be a non-empty UUID string";
    const std::string opening = "the automation project is still opening";
    struct Case {
        const char* name;
        AutomationWireCommand command;
        json object;
        Setting setting;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        { "export.start for a closed project with both ids", exportStart, { { "projectId", id }, { "jobId", job.string() } }, {}, std::nullopt },
        { "export.start with a bad jobId and a closed project", exportStart, { { "projectId", id }, { "jobId", "job-1" } }, {}, notOpen },
        { "export.start without jobId for an open project", exportStart, { { "projectId", id } }, { .open = true }, std::nullopt },
        { "captions.generate for a closed project with both ids", captionsGenerate, { { "projectId", id }, { "jobId", job.string() } }, {},
            std::nullopt },
        { "export.status whatever projectId holds", exportStatus, { { "projectId", 42 } }, {}, std::nullopt },
        { "captions.status whatever projectId holds", captionsStatus, { { "projectId", "  " } }, {}, std::nullopt },
        { "project.close held only by the capture ledger", projectClose, { { "projectId", id } }, { .heldByCaptureLedger = true }, std::nullopt },
        { "project.close neither open nor held", projectClose, { { "projectId", id } }, {}, notOpen },
        { "project.close neither open nor held while a registration is pending", projectClose, { { "projectId", id } }, { .pending = true },
            opening },
        { "projectId of spaces", editTrim, { { "projectId", "   " } }, { .open = true }, malformed },
        { "projectId a number", editTrim, { { "projectId", 42 } }, { .open = true }, malformed },
        { "projectId null reads as absent", editTrim, { { "projectId", nullptr } }, { .open = true }, required },
        { "projectId not a UUID, message passed on", editTrim, { { "projectId", "x" } }, {}, "projectId is not a valid project id" },
        { "required binding with an open project", editTrim, { { "projectId", id } }, { .open = true }, std::nullopt },
        { "white space around an id", editTrim, { { "projectId", "  " + id + "\n" } }, { .open = true }, std::nullopt },
        { "style.options without projectId", styleOptions, json::object(), {}, std::nullopt },
        { "style.options for an open project not attached yet", styleOptions, { { "projectId", id } }, { .open = true }, opening },
        { "style.options for an attached project", styleOptions, { { "projectId", id } }, { .open = true, .attached = true }, std::nullopt },
        { "style.options with a blank projectId", styleOptions, { { "projectId", "" } }, {}, malformed },
        { "project.info without id before the session has a project", projectInfo, json::object(), {}, std::nullopt },
        { "project.info without id once the session has a project", projectInfo, json::object(), { .session = other }, required },
        { "another project pending while the requested one is open", editSplit, { { "projectId", id } },
            { .open = true, .pending = true, .session = other },
            "another automation project is still opening: " + other.string() + "; retry once status reports it open" },
        { "binding none looks at nothing", recordStart, { { "projectId", 42 } }, {}, std::nullopt },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(check(testCase.command, testCase.object, testCase.setting), testCase.expected);
    }
}

TEST_F(IdentityTest, TheApplicationStateIsAskedWithTheTrimmedIdAndTheBindingsSelectionRule)
{
    using enum AutomationWireCommand;
    using Call = SessionCommandHandlers::PreconditionCall;
    const auto id = project.string();
    EXPECT_EQ(check(editZoomAdd, { { "projectId", " " + id + " " } }, { .open = true }), std::nullopt);
    // An open id passing the check becomes the session's project.
    EXPECT_EQ(handlers.sessionProjectID, project);
    EXPECT_EQ(check(projectInfo, json::object(), {}), std::nullopt);
    EXPECT_EQ(check(styleOptions, { { "projectId", id } }, { .open = true, .attached = true }), std::nullopt);
    EXPECT_EQ(check(exportStart, { { "projectId", id }, { "jobId", job.string() } }, {}), std::nullopt);
    EXPECT_EQ(check(ping, { { "projectId", id } }, {}), std::nullopt);
    EXPECT_EQ(handlers.preconditionCalls, (std::vector<Call> { { id, false }, { std::nullopt, true }, { id, false } }));
}

// The refusals read through the request entry carry the code an agent tells them by.
TEST_F(IdentityTest, EachRefusalHasTheCodeOfWhatIsWrong)
{
    using enum AutomationWireCommand;
    const auto id = project.string();
    struct Case {
        const char* name;
        AutomationWireCommand command;
        json object;
        Setting setting;
        std::string_view code;
    };
    const Case cases[] = {
        { "a malformed id", editTrim, { { "projectId", 7 } }, { .open = true }, "invalid_arguments" },
        { "no id while a session is bound", editTrim, json::object(), { .session = project }, "invalid_arguments" },
        { "a project that is not open", editTrim, { { "projectId", id } }, {}, "project_not_open" },
        { "a project still opening", editTrim, { { "projectId", id } }, { .pending = true }, "project_opening" },
        { "registered but not attached", styleOptions, { { "projectId", id } }, { .open = true }, "project_opening" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const auto refusal = check(testCase.command, testCase.object, testCase.setting);
        ASSERT_TRUE(refusal);
        EXPECT_EQ(identityPreconditionCode(*refusal), testCase.code) << *refusal;
    }
}

TEST_F(IdentityTest, ACloseAsksTheOpenTestItIsGivenAndAStateThatCannotAnswerRefuses)
{
    const json close { { "projectId", project.string() } };
    std::vector<Uuid> asked;
    EXPECT_EQ(identityPreconditionFailure(AutomationWireCommand::projectClose, close, handlers, windows, ledger, [&](const Uuid& id) {
        asked.push_back(id);
        return true;
    }),
        std::nullopt);
    EXPECT_EQ(asked, std::vector<Uuid> { project });
    EXPECT_TRUE(handlers.preconditionCalls.empty());

    AutomationCommandHandlers unbuilt;
    EXPECT_EQ(identityPreconditionFailure(AutomationWireCommand::editTrim, close, unbuilt, windows, ledger),
        "automationProjectPreconditionFailure is not available in this build");
}

}
}
