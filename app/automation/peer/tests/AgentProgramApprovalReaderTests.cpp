#include "app/automation/peer/AutomationPeerAuthorizer.h"
#include "app/automation/peer/approval/AgentProgramApprovalReader.h"
#include "app/setup/registration/tests/AgentProgramFixture.h"
#include "platform/codeidentity/FileContentIdentity.h"
#include "platform/process/ProcessHandle.h"
#include "platform/process/ProcessTable.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <vector>
#include <unistd.h>

namespace kestrovane::agentProgramApprovalReaderTests {
namespace {

using Authorizer = AutomationPeerAuthorizer;
using Trust = AutomationProcessTrust;
namespace fs = std::filesystem;

// A file clock ten seconds on: every file the test just placed counts as settled, as a program installed
// a while before its agent started does.
AgentProgramApprovalReader::Clocks laterFileClock()
{
    return { .fileNow = [] { return FileContentIdentity::coarseRealTime() + 10'000'000'000; }, .uptime = AgentProgramApprovalReader::uptimeNanoseconds };
}

// The later file clock with an uptime clock the test moves on.
AgentProgramApprovalReader::Clocks laterFileClock(const std::shared_ptr<std::uint64_t>& uptime)
{
    auto clocks = laterFileClock();
    clocks.uptime = [uptime] { return *uptime; };
    return clocks;
}

// The reader's answer on a read of the process through its pin, as the ancestry walk asks it.
std::optional<AutomationAgentKind> judgedOnWalk(const AgentProgramApprovalReader& reader, pid_t pid)
{
    auto walked = ProcessTable::system().pinnedFacts(pid);
    if (!walked || !walked->process)
        return std::nullopt;
    return reader.firstApproved(*walked->process, walked->facts);
}

// Until the file clock has moved past the file's change time, so that a change made next stamps another
// one (which a file settled for real always gets).
void waitForTheFileClockToPass(const fs::path& file)
{
    struct stat status {};
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    const auto changed = FileContentIdentity::of(status).changedNanoseconds;
    while (FileContentIdentity::coarseRealTime() <= changed)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// The agent's folder opened to everyone: from then on a fresh judgement refuses its program.
void openToEveryone(const fs::path& folder)
{
    fs::permissions(folder, fs::perms::others_write, fs::perm_options::add);
}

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

namespace kestrovane::agentProgramApprovalReaderTests {
namespace {

TEST(AgentProgramApprovalReader, AProcessJudgedOnItsPinnedReadIsRememberedWhileItRunsThatSettledFileAndNoOtherProcessIs)
{
    test::AgentHome fixture;
    const auto program = fixture.place(".local/bin/codex");
    auto agent = test::RunningProgram::start(program, program.string());
    const AgentProgramApprovalReader remembering(laterFileClock());
    // On the real file clock the program placed a moment ago has not settled: nothing is remembered.
    const AgentProgramApprovalReader afresh;
    EXPECT_EQ(judgedOnWalk(remembering, agent.pid()), AutomationAgentKind::codex);
    EXPECT_EQ(judgedOnWalk(afresh, agent.pid()), AutomationAgentKind::codex);

    openToEveryone(program.parent_path());
    EXPECT_EQ(judgedOnWalk(afresh, agent.pid()), std::nullopt);
    // The process still runs the very file it was approved by, unchanged.
    EXPECT_EQ(judgedOnWalk(remembering, agent.pid()), AutomationAgentKind::codex);
    // A read made without the walk's pin is judged afresh.
    auto pinned = ProcessHandle::open(agent.pid());
    ASSERT_TRUE(pinned);
    EXPECT_EQ(remembering.firstApproved(*pinned), std::nullopt);
    // Another process of the same program is another instance, judged afresh.
    auto second = test::RunningProgram::start(program, program.string());
    EXPECT_EQ(judgedOnWalk(remembering, second.pid()), std::nullopt);
    // The first one, once it has ended, is not answered for.
    auto walked = ProcessTable::system().pinnedFacts(agent.pid());
    ASSERT_TRUE(walked);
    ASSERT_TRUE(walked->process);
    agent.stop();
    EXPECT_EQ(remembering.firstApproved(*walked->process, walked->facts), std::nullopt);
}

TEST(AgentProgramApprovalReader, ARememberedProcessIsJudgedAfreshOnceItsRunningFileChangesInAnyWay)
{
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> change;
    };
    const std::vector<Case> cases {
        { "given another mode", [](const fs::path& file) { fs::permissions(file, fs::perms::owner_all, fs::perm_options::replace); } },
        { "renamed away and back",
            [](const fs::path& file) {
                fs::rename(file, file.string() + ".moved");
                fs::rename(file.string() + ".moved", file);
            } },
        { "given a second link", [](const fs::path& file) { fs::create_hard_link(file, file.parent_path().parent_path() / "codex-link"); } },
        { "removed from its place", [](const fs::path& file) { fs::remove(file); } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        test::AgentHome fixture;
        const auto program = fixture.place(".local/bin/codex");
        auto agent = test::RunningProgram::start(program, program.string());
        const AgentProgramApprovalReader remembering(laterFileClock());
        ASSERT_EQ(judgedOnWalk(remembering, agent.pid()), AutomationAgentKind::codex);
        // Refused from now on by any fresh judgement, so only a remembered answer could still approve.
        openToEveryone(program.parent_path());
        ASSERT_EQ(judgedOnWalk(remembering, agent.pid()), AutomationAgentKind::codex);

        waitForTheFileClockToPass(program);
        testCase.change(program);
        EXPECT_EQ(judgedOnWalk(remembering, agent.pid()), std::nullopt);
    }
}

}
}

namespace kestrovane::agentProgramApprovalReaderTests {
namespace {

TEST(AgentProgramApprovalReader, ARefusalIsRememberedForSecondsAndAnApprovalForMinutesOfUptime)
{
    test::AgentHome fixture;
    const auto program = fixture.place(".local/bin/codex");
    const auto folder = program.parent_path();
    auto uptime = std::make_shared<std::uint64_t>(1'000'000'000'000);
    const AgentProgramApprovalReader remembering(laterFileClock(uptime));
    auto refused = test::RunningProgram::start(program, program.string());
    openToEveryone(folder);
    EXPECT_EQ(judgedOnWalk(remembering, refused.pid()), std::nullopt);
    // Put right, the folder would let the agent in; the refusal stands until it has lived its 10 s.
    fs::permissions(folder, fs::perms::others_write, fs::perm_options::remove);
    *uptime += 9'000'000'000;
    EXPECT_EQ(judgedOnWalk(remembering, refused.pid()), std::nullopt);
    *uptime += 1'000'000'000;
    EXPECT_EQ(judgedOnWalk(remembering, refused.pid()), AutomationAgentKind::codex);

    // That approval stands while the folder is open again, until it has lived its 300 s.
    openToEveryone(folder);
    *uptime += 299'000'000'000;
    EXPECT_EQ(judgedOnWalk(remembering, refused.pid()), AutomationAgentKind::codex);
    *uptime += 1'000'000'000;
    EXPECT_EQ(judgedOnWalk(remembering, refused.pid()), std::nullopt);
}

}
}
