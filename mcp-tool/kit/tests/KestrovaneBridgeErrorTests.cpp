#include "mcp-tool/kit/KestrovaneBridgeError.h"

#include <gtest/gtest.h>

namespace kestrovane::mcp::kestrovaneBridgeErrorTests {
namespace {

using Code = KestrovaneBridgeError::Code;
using Identity = KestrovaneBridgeError::Identity;

TEST(KestrovaneBridgeError, CodesReadBackFromTheirRawValuesOnly)
{
    const std::vector<std::pair<Code, std::string_view>> table {
        { Code::automationUnavailable, "automation_unavailable" },
        { Code::cancelled, "cancelled" },
        { Code::cliNotFound, "cli_not_found" },
        { Code::invalidArguments, "invalid_arguments" },
        { Code::invalidResponse, "invalid_response" },
        { Code::outcomeUnknown, "outcome_unknown" },
        { Code::processFailed, "process_failed" },
        { Code::responseTooLarge, "response_too_large" },
        { Code::toolNotFound, "tool_not_found" },
    };
    for (const auto& [code, raw] : table) {
        EXPECT_EQ(KestrovaneBridgeError::rawValue(code), raw);
        EXPECT_EQ(KestrovaneBridgeError::code(raw), code) << raw;
    }
    for (std::string_view other : { "", "Cancelled", "outcomeUnknown", "outcome_unknown ", "timeout" })
        EXPECT_EQ(KestrovaneBridgeError::code(other), std::nullopt) << other;

    const KestrovaneBridgeError error(Code::toolNotFound, "No such tool.");
    EXPECT_EQ(error.Error::code(), "tool_not_found");
    EXPECT_STREQ(error.what(), "tool_not_found: No such tool.");
}

TEST(KestrovaneBridgeError, EqualityComparesAllFourFields)
{
    const KestrovaneBridgeError base(Code::outcomeUnknown, "m", "d", { { "projectId", "p" } });
    EXPECT_EQ(base, KestrovaneBridgeError(Code::outcomeUnknown, "m", "d", { { "projectId", "p" } }));
    EXPECT_NE(base, KestrovaneBridgeError(Code::invalidResponse, "m", "d", { { "projectId", "p" } }));
    EXPECT_NE(base, KestrovaneBridgeError(Code::outcomeUnknown, "n", "d", { { "projectId", "p" } }));
    EXPECT_NE(base, KestrovaneBridgeError(Code::outcomeUnknown, "m", std::nullopt, { { "projectId", "p" } }));
    EXPECT_NE(base, KestrovaneBridgeError(Code::outcomeUnknown, "m", "", { { "projectId", "p" } }));
    EXPECT_NE(base, KestrovaneBridgeError(Code::outcomeUnknown, "m", "d", { { "projectId", "q" } }));
    EXPECT_NE(base, KestrovaneBridgeError(Code::outcomeUnknown, "m", "d"));
}

TEST(KestrovaneBridgeError, AddingIdentityFillsOnlyAnEmptyIdentity)
{
    const Identity own { { "operationId", "a" } };
    const Identity given { { "projectId", "p" }, { "jobId", "j" } };
    struct Case {
        const char* name;
        Identity own;
        Identity given;
        Identity expected;
    };
    const std::vector<Case> cases {
        { "empty takes the given map", {}, given, given },
        { "a set identity is never replaced", own, given, own },
        { "an empty map never clears one", own, {}, own },
        { "empty and empty stay empty", {}, {}, {} },
    };
    for (const Case& c : cases) {
        const KestrovaneBridgeError error(Code::processFailed, "Failed.", "why", c.own);
        EXPECT_EQ(error.addingIdentity(c.given), KestrovaneBridgeError(Code::processFailed, "Failed.", "why", c.expected)) << c.name;
    }
}

TEST(KestrovaneBridgeError, OnlyAnUnknownOutcomeOfAReadOnlyCommandBecomesAnInvalidResponse)
{
    const Identity identity { { "projectId", "p" } };
    const KestrovaneBridgeError unknown(Code::outcomeUnknown, "Lost.", " timedOut(requestMayHaveBeenSent: true)\n", identity);
    struct Unchanged {
        const char* name;
        KestrovaneBridgeError error;
        std::optional<AutomationWireCommand> command;
    };
    const std::vector<Unchanged> unchanged {
        { "no command", unknown, std::nullopt },
        { "a mutating command", unknown, AutomationWireCommand::editTrim },
        { "a lifecycle command", unknown, AutomationWireCommand::recordStart },
        { "another code", KestrovaneBridgeError(Code::automationUnavailable, "Down.", "d", identity), AutomationWireCommand::status },
    };
    for (const Unchanged& c : unchanged)
        EXPECT_EQ(c.error.reclassifiedForRetrySafety(c.command), c.error) << c.name;

    const std::string safe = "This command is read-only, so a bounded retry of the same request is safe.";
    struct Reclassified {
        std::optional<std::string> details;
        std::string expectedDetails;
    };
    const std::vector<Reclassified> reclassified {
        { " timedOut(requestMayHaveBeenSent: true)\n", safe + " Underlying transport detail: timedOut(requestMayHaveBeenSent: true)" },
        { "\u2003\t\r\n\u2028\u0085", safe },
        { std::nullopt, safe },
        { "", safe },
    };
    for (const Reclassified& c : reclassified) {
        const KestrovaneBridgeError error(Code::outcomeUnknown, "Lost.", c.details, identity);
        EXPECT_EQ(error.reclassifiedForRetrySafety(AutomationWireCommand::projectInfo),
            KestrovaneBridgeError(Code::invalidResponse,
                "Kestrovane did not return a trustworthy response for the read-only project.info request.", c.expectedDetails, identity))
            << c.expectedDetails;
    }
    EXPECT_EQ(unknown.reclassifiedForRetrySafety(AutomationWireCommand::status).message(),
        "Kestrovane did not return a trustworthy response for the read-only status request.");
}

}
}
