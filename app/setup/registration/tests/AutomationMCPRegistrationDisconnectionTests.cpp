#include "app/setup/registration/AutomationMCPRegistrationDisconnection.h"
#include "app/setup/registration/ConfigurationLock.h"
#include "app/setup/registration/SecureStagingDirectory.h"
#include "app/setup/registration/tests/AgentProgramFixture.h"
#include "app/setup/registration/tests/DirectEntryHomeFixture.h"
#include "app/setup/registration/tests/RegistrationStatusText.h"
#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"
#include "platform/exec/WorkerPool.h"
#include "tests/support/ConfigFileOracle.h"
#include "tests/support/FileLockHoldingChild.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrovane::automationMCPRegistrationDisconnectionTests {
namespace {

namespace fs = std::filesystem;
using namespace AutomationMCPRegistration;
using test::DirectEntryHome;
using test::RecordedRun;
using test::shown;
using Phase = test::TransactionFolder::Phase;

const fs::path systemCommand = "/usr/local/bin/kestrovane";
const RegistrationTimings shortWait { .lockTimeout = 0.05, .lockInitialRetryInterval = 0.005 };

DisconnectionStatus failed(Failure failure)
{
    return { DisconnectionStatus::Failed { std::move(failure) } };
}

const DisconnectionStatus removed { DisconnectionStatus::Removed {} };
const DisconnectionStatus notConnected { DisconnectionStatus::NotConnected {} };
const DisconnectionStatus conflicting { DisconnectionStatus::ConflictingExisting {} };

DisconnectionSummary refusedSummary()
{
    const auto refused = failed(Failure(Failure::Kind::invalidCommandURL));
    return { { { Agent::claudeCode, refused }, { Agent::codex, refused } } };
}

ProbeSummary residueOf(std::vector<ProbeStatus> statuses)
{
    return { { { Agent::claudeCode, std::nullopt, statuses.at(0) }, { Agent::codex, std::nullopt, statuses.at(1) } } };
}

const ProbeStatus missing { ProbeStatus::Missing {} };

// Both agents' files holding the system's exact entry; Codex has no program.
void connectBoth(const DirectEntryHome& home)
{
    home.writeConfiguration(Agent::claudeCode, test::claudeEntryFor(home.command));
    home.writeConfiguration(Agent::codex, test::codexConfigurationFor(home.command));
}

TEST(AutomationMCPRegistrationDisconnection, OnlyTheInstallersTwoCommandPlacesAreAcceptedAndOneRefusedCommandRefusesTheList)
{
    struct Case {
        const char* name;
        std::function<std::vector<fs::path>(const DirectEntryHome&)> given;
        // The commands accepted, by their paths below the home folder; nothing for a refused list.
        std::optional<std::vector<std::string>> accepted;
        std::function<void(const DirectEntryHome&)> layOut = [](const DirectEntryHome&) {};
    };
    const auto list = [](std::vector<std::string> relative) {
        return [relative](const DirectEntryHome& home) {
            std::vector<fs::path> urls;
            for (const auto& path : relative)
                urls.push_back(path.starts_with("/") ? fs::path(path) : fs::path(home.home.string() + "/" + path));
            return urls;
        };
    };
    const std::vector<std::string> theCommand { ".local/bin/kestrovane" };
    const std::vector<Case> cases {
        { "an empty list", list({}), std::nullopt },
        { "a path outside the two places", list({ "bin/kestrovane" }), std::nullopt },
        { "another name in the place", list({ ".local/bin/kestrovane-old" }), std::nullopt },
        { "the command", list({ ".local/bin/kestrovane" }), theCommand },
        { "the command twice", list({ ".local/bin/kestrovane", ".local/bin/kestrovane" }), theCommand },
        { "the command spelled three ways", list({ ".local/./bin//kestrovane", ".local/bin/../bin/kestrovane", ".local/bin/kestrovane" }),
            theCommand },
        { "the command under the tool's name and an earlier set-up's",
            list({ ".local/bin/kestrovane-mcp", ".local/bin/kestrovane" }),
            std::vector<std::string> { ".local/bin/kestrovane", ".local/bin/kestrovane-mcp" } },
        { "the tool's name outside the two places", list({ "bin/kestrovane-mcp" }), std::nullopt },
        { "the command and one outside", list({ ".local/bin/kestrovane", "bin/kestrovane" }), std::nullopt },
        { "the command and a relative one", [](const DirectEntryHome& home) { return std::vector<fs::path> { home.command, ".local/bin/kestrovane" }; },
            std::nullopt },
        { "the command with a NUL", [](const DirectEntryHome& home) { return std::vector<fs::path> { home.command.string() + std::string(1, '\0') }; },
            std::nullopt },
        { "the command and the same one with a NUL",
            [](const DirectEntryHome& home) { return std::vector<fs::path> { home.command, home.command.string() + std::string(1, '\0') }; },
            std::nullopt },
        { "the command where .local/bin is yet to be made", list({ ".local/bin/kestrovane" }), theCommand,
            [](const DirectEntryHome& home) { fs::remove(home.command.parent_path()); } },
        { "the command in a .local/bin others can write", list({ ".local/bin/kestrovane" }), std::nullopt,
            [](const DirectEntryHome& home) { fs::permissions(home.command.parent_path(), static_cast<fs::perms>(0777)); } },
        { "the command in a .local/bin that is a link", list({ ".local/bin/kestrovane" }), std::nullopt,
            [](const DirectEntryHome& home) {
                fs::remove(home.command.parent_path());
                fs::create_directory(home.home / "bin");
                fs::create_directory_symlink(home.home / "bin", home.command.parent_path());
            } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        DirectEntryHome home;
        connectBoth(home);
        // A transaction left pending, which any operation that went on would finish.
        const auto expected = home.stateOf(home.target);
        const auto prepared = home.stateOf(home.put(home.temporary, "{}"));
        home.writeJournal(home.journal(Phase::prepared, expected, prepared, expected));
        testCase.layOut(home);
        const auto given = testCase.given(home);
        const auto before = test::homeContents(home.home);
        const auto runtime = home.runtime();

        const auto accepted = validatedRemovalCommandURLs(given, runtime);

        if (testCase.accepted) {
            std::vector<fs::path> expectedURLs;
            for (const auto& path : *testCase.accepted)
                expectedURLs.push_back(home.home / path);
            EXPECT_EQ(accepted, expectedURLs);
            continue;
        }
        EXPECT_EQ(accepted, std::nullopt);
        EXPECT_EQ(shown(disconnectSync(given, runtime, { Agent::codex })), shown(refusedSummary())) << "with Codex alone selected";
        EXPECT_EQ(disconnectSync(given, runtime, {}), refusedSummary()) << "with nothing selected";
        const auto refused = ProbeStatus { ProbeStatus::Failed { Failure(Failure::Kind::invalidCommandURL) } };
        EXPECT_EQ(probeRemovalResidueSync(given, runtime), residueOf({ refused, refused }));
        EXPECT_EQ(test::homeContents(home.home), before) << "a lock file was made or a file touched";
    }
}

TEST(AutomationMCPRegistrationDisconnection, TheSystemCommandFolderOfRootIsRefusedToAnOrdinaryUser)
{
    struct stat folder {};
    if (::stat("/usr/local/bin", &folder) != 0 || folder.st_uid != 0)
        GTEST_SKIP() << "/usr/local/bin is not root's here";
    DirectEntryHome home;
    connectBoth(home);

    const auto failures = test::runAsOrdinaryUser(home.home, [&](test::ChildChecks& checks) {
        const auto runtime = home.runtime();
        checks.expect(!validatedRemovalCommandURLs({ systemCommand }, runtime), "root's /usr/local/bin was accepted");
        checks.expect(validatedRemovalCommandURLs({ systemCommand, home.command }, runtime) == std::nullopt, "a list with it was accepted");
        checks.expect(validatedRemovalCommandURLs({ home.command }, runtime) == std::vector { home.command }, "the user's own place was refused");
        checks.expect(disconnectSync({ home.command, systemCommand }, runtime, { Agent::codex }) == refusedSummary(), "the removal went on");
        checks.expect(test::readFile(home.configurationOf(Agent::codex)) == test::codexConfigurationFor(home.command), "Codex's file changed");
    });

    EXPECT_EQ(failures, "");
}

// A group the file may be given that is not the user's primary one: as root any number will do; an
// ordinary user needs one of its supplementary groups.
std::optional<gid_t> anotherGroup()
{
    if (::geteuid() == 0)
        return static_cast<gid_t>(test::unusedUserID());
    std::vector<gid_t> groups(static_cast<std::size_t>(::getgroups(0, nullptr)));
    groups.resize(static_cast<std::size_t>(::getgroups(static_cast<int>(groups.size()), groups.data())));
    for (const auto group : groups) {
        if (group != ::getegid())
            return group;
    }
    return std::nullopt;
}

TEST(AutomationMCPRegistrationDisconnection, ClaudeCodesExactEntryIsRemovedAloneAndTheFileKeepsItsModeAndGroup)
{
    DirectEntryHome home;
    const auto path = home.writeConfiguration(Agent::claudeCode, test::claudeEntryFor(home.command));
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    const auto group = anotherGroup();
    if (group) {
        ASSERT_EQ(::chown(path.c_str(), static_cast<uid_t>(-1), *group), 0);
    }
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    const auto runtime = home.runtime();

    const auto summary = disconnectSync({ home.command }, runtime, { Agent::claudeCode });

    EXPECT_EQ(shown(summary), shown(DisconnectionSummary { { { Agent::claudeCode, removed } } }));
    const auto left = test::readFile(path);
    EXPECT_EQ(test::ConfigFileOracle::readStrictJSON(left),
        test::ConfigFileOracle::readStrictJSON(R"({"theme":"dark","mcpServers":{"other":{"command":"/usr/bin/other"}},"projects":{}})"));
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_NE(after.st_ino, before.st_ino) << "the file was not replaced";

    EXPECT_EQ(disconnectSync({ home.command }, runtime, { Agent::claudeCode }), (DisconnectionSummary { { { Agent::claudeCode, notConnected } } }));
    EXPECT_EQ(test::readFile(path), left);
    EXPECT_EQ(probeRemovalResidueSync({ home.command }, runtime), residueOf({ missing, missing }));
}

TEST(AutomationMCPRegistrationDisconnection, AFileWithoutTheExactEntryIsReportedAndLeftAsItWas)
{
    struct Case {
        const char* name;
        Agent agent;
        std::optional<std::string> bytes;
        DisconnectionStatus expected;
    };
    const std::string otherClaudeCommand = R"({"mcpServers":{"kestrovane":{"type":"stdio","command":"/usr/bin/kestrovane","args":["mcp"]}}})";
    const std::string claudeExtraKey = R"({"mcpServers":{"kestrovane":{"type":"stdio","command":"COMMAND","args":["mcp"],"cwd":"/"}}})";
    const std::vector<Case> cases {
        { "Claude Code without a file", Agent::claudeCode, std::nullopt, notConnected },
        { "Claude Code without mcpServers", Agent::claudeCode, R"({"theme":"dark"})", notConnected },
        { "Claude Code with other servers only", Agent::claudeCode, R"({"mcpServers":{"other":{}}})", notConnected },
        { "Claude Code's entry naming another command", Agent::claudeCode, otherClaudeCommand, conflicting },
        { "Claude Code's entry with a working folder", Agent::claudeCode, claudeExtraKey, conflicting },
        { "Claude Code's file malformed", Agent::claudeCode, "{\"mcpServers\":", failed(Failure(Failure::Kind::malformedConfiguration)) },
        { "Codex without a file", Agent::codex, std::nullopt, notConnected },
        { "Codex with other tables only", Agent::codex, test::codexUserSettings, notConnected },
        { "Codex's table naming another command", Agent::codex, test::codexConfigurationFor("/usr/bin/kestrovane"), conflicting },
        { "Codex's table with a key more", Agent::codex, test::codexUserSettings + test::codexTableFor("COMMAND") + "env = {}\n", conflicting },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        DirectEntryHome home;
        home.installCodex("exit 0");
        if (testCase.bytes) {
            auto bytes = *testCase.bytes;
            if (const auto at = bytes.find("COMMAND"); at != std::string::npos)
                bytes.replace(at, 7, home.command.string());
            home.writeConfiguration(testCase.agent, bytes);
        }
        const auto before = test::homeContents(home.home, false);

        const auto summary = disconnectSync({ home.command }, home.runtime(), { testCase.agent });

        EXPECT_EQ(shown(summary), shown(DisconnectionSummary { { { testCase.agent, testCase.expected } } }));
        EXPECT_EQ(test::homeContents(home.home, false), before);
        EXPECT_EQ(*home.runs, 0) << "Codex ran";
    }
}

TEST(AutomationMCPRegistrationDisconnection, AFileThatCannotBeReadSafelyFailsItsAgentUntouchedAndTheOtherIsStillHandled)
{
    struct Case {
        const char* name;
        Agent agent;
        // Lays out the agent's file, the system's exact entry in it, and answers the failure expected.
        std::function<Failure(const DirectEntryHome&, const fs::path& file)> layOut;
        bool needsRoot = false;
    };
    const auto linked = [](const DirectEntryHome& home, const fs::path& file) {
        const auto real = home.put(file.parent_path() / "real-configuration", test::readFile(file));
        fs::remove(file);
        fs::create_symlink(real, file);
        return Failure::configurationIsSymbolicLink(file.string());
    };
    const auto oversized = [](const DirectEntryHome& home, const fs::path& file) {
        home.put(file, test::readFile(file) + std::string(4'194'304, ' '));
        return Failure::configurationTooLarge(file.string());
    };
    const auto foreign = [](const DirectEntryHome&, const fs::path& file) {
        EXPECT_EQ(::chown(file.c_str(), test::unusedUserID(), 0), 0);
        return Failure(Failure::Kind::configurationReadFailed);
    };
    const std::vector<Case> cases {
        { "Claude Code's file a link", Agent::claudeCode, linked },
        { "Claude Code's file over 4 MiB", Agent::claudeCode, oversized },
        { "Claude Code's file another user's", Agent::claudeCode, foreign, true },
        { "Codex's file a link", Agent::codex, linked },
        { "Codex's file not UTF-8", Agent::codex,
            [](const DirectEntryHome& home, const fs::path& file) {
                home.put(file, "bad = \"\xff\"\n" + test::readFile(file));
                return Failure(Failure::Kind::malformedConfiguration);
            } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        if (testCase.needsRoot && ::geteuid() != 0)
            continue;
        DirectEntryHome home;
        connectBoth(home);
        const auto expected = testCase.layOut(home, home.configurationOf(testCase.agent));
        // The agent's file and the file a link leads to, as they lie.
        const auto agentsFiles = [&] {
            auto contents = test::homeContents(home.home, false);
            const auto file = home.configurationOf(testCase.agent);
            const auto relative = [&](const fs::path& path) { return path.lexically_relative(home.home).string(); };
            return std::pair { contents[relative(file)], contents[relative(file.parent_path() / "real-configuration")] };
        };
        const auto before = agentsFiles();

        const auto summary = disconnectSync({ home.command }, home.runtime(), { Agent::claudeCode, Agent::codex });

        DisconnectionSummary expectedSummary;
        for (const auto agent : { Agent::claudeCode, Agent::codex })
            expectedSummary.results.push_back({ agent, agent == testCase.agent ? failed(expected) : removed });
        EXPECT_EQ(shown(summary), shown(expectedSummary));
        EXPECT_EQ(agentsFiles(), before);
    }
}

TEST(AutomationMCPRegistrationDisconnection, CodexsTableGoesOnceCodexHasReadTheRestInAPrivateHomeAndEveryOtherByteStays)
{
    DirectEntryHome home;
    const RecordedRun run { DirectEntryHome::makeFolder(home.home / "record") };
    home.installCodex("record " + run.folder.string());
    const auto path = home.writeConfiguration(Agent::codex, test::codexConfigurationFor(home.command));
    const auto tmp = DirectEntryHome::makeFolder(home.home / "tmp");
    const auto runtime = home.runtime({ { "PATH", "/usr/bin:/bin" }, { "TMPDIR", tmp.string() } });

    const auto summary = disconnectSync({ home.command }, runtime, { Agent::codex });

    EXPECT_EQ(shown(summary), shown(DisconnectionSummary { { { Agent::codex, removed } } }));
    const auto expected = test::codexUserSettings + test::codexTrailingSettings;
    EXPECT_EQ(test::readFile(path), expected);
    const auto reading = test::ConfigFileOracle::readTOML(test::readFile(path));
    EXPECT_EQ(reading, test::ConfigFileOracle::readTOML(expected));
    EXPECT_EQ(reading.value, R"({"history":{"persistence":"none"},"mcp_servers":{"other":{"command":"/usr/bin/other"}},"model":"o3"})");
    ASSERT_TRUE(run.happened());
    EXPECT_EQ(run.configuration(), expected) << "Codex read something else";
    EXPECT_EQ(run.home().parent_path(), stagingDirectoryBase);
    EXPECT_FALSE(fs::exists(run.home())) << "the staging folder was left behind";
    EXPECT_TRUE(fs::is_empty(tmp));
    EXPECT_EQ(probeRemovalResidueSync({ home.command }, runtime), residueOf({ missing, missing }));
}

TEST(AutomationMCPRegistrationDisconnection, ACodexThatRefusesOrChangesTheContentKeepsTheUsersFileAsItWas)
{
    struct Case {
        const char* name;
        std::string orders;
    };
    const std::vector<Case> cases {
        { "Codex exits 1", "exit 1" },
        { "Codex saves its file again", "rewrite" },
        { "Codex floods its output", "flood" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        DirectEntryHome home;
        const RecordedRun run { DirectEntryHome::makeFolder(home.home / "record") };
        home.installCodex("record " + run.folder.string() + "\n" + testCase.orders);
        connectBoth(home);
        const auto digest = home.digestOf(Agent::codex);

        const auto summary = disconnectSync({ home.command }, home.runtime(), { Agent::claudeCode, Agent::codex });

        EXPECT_EQ(shown(summary), shown(DisconnectionSummary { { { Agent::claudeCode, removed },
                                      { Agent::codex, failed(Failure(Failure::Kind::mergedConfigurationInvalid)) } } }));
        EXPECT_EQ(home.digestOf(Agent::codex), digest);
        ASSERT_TRUE(run.happened());
        EXPECT_FALSE(fs::exists(run.home())) << "the staging folder was left behind";
    }
}

TEST(AutomationMCPRegistrationDisconnection, WithoutATrustedCodexTheTableIsRemovedWithoutValidation)
{
    struct Case {
        const char* name;
        std::function<void(const DirectEntryHome&)> install;
    };
    const std::vector<Case> cases {
        { "no program", [](const DirectEntryHome&) {} },
        { "a script in Codex's place", [](const DirectEntryHome& home) {
             test::writeFile(home.codexProgram, "#!/bin/sh\nexit 1\n");
             fs::permissions(home.codexProgram, static_cast<fs::perms>(0755));
         } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        DirectEntryHome home;
        testCase.install(home);
        const auto path = home.writeConfiguration(Agent::codex, test::codexConfigurationFor(home.command));

        const auto summary = disconnectSync({ home.command }, home.runtime(), { Agent::codex });

        EXPECT_EQ(shown(summary), shown(DisconnectionSummary { { { Agent::codex, removed } } }));
        EXPECT_EQ(test::readFile(path), test::codexUserSettings + test::codexTrailingSettings);
        EXPECT_EQ(*home.runs, 0);
    }
}

TEST(AutomationMCPRegistrationDisconnection, AFileAnotherWriterChangesBeforeTheCommitKeepsThatWritersBytes)
{
    struct Case {
        const char* name;
        Agent agent;
        bool atReplace;
    };
    const std::vector<Case> cases {
        { "Claude Code, before the commit", Agent::claudeCode, false },
        { "Claude Code, just before the replace", Agent::claudeCode, true },
        { "Codex, before the commit", Agent::codex, false },
        { "Codex, just before the replace", Agent::codex, true },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        DirectEntryHome home;
        connectBoth(home);
        const auto theirs = testCase.agent == Agent::codex ? "theirs = 1\n" + test::codexConfigurationFor(home.command)
                                                           : R"({"theirs":1,"mcpServers":{}})";
        auto runtime = home.runtime();
        const auto write = [&](Agent agent, const fs::path&) {
            if (agent == testCase.agent)
                home.writeConfiguration(agent, theirs);
        };
        (testCase.atReplace ? runtime.beforeAtomicReplace : runtime.beforeCommit) = write;

        const auto summary = disconnectSync({ home.command }, runtime, { testCase.agent });

        EXPECT_EQ(shown(summary), shown(DisconnectionSummary { { { testCase.agent, failed(Failure(Failure::Kind::configurationChanged)) } } }));
        EXPECT_EQ(test::readFile(home.configurationOf(testCase.agent)), theirs);
    }
}

TEST(AutomationMCPRegistrationDisconnection, ALockHeldElsewhereFailsThatAgentAloneAndTheNextIsStillHandled)
{
    for (const auto held : { Agent::claudeCode, Agent::codex }) {
        SCOPED_TRACE(rawValue(held));
        DirectEntryHome home;
        connectBoth(home);
        prepareLockFolder(home.home);
        test::FileLockHoldingChild holder(configurationLockURL(held, home.home));
        ASSERT_TRUE(holder.holds());
        const auto digest = home.digestOf(held);
        const auto runtime = home.runtime();

        const auto summary = disconnectSync({ home.command }, runtime, { Agent::claudeCode, Agent::codex }, shortWait);
        const auto residue = probeRemovalResidueSync({ home.command }, runtime, shortWait);

        const auto lockFailed = failed(Failure(Failure::Kind::registrationLockFailed));
        const auto other = held == Agent::codex ? Agent::claudeCode : Agent::codex;
        DisconnectionSummary expected;
        for (const auto agent : { Agent::claudeCode, Agent::codex })
            expected.results.push_back({ agent, agent == held ? lockFailed : removed });
        EXPECT_EQ(shown(summary), shown(expected));
        EXPECT_EQ(home.digestOf(held), digest);
        const ProbeStatus residueLockFailed { ProbeStatus::Failed { Failure(Failure::Kind::registrationLockFailed) } };
        EXPECT_EQ(shown(residue.results.at(static_cast<std::size_t>(held)).status), shown(residueLockFailed));
        EXPECT_EQ(residue.results.at(static_cast<std::size_t>(other)).status, missing);
    }
}

TEST(AutomationMCPRegistrationDisconnection, ARemovalLeftHalfWayIsFinishedBeforeTheFileIsRead)
{
    DirectEntryHome home;
    const auto connected = test::claudeEntryFor(home.command);
    const std::string disconnected = R"({"theme":"dark","mcpServers":{"other":{"command":"/usr/bin/other"}},"projects":{}})";
    const auto expected = home.stateOf(home.writeConfiguration(Agent::claudeCode, connected));
    const auto prepared = home.stateOf(home.put(home.temporary, disconnected));
    home.writeJournal(home.journal(Phase::prepared, expected, prepared, expected));
    home.exchange(home.temporary, home.target);

    const auto summary = disconnectSync({ home.command }, home.runtime(), { Agent::claudeCode });

    EXPECT_EQ(shown(summary), shown(DisconnectionSummary { { { Agent::claudeCode, notConnected } } }));
    EXPECT_EQ(test::readFile(home.target), disconnected);
    EXPECT_FALSE(fs::exists(home.journalURL)) << "the journal was not removed";
    EXPECT_FALSE(fs::exists(home.temporary)) << "the displaced file was not removed";
}

TEST(AutomationMCPRegistrationDisconnection, TheResidueProbeReadsBothFilesWhetherTheirAgentsAreInstalledOrNot)
{
    DirectEntryHome home;
    home.writeConfiguration(Agent::claudeCode, R"({"mcpServers":{"kestrovane":{"type":"stdio","command":"/usr/bin/kestrovane","args":["mcp"]}}})");
    home.writeConfiguration(Agent::codex, test::codexConfigurationFor(home.command));
    const auto before = test::homeContents(home.home, false);

    const auto residue = probeRemovalResidueSync({ home.command, home.command }, home.runtime());

    EXPECT_EQ(shown(residue), shown(residueOf({ { ProbeStatus::ConflictingExisting {} }, { ProbeStatus::ExactlyConnected {} } })));
    EXPECT_EQ(test::homeContents(home.home, false), before);
}

TEST(AutomationMCPRegistrationDisconnection, OnlyTheSelectedAgentsAreHandledInTheOrderGiven)
{
    struct Case {
        const char* name;
        std::vector<Agent> selected;
    };
    const std::vector<Case> cases {
        { "none", {} },
        { "Codex alone", { Agent::codex } },
        { "Codex, then Claude Code", { Agent::codex, Agent::claudeCode } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        DirectEntryHome home;
        connectBoth(home);

        const auto summary = disconnectSync({ home.command }, home.runtime(), testCase.selected);

        DisconnectionSummary expected;
        for (const auto agent : testCase.selected)
            expected.results.push_back({ agent, removed });
        EXPECT_EQ(shown(summary), shown(expected));
        for (const auto agent : { Agent::claudeCode, Agent::codex }) {
            const bool selected = std::find(testCase.selected.begin(), testCase.selected.end(), agent) != testCase.selected.end();
            const auto original = agent == Agent::codex ? test::codexConfigurationFor(home.command) : test::claudeEntryFor(home.command);
            EXPECT_EQ(test::readFile(home.configurationOf(agent)) == original, !selected) << rawValue(agent);
        }
    }
}

TEST(AutomationMCPRegistrationDisconnection, TheAsynchronousFormsWorkOnThePoolAndAnswerOnceOnTheExecutor)
{
    DirectEntryHome home;
    connectBoth(home);
    ManualClock clock;
    MainExecutor main(clock);
    const auto runtime = home.runtime();
    std::vector<DisconnectionSummary> removals;
    std::vector<ProbeSummary> residues;
    std::vector<bool> onExecutor;
    {
        WorkerPool workers(1, "disconnection-test");
        disconnectAfterExplicitRemoval({ home.command }, { Agent::codex }, [&](DisconnectionSummary summary) {
            removals.push_back(std::move(summary));
            onExecutor.push_back(main.isCurrent());
        }, runtime, {}, workers, main);
        probeRemovalResidue({ home.command }, [&](ProbeSummary summary) {
            residues.push_back(std::move(summary));
            onExecutor.push_back(main.isCurrent());
        }, runtime, {}, workers, main);
        EXPECT_TRUE(removals.empty() && residues.empty()) << "a completion ran before the executor did";
        ASSERT_TRUE(main.runUntil([&] { return !removals.empty() && !residues.empty(); }, 60));
    }
    main.runUntilIdle();

    ASSERT_EQ(removals.size(), 1u);
    ASSERT_EQ(residues.size(), 1u);
    EXPECT_EQ(onExecutor, (std::vector<bool> { true, true }));
    EXPECT_EQ(removals.front(), (DisconnectionSummary { { { Agent::codex, removed } } }));
    // One worker: the residue probe ran after the removal.
    EXPECT_EQ(shown(residues.front()), shown(residueOf({ { ProbeStatus::ExactlyConnected {} }, missing })));
}

}
}
