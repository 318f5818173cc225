#include "app/setup/registration/AgentProgramTrust.h"
#include "app/setup/registration/tests/AgentProgramFixture.h"
#include "platform/process/ProcessHandle.h"
#include "tests/support/EnvironmentPath.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace kestrovane::agentProgramRunningTrustTests {
namespace {

namespace fs = std::filesystem;
using namespace AutomationMCPRegistration;

fs::path standIn()
{
    return test::environmentPath("KV_AGENT_PROGRAM_STAND_IN");
}
constexpr const char* codexPackage = ".local/lib/node_modules/@openai/codex";

struct Approval {
    bool codex;
    bool claude;
    bool operator==(const Approval&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Approval& approval)
{
    return out << "{ codex " << approval.codex << ", claude " << approval.claude << " }";
}

Approval approvalOf(pid_t pid)
{
    return { isTrustedDynamicCLI(pid, Agent::codex), isTrustedDynamicCLI(pid, Agent::claudeCode) };
}

TEST(AgentProgramRunningTrust, ARunningCopyInAPlaceIsApprovedForItsAgentOnly)
{
    test::AgentHome fixture;
    struct Case {
        const char* name;
        fs::path relative;
        Approval approval;
    };
    const std::vector<Case> cases {
        { "Claude Code in a candidate folder", ".local/bin/claude", { false, true } },
        { "Codex in its package", std::string(codexPackage) + "/bin/codex", { true, false } },
        { "a copy run from elsewhere", "Downloads/claude", { false, false } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const auto program = fixture.place(testCase.relative);
        auto running = test::RunningProgram::start(program, program.string());
        EXPECT_EQ(approvalOf(running.pid()), testCase.approval);
        auto pinned = ProcessHandle::open(running.pid());
        ASSERT_TRUE(pinned);
        EXPECT_EQ(isTrustedDynamicCLI(*pinned, Agent::claudeCode), testCase.approval.claude);
    }
    for (pid_t pid : { 0, -1 }) {
        SCOPED_TRACE(pid);
        EXPECT_EQ(approvalOf(pid), (Approval { false, false }));
    }
}

TEST(AgentProgramRunningTrust, AProgramDeletedOrReplacedAfterItStartedOrOneThatExitedIsRefused)
{
    test::AgentHome fixture;
    const auto program = fixture.place(".local/bin/claude");

    auto deleted = test::RunningProgram::start(program, program.string());
    ASSERT_EQ(approvalOf(deleted.pid()), (Approval { false, true }));
    fs::remove(program);
    EXPECT_EQ(approvalOf(deleted.pid()), (Approval { false, false }));

    fixture.place(".local/bin/claude");
    auto replaced = test::RunningProgram::start(program, program.string());
    ASSERT_EQ(approvalOf(replaced.pid()), (Approval { false, true }));
    fs::rename(fixture.place(".local/bin/claude-update"), program);
    EXPECT_EQ(approvalOf(replaced.pid()), (Approval { false, false }));

    auto exiting = test::RunningProgram::start(program, program.string());
    auto pinned = ProcessHandle::open(exiting.pid());
    ASSERT_TRUE(pinned);
    ASSERT_TRUE(isTrustedDynamicCLI(*pinned, Agent::claudeCode));
    const auto pid = exiting.pid();
    exiting.stop();
    EXPECT_FALSE(isTrustedDynamicCLI(*pinned, Agent::claudeCode));
    EXPECT_FALSE(isTrustedDynamicCLI(pid, Agent::claudeCode));
}

TEST(AgentProgramRunningTrust, ANonDumpableProgramIsJudgedByTheProgramItsCommandLineNames)
{
    test::AgentHome fixture;
    const auto packaged = fixture.place(std::string(codexPackage) + "/bin/codex-native", standIn());
    const auto candidate = fixture.place(".local/bin/codex", standIn());
    const auto elsewhere = fixture.place("Downloads/codex", standIn());
    const auto renamed = fixture.place("Downloads/codex-nightly", standIn());
    bool systemCopy = false;
    for (const auto* folder : { "/opt/homebrew/bin", "/usr/local/bin", "/opt/local/bin", "/usr/bin", "/bin" })
        systemCopy = systemCopy || fs::exists(fs::path(folder) / "codex");

    const auto failures = test::runAsOrdinaryUser(fixture.root, [&](test::ChildChecks& checks) {
        auto judged = [&](const fs::path& program, const std::string& firstArgument) {
            auto running = test::RunningProgram::start(program, firstArgument, { "undumpable" }, true);
            auto pinned = ProcessHandle::open(running.pid());
            int error = 0;
            const bool hidden = pinned && !pinned->openExecutable(&error) && error == EACCES;
            checks.expect(hidden, program.string() + " started as " + firstArgument + " shows its running file");
            return approvalOf(running.pid());
        };
        checks.expect(::getuid() != 0, "runs as root");
        checks.expect(judged(packaged, packaged.string()) == Approval { true, false }, "the packaged copy by its path is not approved as Codex alone");
        checks.expect(judged(elsewhere, "codex") == Approval { true, false }, "the bare name with a trusted copy is not approved as Codex alone");
        checks.expect(judged(elsewhere, elsewhere.string()) == Approval { false, false }, "a copy outside every place by its path is approved");
        checks.expect(judged(renamed, "codex") == Approval { false, false }, "a bare name other than the command name is approved");
        checks.expect(judged(elsewhere, "./codex") == Approval { false, false }, "a relative first argument is approved");
        fs::remove(candidate);
        if (!systemCopy)
            checks.expect(judged(elsewhere, "codex") == Approval { false, false }, "the bare name without a trusted copy is approved");
    });
    EXPECT_EQ(failures, "");
}

}
}
