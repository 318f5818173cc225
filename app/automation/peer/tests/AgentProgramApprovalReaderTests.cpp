#include "app/automation/peer/AutomationPeerAuthorizer.h"
#include "app/automation/peer/approval/AgentProgramApprovalReader.h"
#include "app/setup/registration/tests/AgentProgramFixture.h"
#include "platform/process/ProcessHandle.h"
#include "platform/process/ProcessTable.h"

#include <gtest/gtest.h>
#include <optional>
#include <vector>
#include <unistd.h>

namespace kestrovane::agentProgramApprovalReaderTests {
namespace {

using Authorizer = AutomationPeerAuthorizer;
using Trust = AutomationProcessTrust;

TEST(AgentProgramApprovalReader, AnAgentRunningItsProgramInItsPlaceIsAnApprovedClientOfItsKind)
{
    test::AgentHome fixture;
    const auto inPlace = fixture.place(".local/bin/codex");
    const auto outside = fixture.place("Downloads/codex");
    auto agent = test::RunningProgram::start(inPlace, inPlace.string());
    auto stranger = test::RunningProgram::start(outside, outside.string());

    // The chain as the ancestry walk has it: the agent below a host (this test program) below a root.
    auto host = Authorizer::processSnapshot(::getpid());
    ASSERT_TRUE(host);
    const Authorizer::AgentHost agentHost { .snapshot = *host, .identity = {}, .agent = std::nullopt };
    const Authorizer::ProcessSnapshot root { .pid = 1, .parentPID = 0, .executablePath = "/sbin/init" };
    const Authorizer::AncestryEnvironment production;
    auto classify = [&](pid_t pid) {
        auto snapshot = Authorizer::processSnapshot(pid);
        return snapshot ? Authorizer::processClassification(*snapshot, agentHost, root, production) : Authorizer::ProcessClassification {};
    };

    const auto approved = classify(agent.pid());
    EXPECT_EQ(approved.trust, Trust::approvedClient);
    EXPECT_EQ(approved.agent, AutomationAgentKind::codex);
    const auto refused = classify(stranger.pid());
    EXPECT_EQ(refused.trust, Trust::approvedSameUserIntermediate);
    EXPECT_EQ(refused.agent, std::nullopt);

    // The reader itself, and the one the automation server's authorizer is given.
    const AgentProgramApprovalReader reader;
    auto pinned = ProcessHandle::open(agent.pid());
    ASSERT_TRUE(pinned);
    EXPECT_TRUE(reader.approves(*pinned, AutomationAgentKind::codex));
    EXPECT_FALSE(reader.approves(*pinned, AutomationAgentKind::claudeCode));
    EXPECT_TRUE(AutomationAgentApprovalReader::production().approves(*pinned, AutomationAgentKind::codex));
    // Nothing is remembered: once the program is gone from its place the same process is refused.
    std::filesystem::remove(inPlace);
    EXPECT_FALSE(reader.approves(*pinned, AutomationAgentKind::codex));
}

TEST(AgentProgramApprovalReader, TheFirstKindApprovedAtOnceIsTheOneEachKindAskedInTurnGives)
{
    test::AgentHome fixture;
    struct Case {
        const char* name;
        std::filesystem::path relative;
        std::optional<AutomationAgentKind> kind;
    };
    const std::vector<Case> cases {
        { "Codex in its candidate folder", ".local/bin/codex", AutomationAgentKind::codex },
        { "Claude Code in its candidate folder", ".local/bin/claude", AutomationAgentKind::claudeCode },
        { "Claude Code in its own folder", ".claude/local/claude", AutomationAgentKind::claudeCode },
        { "either name in no place", "Downloads/claude", std::nullopt },
        { "another name in a candidate folder", ".local/bin/sleep", std::nullopt },
    };
    const AgentProgramApprovalReader reader;
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const auto program = fixture.place(testCase.relative);
        auto running = test::RunningProgram::start(program, program.string());
        auto pinned = ProcessHandle::open(running.pid());
        ASSERT_TRUE(pinned);
        std::optional<AutomationAgentKind> inTurn;
        for (auto kind : allCases<AutomationAgentKind>()) {
            if (!inTurn && reader.approves(*pinned, kind))
                inTurn = kind;
        }
        EXPECT_EQ(inTurn, testCase.kind);
        EXPECT_EQ(reader.firstApproved(*pinned), testCase.kind);
        const auto snapshot = Authorizer::processSnapshot(running.pid());
        ASSERT_TRUE(snapshot);
        EXPECT_EQ(Authorizer::approvedAgent(*snapshot, reader), testCase.kind);
        // Judged on the ancestry walk's read through its pin, as the authorizer asks.
        auto walked = ProcessTable::system().pinnedFacts(running.pid());
        ASSERT_TRUE(walked);
        ASSERT_TRUE(walked->process);
        EXPECT_EQ(reader.firstApproved(*walked->process, walked->facts), testCase.kind);
        EXPECT_EQ(Authorizer::approvedAgent(*snapshot, *walked, reader), testCase.kind);
        running.stop();
        EXPECT_EQ(reader.firstApproved(*pinned), std::nullopt);
        // The earlier read does not outlive its process.
        EXPECT_EQ(reader.firstApproved(*walked->process, walked->facts), std::nullopt);
        EXPECT_EQ(Authorizer::approvedAgent(*snapshot, *walked, reader), std::nullopt);
    }
}

}
}
