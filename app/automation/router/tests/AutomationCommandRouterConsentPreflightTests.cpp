#include "app/automation/router/AutomationCommandRouter.h"
#include "contract/AutomationFilePath.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace kestrovane::automationCommandRouterConsentPreflightTests {
namespace {

using namespace AutomationCommandRouter;
using nlohmann::json;
using Result = AutomationAgentSessionConsentResult;

const std::string operation = "0f0e0d0c-0b0a-4908-8706-050403020100";
const std::string project = "11111111-2222-3333-4444-555555555555";
const std::string job = "99999999-8888-7777-6666-555555555555";

// The refusal the preflight answered, parsed; nothing when it let the request on to consent.
std::optional<json> refusalOf(const json& request)
{
    const auto result = consentPreflight(request.is_string() ? request.get<std::string>() : request.dump());
    if (const auto* reply = std::get_if<std::string>(&result))
        return json::parse(*reply);
    return std::nullopt;
}

json failed(const std::string& error, json identity = json::object())
{
    json reply { { "ok", false }, { "code", "invalid_arguments" }, { "error", error } };
    reply.update(identity);
    return reply;
}

TEST(AutomationCommandRouterConsentPreflight, RefusesWhatCouldNeverBeDispatchedAndLetsTheRestOnToConsent)
{
    const std::string longPath = "/tmp/" + std::string(1100, 'a') + ".mp4";
    struct Case {
        const char* name;
        json request;
        std::optional<json> expected;
    };
    const Case cases[] = {
        { "ping", { { "cmd", "ping" } }, std::nullopt },
        { "read-only status with a malformed operationId", { { "cmd", "status" }, { "operationId", "nope" } }, std::nullopt },
        { "array", "[1,2]", failed("bad request") },
        { "bare string", "\"ping\"", failed("bad request") },
        { "not JSON", "{cmd", failed("bad request") },
        { "empty object", json::object(), failed("bad request") },
        { "cmd a number", { { "cmd", 7 } }, failed("bad request") },
        { "unknown command", { { "cmd", "record.rewind" } }, failed("bad request") },
        { "command in other letter case", { { "cmd", "PING" } }, failed("bad request") },
        { "operation.status without id", { { "cmd", "operation.status" } }, failed("operation.status requires an operationId UUID") },
        { "operation.status with a malformed id", { { "cmd", "operation.status" }, { "operationId", "x" } },
            failed("operation.status requires an operationId UUID") },
        { "operation.status with an id and other arguments", { { "cmd", "operation.status" }, { "operationId", operation }, { "path", 4 } },
            std::nullopt },
        { "over a wire limit", { { "cmd", "project.open" }, { "operationId", operation }, { "path", longPath } },
            failed("path exceeds the 1024-character limit") },
        { "record.start without operationId", { { "cmd", "record.start" } }, failed("mutating commands require a caller-generated operationId UUID") },
        { "record.start with a padded operationId", { { "cmd", "record.start" }, { "operationId", "  " + operation + " " } }, std::nullopt },
        { "export.status without a jobId", { { "cmd", "export.status" }, { "projectId", project } },
            failed("export.status requires projectId and a caller-generated jobId UUID", { { "projectId", project } }) },
        { "export.start without a path", { { "cmd", "export.start" }, { "operationId", operation }, { "projectId", project }, { "jobId", job } },
            failed("export.start requires a non-empty \"path\"", { { "operationId", operation }, { "projectId", project }, { "jobId", job } }) },
        { "project.open without a path", { { "cmd", "project.open" }, { "operationId", operation } },
            failed("project.open requires a non-empty \"path\"", { { "operationId", operation } }) },
        { "project.save with a blank path", { { "cmd", "project.save" }, { "operationId", operation }, { "projectId", project }, { "path", "  " } },
            failed("project.save path must be a non-empty string when supplied", { { "operationId", operation }, { "projectId", project } }) },
        { "project.save with a null path", { { "cmd", "project.save" }, { "operationId", operation }, { "projectId", project }, { "path", nullptr } },
            std::nullopt },
        { "project.info with a malformed projectId", { { "cmd", "project.info" }, { "projectId", "x" } },
            failed("projectId must be a non-empty UUID string") },
        { "project.info without projectId", { { "cmd", "project.info" } }, std::nullopt },
        { "required binding without projectId", { { "cmd", "edit.split" }, { "operationId", operation } },
            failed("projectId must be a non-empty UUID string", { { "operationId", operation } }) },
        { "captions.export with a blank path",
            { { "cmd", "captions.export" }, { "operationId", operation }, { "projectId", project }, { "path", "  " } },
            failed("captions.export requires a non-empty path", { { "operationId", operation }, { "projectId", project } }) },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(refusalOf(testCase.request), testCase.expected);
    }
}

TEST(AutomationCommandRouterConsentPreflight, AnUncanonicalizableRequestIsRefusedWithItsOperationIdAsSent)
{
    // Longer than a request line may be, so the ledger has no digest for it.
    const json request { { "cmd", "edit.split" }, { "operationId", " " + operation }, { "projectId", project },
        { "padding", std::string(5000, 'p') } };
    EXPECT_EQ(refusalOf(request), (json { { "ok", false }, { "code", "invalid_arguments" }, { "error", "the operation request could not be canonicalized" },
                                      { "operationId", operation } }));
}

TEST(AutomationCommandRouterConsentPreflight, TheParsedRequestCarriesTheCommandAndObject)
{
    const auto result = consentPreflight(R"({"cmd":"project.info","projectId":")" + project + "\"}");
    const auto* preflight = std::get_if<AutomationRequestHandling::ConsentPreflight>(&result);
    ASSERT_TRUE(preflight);
    EXPECT_EQ(preflight->command, AutomationWireCommand::projectInfo);
    EXPECT_EQ(*preflight->object, (json { { "cmd", "project.info" }, { "projectId", project } }));
}

