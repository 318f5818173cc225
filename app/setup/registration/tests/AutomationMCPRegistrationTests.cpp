#include "app/setup/registration/AutomationMCPRegistration.h"
#include "app/setup/registration/tests/AgentProgramFixture.h"
#include "platform/error/ErrorCaseName.h"

#include <gtest/gtest.h>
#include <vector>

namespace kestrovane::automationMCPRegistrationTests {
namespace {

namespace fs = std::filesystem;
using namespace AutomationMCPRegistration;

TEST(AutomationMCPRegistration, TheEntryIsFiledAsKestrovaneAndRunsTheCommandWithMcp)
{
    EXPECT_EQ(serverName, "kestrovane");
    EXPECT_EQ(serverArguments, std::vector<std::string> { "mcp" });
}

TEST(AutomationMCPRegistration, AgentsAreClaudeCodeThenCodexAndReadOnlyFromTheirExactRawValues)
{
    const auto agents = allCases<Agent>();
    ASSERT_EQ(agents.size(), 2u);
    EXPECT_EQ(agents[0], Agent::claudeCode);
    EXPECT_EQ(agents[1], Agent::codex);
    EXPECT_EQ(rawValue(Agent::claudeCode), "claudeCode");
    EXPECT_EQ(rawValue(Agent::codex), "codex");

    struct Case {
        const char* text;
        std::optional<Agent> agent;
    };
    const std::vector<Case> cases {
        { "claudeCode", Agent::claudeCode },
        { "codex", Agent::codex },
        { "ClaudeCode", std::nullopt },
        { "Codex", std::nullopt },
        { "claude", std::nullopt },
        { "claudecode", std::nullopt },
        { "codex ", std::nullopt },
        { "", std::nullopt },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.text);
        EXPECT_EQ(enumFromRawValue<Agent>(testCase.text), testCase.agent);
    }
}

TEST(AutomationMCPRegistration, TheFaultPointsOfATransactionInOrder)
{
    const auto points = allCases<TransactionFaultPoint>();
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(rawValue(points[0]), "afterAtomicInstall");
    EXPECT_EQ(rawValue(points[1]), "beforeRollbackSwap");
}

TEST(AutomationMCPRegistration, CommandResultsAreEqualOnlyInAllFiveFields)
{
    const auto empty = CommandResult::empty();
    EXPECT_EQ(empty.exitCode, std::nullopt);
    EXPECT_EQ(empty.stdout, "");
    EXPECT_EQ(empty.stderr, "");
    EXPECT_FALSE(empty.timedOut);
    EXPECT_FALSE(empty.outputLimitExceeded);

    const CommandResult finished { .exitCode = 0, .stdout = "ok\n", .stderr = "", .timedOut = false, .outputLimitExceeded = false };
    struct Case {
        const char* name;
        CommandResult other;
        bool equal;
    };
    const std::vector<Case> cases {
        { "the same run", finished, true },
        { "no exit code", { .exitCode = std::nullopt, .stdout = "ok\n" }, false },
        { "another exit code", { .exitCode = 1, .stdout = "ok\n" }, false },
        { "other output", { .exitCode = 0, .stdout = "ok" }, false },
        { "an error text", { .exitCode = 0, .stdout = "ok\n", .stderr = "warning\n" }, false },
        { "timed out", { .exitCode = 0, .stdout = "ok\n", .timedOut = true }, false },
        { "too much output", { .exitCode = 0, .stdout = "ok\n", .outputLimitExceeded = true }, false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(finished == testCase.other, testCase.equal);
    }
}

TEST(AutomationMCPRegistration, ARuntimeBuiltFieldByFieldKeepsQuietHooksAndTheStaticTrustCheck)
{
    test::AgentHome fixture;
    const auto codex = fixture.place(".local/bin/codex");
    const auto elsewhere = fixture.place("Downloads/codex");
    Runtime runtime;
    runtime.homeDirectory = fixture.home;
    EXPECT_EQ(&runtime.fileManager.get(), &FileSystem::real());
    EXPECT_FALSE(runtime.run);
    runtime.beforeCommit(Agent::codex, codex);
    runtime.beforeAtomicReplace(Agent::codex, codex);
    runtime.transactionFaultHook(Agent::codex, codex, codex, TransactionFaultPoint::afterAtomicInstall);
    EXPECT_TRUE(runtime.staticCodeValidator(codex, Agent::codex));
    EXPECT_FALSE(runtime.staticCodeValidator(codex, Agent::claudeCode));
    EXPECT_FALSE(runtime.staticCodeValidator(elsewhere, Agent::codex));

    const Runtime copy = runtime;
    EXPECT_EQ(copy.homeDirectory, fixture.home);
    EXPECT_TRUE(copy.staticCodeValidator(codex, Agent::codex));
}

TEST(AutomationMCPRegistrationFailure, EqualByCaseAndPayload)
{
    struct Case {
        const char* name;
        Failure first;
        Failure second;
        bool equal;
    };
    const std::vector<Case> cases {
        { "one line of one file", Failure::unreadableConfiguration("~/.codex/config.toml", 3),
            Failure::unreadableConfiguration("~/.codex/config.toml", 3), true },
        { "two lines of one file", Failure::unreadableConfiguration("~/.codex/config.toml", 3),
            Failure::unreadableConfiguration("~/.codex/config.toml", 4), false },
        { "no exit code twice", Failure::registrationFailed(std::nullopt), Failure::registrationFailed(std::nullopt), true },
        { "no exit code and exit code 0", Failure::registrationFailed(std::nullopt), Failure::registrationFailed(0), false },
        { "two paths", Failure::configurationTooLarge("~/.claude.json"), Failure::configurationTooLarge("~/.codex/config.toml"), false },
        { "one path, two cases", Failure::configurationTooLarge("~/.claude.json"), Failure::configurationIsSymbolicLink("~/.claude.json"),
            false },
        { "two cases without payload", Failure(Failure::Kind::configurationReadFailed), Failure(Failure::Kind::registrationWriteFailed),
            false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(testCase.first == testCase.second, testCase.equal);
        EXPECT_EQ(testCase.second == testCase.first, testCase.equal);
    }
    EXPECT_EQ(errorCaseName(Failure(Failure::Kind::configurationReadFailed)), "configurationReadFailed");
    EXPECT_EQ(plainDescription(Failure::rollbackIncomplete("~/.claude.json.recovery")), "rollbackIncomplete");
    const ProbeResult found { .agent = Agent::codex, .executableURL = "/usr/local/bin/codex", .status = { ProbeStatus::Missing {} } };
    const ProbeResult notFound { .agent = Agent::codex, .executableURL = std::nullopt, .status = { ProbeStatus::Missing {} } };
    EXPECT_NE(found, notFound);
}

TEST(AutomationMCPRegistrationFailure, CasesKeepTheirOrderAndAreToldByTheirNames)
{
    const std::vector<std::string_view> names { "registrationFailed", "unsupportedConfigurationMetadata", "unreadableConfiguration",
        "configurationIsSymbolicLink", "configurationTooLarge", "configurationNotReadable", "rollbackIncomplete", "cleanupIncomplete", "invalidCommandURL",
        "registrationLockFailed", "configurationReadFailed", "malformedConfiguration", "stagingDirectoryFailed", "registrationTimedOut",
        "registrationOutputLimitExceeded", "stagedConfigurationInvalid", "mergedConfigurationInvalid", "configurationChanged",
        "registrationWriteFailed", "verificationFailed" };
    const auto kinds = allCases<Failure::Kind>();
    ASSERT_EQ(kinds.size(), names.size());
    for (std::size_t index = 0; index < names.size(); ++index) {
        SCOPED_TRACE(names[index]);
        EXPECT_EQ(rawValue(kinds[index]), names[index]);
    }

    struct Case {
        const char* name;
        Failure failure;
        Failure::Kind kind;
        std::string path;
    };
    const std::vector<Case> cases {
        { "a status", Failure::registrationFailed(7), Failure::Kind::registrationFailed, "" },
        { "metadata", Failure::unsupportedConfigurationMetadata("/home/a/.claude.json"), Failure::Kind::unsupportedConfigurationMetadata,
            "/home/a/.claude.json" },
        { "a line", Failure::unreadableConfiguration("/home/a/.codex/config.toml", 12), Failure::Kind::unreadableConfiguration,
            "/home/a/.codex/config.toml" },
        { "a link", Failure::configurationIsSymbolicLink("/home/a/.claude.json"), Failure::Kind::configurationIsSymbolicLink,
            "/home/a/.claude.json" },
        { "a file that cannot be read", Failure::configurationNotReadable("/home/a/.claude.json"), Failure::Kind::configurationNotReadable,
            "/home/a/.claude.json" },
        { "a recovery", Failure::rollbackIncomplete("/home/a/.claude.json.recovery"), Failure::Kind::rollbackIncomplete,
            "/home/a/.claude.json.recovery" },
        { "a leftover", Failure::cleanupIncomplete("/home/a/.claude.json.tmp"), Failure::Kind::cleanupIncomplete, "/home/a/.claude.json.tmp" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(testCase.failure.kind(), testCase.kind);
        EXPECT_EQ(testCase.failure.path(), testCase.path);
        EXPECT_EQ(testCase.failure.code(), "AutomationMCPRegistration.Failure." + std::string(rawValue(testCase.kind)));
        const Error& asError = testCase.failure;
        EXPECT_EQ(errorCaseName(asError), rawValue(testCase.kind));
    }
    EXPECT_EQ(Failure::registrationFailed(7).exitCode(), 7);
    EXPECT_EQ(Failure::unreadableConfiguration("/home/a/.codex/config.toml", 12).line(), 12);
    EXPECT_EQ(Failure::registrationFailed(-3), Failure::registrationFailed(-3));
    EXPECT_NE(Failure::registrationFailed(-3), Failure::registrationFailed(3));
}

TEST(AutomationMCPRegistration, AFailedRunIsToldByHowItEndedAndTheFirstLineTheProgramWrote)
{
    const std::string program = "/home/a/.local/bin/codex";
    struct Case {
        const char* name;
        CommandResult result;
        Failure expected;
    };
    const std::string longLine = std::string(199, 'x') + "\xc3\xa9" + "tail";
    const std::vector<Case> cases = {
        { "an exit status and an error", { .exitCode = 2, .stdout = "out\n", .stderr = "error: no such command\nUsage: codex\n" },
            Failure::registrationFailed(2, program, "error: no such command") },
        { "blank lines and spaces before it", { .exitCode = 1, .stderr = "\n  \r\n\t error: bad \t\r\nnext" },
            Failure::registrationFailed(1, program, "error: bad") },
        { "only an output", { .exitCode = 3, .stdout = "{\"error\":\"denied\"}" }, Failure::registrationFailed(3, program, "{\"error\":\"denied\"}") },
        { "nothing written", { .exitCode = 4 }, Failure::registrationFailed(4, program, "") },
        { "no exit status", CommandResult::empty(), Failure::registrationFailed(std::nullopt, program, "") },
        { "control characters", { .exitCode = 5, .stderr = "a\x1b[31mb\x07" "c" }, Failure::registrationFailed(5, program, "a [31mb c") },
        { "a long line cut before a character", { .exitCode = 6, .stderr = longLine }, Failure::registrationFailed(6, program, std::string(199, 'x')) },
        { "timed out", { .exitCode = 0, .stderr = "slow", .timedOut = true }, Failure(Failure::Kind::registrationTimedOut) },
        { "over the output limit", { .exitCode = 1, .outputLimitExceeded = true }, Failure(Failure::Kind::registrationOutputLimitExceeded) },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const auto failure = Failure::ofFailedRun(testCase.result, program);
        EXPECT_EQ(failure, testCase.expected);
        EXPECT_EQ(failure.firstOutputLine(), testCase.expected.firstOutputLine());
    }
    EXPECT_NE(Failure::registrationFailed(2, program, "a"), Failure::registrationFailed(2, program, "b"));
}

TEST(AutomationMCPRegistration, StatusesAndResultsAreEqualByCaseFailureAgentAndProgram)
{
    const auto readFailed = Failure(Failure::Kind::configurationReadFailed);
    const auto lockFailed = Failure(Failure::Kind::registrationLockFailed);
    EXPECT_EQ(ProbeStatus { ProbeStatus::Failed { readFailed } }, ProbeStatus { ProbeStatus::Failed { readFailed } });
    EXPECT_NE(ProbeStatus { ProbeStatus::Failed { readFailed } }, ProbeStatus { ProbeStatus::Failed { lockFailed } });
    EXPECT_NE(ProbeStatus { ProbeStatus::Missing {} }, ProbeStatus { ProbeStatus::Unavailable {} });
    EXPECT_EQ(RegistrationStatus { RegistrationStatus::Failed { Failure::registrationFailed(1) } },
        RegistrationStatus { RegistrationStatus::Failed { Failure::registrationFailed(1) } });
    EXPECT_NE(RegistrationStatus { RegistrationStatus::NewlyConnected {} }, RegistrationStatus { RegistrationStatus::AlreadyConnected {} });

    const Result connected { .agent = Agent::claudeCode, .executableURL = "/home/a/.local/bin/claude",
        .status = { RegistrationStatus::NewlyConnected {} } };
    struct Case {
        const char* name;
        Result other;
        bool equal;
    };
    const std::vector<Case> cases {
        { "the same", connected, true },
        { "another agent", { .agent = Agent::codex, .executableURL = connected.executableURL, .status = connected.status }, false },
        { "no program", { .agent = Agent::claudeCode, .executableURL = std::nullopt, .status = connected.status }, false },
        { "another program", { .agent = Agent::claudeCode, .executableURL = "/usr/local/bin/claude", .status = connected.status }, false },
        { "another status", { .agent = Agent::claudeCode, .executableURL = connected.executableURL,
            .status = { RegistrationStatus::ConflictingExisting {} } }, false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(connected == testCase.other, testCase.equal);
        const Summary both { { connected, connected } };
        const Summary withOther { { connected, testCase.other } };
        EXPECT_EQ(both == withOther, testCase.equal);
    }
    const Summary one { { connected } };
    const Summary two { { connected, connected } };
    EXPECT_NE(one, two);
    const ProbeResult found { .agent = Agent::codex, .executableURL = "/usr/local/bin/codex", .status = { ProbeStatus::ExactlyConnected {} } };
    const ProbeResult notFound { .agent = Agent::codex, .executableURL = std::nullopt, .status = found.status };
    const ProbeSummary withProgram { { found } };
    const ProbeSummary withoutProgram { { notFound } };
    EXPECT_NE(withProgram, withoutProgram);
}

}
}
