#include "app/automation/router/AutomationCommandRouter.h"
#include "app/automation/router/wire/tests/RecordingCommandHandlers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

namespace kestrovane::automationCommandRouterProjectCloseTests {
namespace {

using namespace AutomationCommandRouter;
using nlohmann::json;
using test::RecordingCommandHandlers;
using test::replyOf;
using test::RouterLog;

const std::string projectText = "7C3C8F9A-1B2D-4E5F-8A9B-0C1D2E3F4A5B";
const Uuid projectID = *Uuid::fromString(projectText);
const std::string requiresProjectID = "project.close requires the \"projectId\" of an open project";

struct ProjectCloseTest : ::testing::Test {
    RecordingCommandHandlers handlers;
    RouterLog log;

    json close(const json& request)
    {
        return json::parse(replyOf([&](Completion completion) { projectCloseCommandResponse(request, handlers, std::move(completion)); }));
    }
};

TEST_F(ProjectCloseTest, MalformedArgumentsFailBeforeAnyLookup)
{
    struct Case {
        const char* name;
        json request;
        json expected;
    };
    const Case cases[] = {
        { "discardCapture not a Boolean", { { "projectId", projectText }, { "discardCapture", "maybe" } },
            { { "ok", false }, { "code", "invalid_arguments" }, { "error", "\"discardCapture\" must be a boolean (true/false, on/off, yes/no, or 1/0)" } } },
        { "discardCapture is read before the identifier", { { "projectId", "x" }, { "discardCapture", 3 } },
            { { "ok", false }, { "code", "invalid_arguments" }, { "error", "\"discardCapture\" must be a boolean (true/false, on/off, yes/no, or 1/0)" } } },
        { "projectId missing", json::object(), { { "ok", false }, { "code", "project_not_found" }, { "error", requiresProjectID } } },
        { "projectId not a UUID", { { "projectId", "x" } }, { { "ok", false }, { "code", "project_not_found" }, { "error", requiresProjectID } } },
        { "projectId not text", { { "projectId", 7 } }, { { "ok", false }, { "code", "project_not_found" }, { "error", requiresProjectID } } },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(close(entry.request), entry.expected);
    }
    EXPECT_TRUE(handlers.closeRequests.empty());
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(ProjectCloseTest, TheIdentifierAndFlagReachTheCloseTrimmedInAnyCase)
{
    close({ { "projectId", " " + Uuid(projectID).string() + "\n" } });
    std::string lower = projectText;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    close({ { "projectId", lower }, { "discardCapture", true } });
    EXPECT_EQ(handlers.closeRequests, (std::vector<std::pair<Uuid, bool>> { { projectID, false }, { projectID, true } }));
}

TEST_F(ProjectCloseTest, TheSuccessReplyCarriesOptionalKeysOnlyWhenTheResultHasThem)
{
    struct Case {
        const char* name;
        AutomationProjectCloseResult result;
        json expected;
    };
    const Case cases[] = {
        { "closed, nothing asked", { projectID, true, false, false, std::nullopt, std::nullopt },
            { { "ok", true }, { "projectId", projectText }, { "closed", true }, { "discarded", false } } },
        { "already closed, discarded", { projectID, false, true, true, "/home/u/.local/share/Trash/files/a.png", std::nullopt },
            { { "ok", true }, { "projectId", projectText }, { "closed", false }, { "discarded", true }, { "alreadyClosed", true },
                { "trashedPath", "/home/u/.local/share/Trash/files/a.png" } } },
        { "closed, discard refused", { projectID, true, false, false, std::nullopt, "not created by this automation session" },
            { { "ok", true }, { "projectId", projectText }, { "closed", true }, { "discarded", false },
                { "reason", "not created by this automation session" } } },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        handlers.closeResult = entry.result;
        log.lines.clear();
        EXPECT_EQ(close({ { "projectId", projectText } }), entry.expected);
        EXPECT_EQ(log.lines, (std::vector<std::string> { "info: [auto] project.close OK — closed=" + std::string(entry.result.closed ? "true" : "false")
                                 + " discarded=" + (entry.result.discarded ? "true" : "false") }));
    }
}

TEST_F(ProjectCloseTest, RefusalsAnswerTheirCodesAndLogOnlyTheRefusedLine)
{
    struct Case {
        const char* name;
        AutomationProjectCloseRefusal refusal;
        std::string code;
        std::string error;
    };
    const Case cases[] = {
        { "not found", AutomationProjectCloseRefusal::projectNotFound(), "project_not_found", "projectId is not open" },
        { "exporting", AutomationProjectCloseRefusal::exportInProgress(), "export_in_progress",
            "an export is still running for this project; wait for it or cancel it first" },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        handlers.closeError = std::make_exception_ptr(entry.refusal);
        log.lines.clear();
        EXPECT_EQ(close({ { "projectId", projectText }, { "discardCapture", true } }),
            (json { { "ok", false }, { "code", entry.code }, { "error", entry.error } }));
        EXPECT_EQ(log.lines, (std::vector<std::string> { "error: [auto] project.close REFUSED: code=" + entry.code }));
    }
}

TEST_F(ProjectCloseTest, OtherErrorsAnswerTheFailureReplyWithAPrivateLogLine)
{
    handlers.closeError = std::make_exception_ptr(AutomationCommandError::editFailed("the store broke"));
    EXPECT_EQ(close({ { "projectId", projectText } }), test::editFailed("the store broke"));
    EXPECT_EQ(log.lines, (std::vector<std::string> { "error: [auto] project.close FAILED error=<private>" }));
}

TEST_F(ProjectCloseTest, TheDispatchRoutesProjectCloseHere)
{
    test::TestLeases leases;
    const auto reply = json::parse(replyOf([&](Completion completion) {
        route(AutomationWireCommand::projectClose, { { "projectId", projectText } }, handlers, leases.ready, std::move(completion));
    }));
    EXPECT_EQ(reply["ok"], true);
    EXPECT_EQ(handlers.closeRequests.size(), 1u);
}

}
}