TEST(AutomationCommandRouterConsentPreflight, ConsentRepliesNameTheResultAndEchoTheValidIdentities)
{
    const std::string retry
        = "No command was dispatched. This exact request may be retried with the same operationId after the user responds in Kestrovane.";
    struct Case {
        Result result;
        std::string code;
        std::string error;
        std::string details;
    };
    const Case cases[] = {
        { Result::required, "session_consent_required", "Allow this verified agent session in Kestrovane to continue.", retry },
        { Result::pending, "session_consent_pending", "Kestrovane is waiting for this verified agent session to be allowed.", retry },
        { Result::denied, "session_consent_denied", "The user did not allow this agent session to control Kestrovane.",
            "No command was dispatched. Do not retry automatically. To ask again, restart the agent session or turn local Automation off "
            "and back on." },
        { Result::timedOut, "session_consent_timed_out", "The Kestrovane agent-session consent prompt timed out.",
            "No command was dispatched. Do not retry automatically; ask the user to invoke the request again when they are ready to respond." },
        { Result::capacityReached, "session_consent_capacity_reached",
            "Kestrovane is already showing the maximum number of agent-session consent prompts.",
            "No command was dispatched. Do not retry automatically; resolve an existing Kestrovane consent prompt first." },
        { Result::revoked, "session_consent_revoked", "This agent-session consent request was revoked.",
            "No command was dispatched. Do not retry automatically; local Automation was disabled or this consent generation ended." },
        // A result that carries neither code nor message.
        { Result::allowed, "session_consent_required", "Agent-session consent is required.", retry },
    };
    const std::string path = "/tmp/kv-consent/../kv-consent/movie.mp4";
    const json request { { "cmd", "project.open" }, { "operationId", " " + operation + " " }, { "path", path } };
    const AutomationRequestHandling::ConsentPreflight preflight { AutomationWireCommand::projectOpen, std::make_shared<const json>(request) };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.code + " " + testCase.details);
        EXPECT_EQ(json::parse(sessionConsentFailureResponse(preflight, testCase.result)),
            (json { { "ok", false }, { "code", testCase.code }, { "error", testCase.error }, { "details", testCase.details },
                { "operationId", operation }, { "path", normalizedRecoveryPath(path, AutomationWireCommand::projectOpen) } }));
    }
}

TEST(AutomationCommandRouterConsentPreflight, ConsentRepliesLeaveOutInvalidIdentitiesAndNameEachPathByCommand)
{
    using enum AutomationWireCommand;
    const auto replyFor = [](AutomationWireCommand command, const json& request) {
        auto reply = json::parse(sessionConsentFailureResponse({ command, std::make_shared<const json>(request) }, Result::denied));
        for (const auto* key : { "ok", "code", "error", "details" })
            reply.erase(key);
        return reply;
    };
    const std::string srt = "/tmp/captions.srt";
    EXPECT_EQ(replyFor(projectSave, { { "operationId", operation }, { "projectId", project }, { "path", "/tmp/a.kestrovane" } }),
        (json { { "operationId", operation }, { "projectId", project },
            { "destinationPath", normalizedRecoveryPath("/tmp/a.kestrovane", projectSave) } }));
    EXPECT_EQ(replyFor(captionsExport, { { "operationId", operation }, { "projectId", project }, { "path", srt } }),
        (json { { "operationId", operation }, { "projectId", project }, { "path", normalizedRecoveryPath(srt, captionsExport) } }));
    EXPECT_EQ(replyFor(exportStatus, { { "operationId", operation }, { "projectId", "x" }, { "jobId", job }, { "path", srt } }),
        (json { { "jobId", job } }));
    EXPECT_EQ(replyFor(operationStatus, { { "operationId", operation } }), (json { { "operationId", operation } }));
}

}
}
