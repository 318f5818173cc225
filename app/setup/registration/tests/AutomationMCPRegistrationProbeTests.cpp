#include "app/setup/registration/AutomationMCPRegistrationClaudeEntry.h"
#include "app/setup/registration/AutomationMCPRegistrationJournal.h"
#include "app/setup/registration/AutomationMCPRegistrationProbe.h"
#include "app/setup/registration/ConfigurationLock.h"
#include "app/setup/registration/tests/AgentProgramFixture.h"
#include "app/setup/registration/tests/DirectEntryHomeFixture.h"
#include "app/setup/registration/tests/RegistrationFailureCapture.h"
#include "app/setup/registration/tests/RegistrationStatusText.h"
#include "app/setup/registration/tests/TransactionFolderFixture.h"
#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"
#include "platform/exec/WorkerPool.h"
#include "platform/fs/PathResolution.h"
#include "tests/support/FileLockHoldingChild.h"
#include "tests/support/ScopedUmask.h"

#include <gtest/gtest.h>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>
#include <unistd.h>

namespace kestrovane::automationMCPRegistrationProbeTests {
namespace {

namespace fs = std::filesystem;
using namespace AutomationMCPRegistration;
using Phase = test::TransactionFolder::Phase;

constexpr const char* elf = "/usr/bin/true";

std::string claudeEntryFor(const fs::path& command)
{
    return R"({"theme":"dark","mcpServers":{"kestrovane":{"type":"stdio","command":")" + command.string() + R"(","args":["mcp"]}}})";
}

std::string codexTableFor(const fs::path& command)
{
    return "model = \"o3\"\n\n[mcp_servers.kestrovane]\ncommand = \"" + command.string() + "\"\nargs = [\"mcp\"]\n";
}

using test::shown;

ProbeResult resultOf(Agent agent, std::optional<fs::path> program, ProbeStatus status)
{
    return { agent, std::move(program), std::move(status) };
}

ProbeStatus failed(Failure failure)
{
    return { ProbeStatus::Failed { std::move(failure) } };
}

// A home folder holding the agents' files and the files of their transactions, with programs put where
// the agents' installers put them and the installed command of the system. The runtime it gives
// accepts only programs of this home, whatever the machine has installed.
struct ProbeHome : test::TransactionFolder {
    test::ScopedUmask mask { 022 };
    fs::path command = placeProgram("bin/kestrovane");

    fs::path placeProgram(const fs::path& relative) const
    {
        const auto path = home / relative;
        fs::create_directories(path.parent_path());
        fs::copy_file(elf, path);
        fs::permissions(path, static_cast<fs::perms>(0755));
        return path;
    }
    fs::path programOf(Agent agent) const { return home / (agent == Agent::codex ? ".local/bin/codex" : ".local/bin/claude"); }
    fs::path placeProgramOf(Agent agent) const { return placeProgram(programOf(agent).lexically_relative(home)); }
    fs::path configurationOf(Agent agent) const { return mcpConfigurationURL(agent, home); }
    fs::path writeConfiguration(Agent agent, std::string_view bytes) const
    {
        fs::create_directories(configurationOf(agent).parent_path());
        return put(configurationOf(agent), bytes);
    }
    // Both agents installed, each with the system's exact entry.
    void connectBoth() const
    {
        for (const auto agent : { Agent::claudeCode, Agent::codex }) {
            placeProgramOf(agent);
            writeConfiguration(agent, agent == Agent::codex ? codexTableFor(command) : claudeEntryFor(command));
        }
    }

    Runtime runtime() const
    {
        Runtime runtime;
        runtime.environment = { { "PATH", "/usr/bin:/bin" } };
        runtime.homeDirectory = home;
        runtime.staticCodeValidator = [home = home](const fs::path& program, Agent) { return isSameOrDescendant(program.native(), home.native()); };
        return runtime;
    }
    ProbeSummary probe(const RegistrationTimings& timings = {}) const { return probeSync(command, runtime(), timings); }

    // What a probe must leave as it found it.
    std::map<std::string, std::string> contents(bool withLocks = true) const { return test::homeContents(home, withLocks); }
};

TEST(AutomationMCPRegistrationProbe, EachAgentsStatusFollowsItsProgramAndWhatItsFileHolds)
{
    struct Case {
        const char* name;
        Agent agent;
        bool installed;
        // Lays out the agent's configuration in the home, given the installed command.
        std::function<void(const ProbeHome&)> layOut;
        std::function<ProbeStatus(const ProbeHome&)> expected;
        bool needsRoot = false;
    };
    const auto writing = [](std::function<std::string(const ProbeHome&)> bytes) {
        return [bytes](const ProbeHome& home) { home.writeConfiguration(home.agent, bytes(home)); };
    };
    const auto fixed = [](ProbeStatus status) { return [status](const ProbeHome&) { return status; }; };
    const auto text = [](std::string bytes) { return [bytes](const ProbeHome&) { return bytes; }; };
    const auto claudeEntry = [](const ProbeHome& home) { return claudeEntryFor(home.command); };
    const auto codexTable = [](const ProbeHome& home) { return codexTableFor(home.command); };
    const auto linked = [](const ProbeHome& home) {
        const auto target = home.configurationOf(home.agent);
        fs::create_directories(target.parent_path());
        const auto real = home.put(target.parent_path() / "real-configuration", home.agent == Agent::codex ? codexTableFor(home.command)
                                                                                                            : claudeEntryFor(home.command));
        fs::create_symlink(real, target);
    };
    const auto oversized = [](const ProbeHome& home) { home.writeConfiguration(home.agent, std::string(4'194'305, ' ')); };
    const auto foreign = [](const ProbeHome& home) {
        const auto path = home.writeConfiguration(home.agent, home.agent == Agent::codex ? codexTableFor(home.command) : claudeEntryFor(home.command));
        ASSERT_EQ(::chown(path.c_str(), test::unusedUserID(), 0), 0);
    };
    const auto failedAtFile = [](Failure (*make)(std::string)) {
        return [make](const ProbeHome& home) { return failed(make(home.configurationOf(home.agent).string())); };
    };
    const ProbeStatus missing { ProbeStatus::Missing {} };
    const ProbeStatus exact { ProbeStatus::ExactlyConnected {} };
    const ProbeStatus conflicting { ProbeStatus::ConflictingExisting {} };
    const ProbeStatus unavailable { ProbeStatus::Unavailable {} };
    const auto malformed = failed(Failure(Failure::Kind::malformedConfiguration));
    const auto nothing = [](const ProbeHome&) {};
    const std::string otherCommand = R"({"mcpServers":{"kestrovane":{"type":"stdio","command":"/usr/bin/kestrovane","args":["mcp"]}}})";
    const std::string otherTable = "[mcp_servers.kestrovane]\ncommand = \"/usr/bin/kestrovane\"\nargs = [\"mcp\"]\n";

    const std::vector<Case> cases {
        { "Claude Code not installed, its file malformed", Agent::claudeCode, false, writing(text("{\"mcpServers\":")), fixed(unavailable) },
        { "Claude Code not installed, another entry under the name", Agent::claudeCode, false, writing(text(otherCommand)), fixed(unavailable) },
        { "Claude Code without a file", Agent::claudeCode, true, nothing, fixed(missing) },
        { "Claude Code without mcpServers", Agent::claudeCode, true, writing(text(R"({"theme":"dark"})")), fixed(missing) },
        { "Claude Code with other servers only", Agent::claudeCode, true, writing(text(R"({"mcpServers":{"other":{}}})")), fixed(missing) },
        { "Claude Code with mcpServers an array", Agent::claudeCode, true, writing(text(R"({"mcpServers":[]})")), fixed(malformed) },
        { "Claude Code with invalid JSON", Agent::claudeCode, true, writing(text("{\"mcpServers\":{}")), fixed(malformed) },
        { "Claude Code with a name given twice", Agent::claudeCode, true, writing(text(R"({"mcpServers":{},"mcpServers":{}})")), fixed(malformed) },
        { "Claude Code with the exact entry", Agent::claudeCode, true, writing(claudeEntry), fixed(exact) },
        { "Claude Code with the entry naming another path", Agent::claudeCode, true, writing(text(otherCommand)), fixed(conflicting) },
        { "Claude Code's file a link", Agent::claudeCode, true, linked, failedAtFile(&Failure::configurationIsSymbolicLink) },
        { "Claude Code's file over 4 MiB", Agent::claudeCode, true, oversized, failedAtFile(&Failure::configurationTooLarge) },
        { "Claude Code's file another user's", Agent::claudeCode, true, foreign, fixed(failed(Failure(Failure::Kind::configurationReadFailed))),
            true },
        { "Codex not installed, another table under the name", Agent::codex, false, writing(text(otherTable)), fixed(unavailable) },
        { "Codex without a file", Agent::codex, true, nothing, fixed(missing) },
        { "Codex with other tables only", Agent::codex, true, writing(text("model = \"o3\"\n[mcp_servers.other]\ncommand = \"x\"\n")),
            fixed(missing) },
        { "Codex with the exact table", Agent::codex, true, writing(codexTable), fixed(exact) },
        { "Codex with the table naming another path", Agent::codex, true, writing(text(otherTable)), fixed(conflicting) },
        { "Codex with a form the reader cannot read", Agent::codex, true,
            writing([](const ProbeHome& home) { return codexTableFor(home.command) + "args = [\"mcp\"]\n"; }), fixed(conflicting) },
        { "Codex with bytes that are not UTF-8", Agent::codex, true, writing(text("model = \"\xff\"\n")), fixed(malformed) },
        { "Codex's file a link", Agent::codex, true, linked, failedAtFile(&Failure::configurationIsSymbolicLink) },
        { "Codex's file over 4 MiB", Agent::codex, true, oversized, failedAtFile(&Failure::configurationTooLarge) },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        if (testCase.needsRoot && ::geteuid() != 0)
            continue;
        ProbeHome home;
        home.agent = testCase.agent;
        if (testCase.installed)
            home.placeProgramOf(testCase.agent);
        testCase.layOut(home);
        const auto before = home.contents();

        const auto summary = home.probe();

        std::vector<ProbeResult> expected;
        for (const auto agent : { Agent::claudeCode, Agent::codex }) {
            if (agent != testCase.agent)
                expected.push_back(resultOf(agent, std::nullopt, unavailable));
            else
                expected.push_back(resultOf(agent, testCase.installed ? std::optional(home.programOf(agent)) : std::nullopt, testCase.expected(home)));
        }
        EXPECT_EQ(shown(summary), shown(ProbeSummary { expected }));
        EXPECT_EQ(summary, ProbeSummary { expected });
        EXPECT_EQ(home.contents(false), before) << "the probe wrote into the home folder";
    }
}

TEST(AutomationMCPRegistrationProbe, AnInstalledCommandThatDoesNotValidateFailsBothAgentsWithoutTouchingTheDisk)
{
    struct Case {
        const char* name;
        std::function<fs::path(const ProbeHome&)> command;
        bool needsRoot = false;
    };
    const std::vector<Case> cases {
        { "a relative path", [](const ProbeHome&) { return fs::path("bin/kestrovane"); } },
        { "a path with a NUL", [](const ProbeHome& home) { return fs::path(home.command.string() + std::string(1, '\0')); } },
        { "a folder", [](const ProbeHome& home) { return home.command.parent_path(); } },
        { "nothing there", [](const ProbeHome& home) { return home.home / "bin/missing"; } },
        { "a file without an execute bit",
            [](const ProbeHome& home) {
                fs::permissions(home.command, static_cast<fs::perms>(0644));
                return home.command;
            } },
        { "a file of another user",
            [](const ProbeHome& home) {
                EXPECT_EQ(::chown(home.command.c_str(), test::unusedUserID(), 0), 0);
                return home.command;
            },
            true },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        if (testCase.needsRoot && ::geteuid() != 0)
            continue;
        ProbeHome home;
        home.connectBoth();
        // A transaction left pending, which any probe that went on would finish.
        const auto expected = home.stateOf(home.target);
        const auto prepared = home.stateOf(home.put(home.temporary, "{}"));
        home.writeJournal(home.journal(Phase::prepared, expected, prepared, expected));
        const auto command = testCase.command(home);
        const auto before = home.contents();

        const auto summary = probeSync(command, home.runtime());

        const auto refused = failed(Failure(Failure::Kind::invalidCommandURL));
        const ProbeSummary expectedSummary { { resultOf(Agent::claudeCode, std::nullopt, refused), resultOf(Agent::codex, std::nullopt, refused) } };
        EXPECT_EQ(shown(summary), shown(expectedSummary));
        EXPECT_EQ(summary, expectedSummary);
        EXPECT_EQ(home.contents(), before) << "no lock file is made and the pending transaction stays";
    }
}

TEST(AutomationMCPRegistrationProbe, ALockOrARecoveryThatFailsFailsThatAgentAndTheOtherIsStillProbed)
{
    struct Case {
        const char* name;
        Agent agent;
        bool lockHeld;
        // Otherwise the agent's journal is one that does not read.
    };
    const std::vector<Case> cases {
        { "Claude Code's lock held by another process", Agent::claudeCode, true },
        { "Codex's lock held by another process", Agent::codex, true },
        { "Claude Code's journal unreadable", Agent::claudeCode, false },
        { "Codex's journal unreadable", Agent::codex, false },
    };
    const RegistrationTimings shortWait { .lockTimeout = 0.05, .lockInitialRetryInterval = 0.005 };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ProbeHome home;
        home.connectBoth();
        const auto journal = transactionJournalURL(testCase.agent, home.configurationOf(testCase.agent));
        std::optional<test::FileLockHoldingChild> holder;
        std::optional<ProbeStatus> status;
        if (testCase.lockHeld) {
            prepareLockFolder(home.home);
            holder.emplace(configurationLockURL(testCase.agent, home.home));
            ASSERT_TRUE(holder->holds());
            status = failed(Failure(Failure::Kind::registrationLockFailed));
        } else {
            home.put(journal, "{\"version\":1}");
            status = failed(Failure::cleanupIncomplete(journal.string()));
        }

        const auto summary = home.probe(shortWait);

        std::vector<ProbeResult> expected;
        for (const auto agent : { Agent::claudeCode, Agent::codex }) {
            if (agent == testCase.agent)
                expected.push_back(resultOf(agent, std::nullopt, *status));
            else
                expected.push_back(resultOf(agent, home.programOf(agent), { ProbeStatus::ExactlyConnected {} }));
        }
        EXPECT_EQ(shown(summary), shown(ProbeSummary { expected }));
        if (holder) {
            // The lock was all that stood in the way.
            holder->letGo();
            EXPECT_EQ(home.probe(shortWait).results.at(static_cast<std::size_t>(testCase.agent)).status, ProbeStatus { ProbeStatus::ExactlyConnected {} });
        }
    }
}

TEST(AutomationMCPRegistrationProbe, ATransactionLeftPreparedWithItsExchangeDoneIsFinishedAndItsNewContentRead)
{
    ProbeHome home;
    home.placeProgramOf(Agent::claudeCode);
    const std::string before = R"({"theme":"dark"})";
    const auto connected = claudeEntryFor(home.command);
    const auto expected = home.stateOf(home.writeConfiguration(Agent::claudeCode, before));
    const auto prepared = home.stateOf(home.put(home.temporary, connected));
    home.writeJournal(home.journal(Phase::prepared, expected, prepared, expected));
    home.exchange(home.temporary, home.target);

    const auto summary = home.probe();

    EXPECT_EQ(shown(summary), shown(ProbeSummary { { resultOf(Agent::claudeCode, home.programOf(Agent::claudeCode), { ProbeStatus::ExactlyConnected {} }),
                                  resultOf(Agent::codex, std::nullopt, { ProbeStatus::Unavailable {} }) } }));
    EXPECT_EQ(test::readFile(home.target), connected);
    EXPECT_FALSE(fs::exists(home.journalURL)) << "the journal was not removed";
    EXPECT_FALSE(fs::exists(home.temporary)) << "the displaced file was not removed";
}

// Which of the two agents' configuration locks someone holds now, as another taker finds them.
std::string locksHeldIn(const fs::path& home)
{
    std::string held;
    for (const auto agent : { Agent::claudeCode, Agent::codex }) {
        bool free = true;
        try {
            ConfigurationLock::acquire(agent, home, 0, 0.005);
        } catch (const Failure&) {
            free = false;
        }
        held += std::string(held.empty() ? "" : ", ") + std::string(rawValue(agent)) + (free ? " free" : " held");
    }
    return held;
}

// A file system that, whenever an agent's configuration file is opened, notes which locks are held.
class LockNotingFileSystem final : public FileSystem {
public:
    explicit LockNotingFileSystem(std::function<void(const std::string& moment)> note)
        : m_note(std::move(note))
    {
    }

protected:
    int injectedError(FileCall call, std::string_view name) override
    {
        if (call == FileCall::open && (name == ".claude.json" || name == "config.toml"))
            m_note(std::string(name) + " read");
        return 0;
    }

private:
    std::function<void(const std::string&)> m_note;
};

TEST(AutomationMCPRegistrationProbe, EachAgentsLockIsHeldThroughItsDiscoveryAndReadAndLetGoBeforeTheNextAgent)
{
    ProbeHome home;
    home.connectBoth();
    std::vector<std::string> seen;
    const auto note = [&](const std::string& moment) {
        const auto line = moment + ": " + locksHeldIn(home.home);
        if (seen.empty() || seen.back() != line)
            seen.push_back(line);
    };
    LockNotingFileSystem fileSystem(note);
    auto runtime = home.runtime();
    runtime.fileManager = fileSystem;
    runtime.staticCodeValidator = [&, accepts = runtime.staticCodeValidator](const fs::path& program, Agent agent) {
        note(std::string(rawValue(agent)) + " discovery");
        return accepts(program, agent);
    };

    const auto summary = probeSync(home.command, runtime);

    const ProbeStatus exact { ProbeStatus::ExactlyConnected {} };
    EXPECT_EQ(summary, (ProbeSummary { { resultOf(Agent::claudeCode, home.programOf(Agent::claudeCode), exact),
                           resultOf(Agent::codex, home.programOf(Agent::codex), exact) } }));
    EXPECT_EQ(seen, (std::vector<std::string> {
                        "claudeCode discovery: claudeCode held, codex free",
                        ".claude.json read: claudeCode held, codex free",
                        "codex discovery: claudeCode free, codex held",
                        "config.toml read: claudeCode free, codex held",
                    }));
    EXPECT_EQ(locksHeldIn(home.home), "claudeCode free, codex free");
}

TEST(AutomationMCPRegistrationProbe, TheSnapshotIsClassifiedOnlyWithACommandAndTheEntryRemovedOnlyFromData)
{
    const fs::path command = "/home/ann/.local/bin/kestrovane";
    const std::vector<fs::path> commands { "/opt/kestrovane/bin/kestrovane", command };
    const ConfigurationSnapshot absent { .url = "/home/ann/.claude.json", .data = std::nullopt, .identity = std::nullopt };
    const ConfigurationSnapshot malformed { .url = "/home/ann/.claude.json", .data = "{", .identity = std::nullopt };
    const ConfigurationSnapshot claude { .url = "/home/ann/.claude.json", .data = claudeEntryFor(command), .identity = std::nullopt };
    const ConfigurationSnapshot codex { .url = "/home/ann/.codex/config.toml", .data = codexTableFor(command), .identity = std::nullopt };
    const auto refused = failed(Failure(Failure::Kind::invalidCommandURL));

    for (const auto agent : { Agent::claudeCode, Agent::codex }) {
        SCOPED_TRACE(rawValue(agent));
        EXPECT_EQ(configurationStatus(agent, absent, {}), refused);
        EXPECT_EQ(configurationStatus(agent, malformed, {}), refused);
        EXPECT_EQ(configurationStatus(agent, agent == Agent::codex ? codex : claude, {}), refused);
        EXPECT_EQ(configurationStatus(agent, absent, commands), ProbeStatus { ProbeStatus::Missing {} });
        EXPECT_EQ(configurationStatus(agent, agent == Agent::codex ? codex : claude, commands), ProbeStatus { ProbeStatus::ExactlyConnected {} });

        EXPECT_EQ(test::registrationFailureOf([&] { dataByRemovingExactEntry(absent, agent, {}); }), Failure(Failure::Kind::invalidCommandURL));
        EXPECT_EQ(test::registrationFailureOf([&] { dataByRemovingExactEntry(absent, agent, commands); }),
            Failure(Failure::Kind::configurationChanged));
    }

    const auto claudeLeft = validatedJSONObject(dataByRemovingExactEntry(claude, Agent::claudeCode, commands));
    ASSERT_TRUE(claudeLeft);
    EXPECT_EQ(*claudeLeft, nlohmann::json::parse(R"({"theme":"dark","mcpServers":{}})"));
    EXPECT_EQ(dataByRemovingExactEntry(codex, Agent::codex, commands), "model = \"o3\"\n\n");
    // Each agent's data goes to that agent's side: Claude Code's JSON holds no Codex table.
    EXPECT_EQ(test::registrationFailureOf([&] { dataByRemovingExactEntry(claude, Agent::codex, commands); }),
        Failure(Failure::Kind::configurationChanged));
}

// A file system that notes the threads its calls are made on.
class ThreadNotingFileSystem final : public FileSystem {
public:
    std::set<std::thread::id> threads() const
    {
        std::lock_guard lock(m_mutex);
        return m_threads;
    }

protected:
    int injectedError(FileCall, std::string_view) override
    {
        std::lock_guard lock(m_mutex);
        m_threads.insert(std::this_thread::get_id());
        return 0;
    }

private:
    mutable std::mutex m_mutex;
    std::set<std::thread::id> m_threads;
};

TEST(AutomationMCPRegistrationProbe, TheAsynchronousProbeWorksOnThePoolAndAnswersOnceOnTheExecutor)
{
    ProbeHome home;
    home.connectBoth();
    ManualClock clock;
    MainExecutor main(clock);
    ThreadNotingFileSystem fileSystem;
    auto validatorThreads = std::make_shared<std::pair<std::mutex, std::set<std::thread::id>>>();
    auto runtime = home.runtime();
    runtime.fileManager = fileSystem;
    runtime.staticCodeValidator = [validatorThreads, accepts = runtime.staticCodeValidator](const fs::path& program, Agent agent) {
        std::lock_guard lock(validatorThreads->first);
        validatorThreads->second.insert(std::this_thread::get_id());
        return accepts(program, agent);
    };
    std::vector<ProbeSummary> delivered;
    std::vector<bool> deliveredOnExecutor;
    {
        WorkerPool workers(2, "probe-test");
        probe(home.command, [&](ProbeSummary summary) {
            delivered.push_back(std::move(summary));
            deliveredOnExecutor.push_back(main.isCurrent());
        }, runtime, {}, workers, main);
        EXPECT_TRUE(delivered.empty()) << "the completion ran before the executor did";
        ASSERT_TRUE(main.runUntil([&] { return !delivered.empty(); }, 60));
    }
    main.runUntilIdle();

    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(deliveredOnExecutor, std::vector<bool> { true });
    const ProbeStatus exact { ProbeStatus::ExactlyConnected {} };
    EXPECT_EQ(delivered.front(), (ProbeSummary { { resultOf(Agent::claudeCode, home.programOf(Agent::claudeCode), exact),
                                     resultOf(Agent::codex, home.programOf(Agent::codex), exact) } }));
    const auto fileThreads = fileSystem.threads();
    EXPECT_FALSE(fileThreads.empty());
    EXPECT_FALSE(fileThreads.contains(std::this_thread::get_id())) << "file work ran on the executor's thread";
    EXPECT_FALSE(validatorThreads->second.empty());
    EXPECT_FALSE(validatorThreads->second.contains(std::this_thread::get_id())) << "discovery ran on the executor's thread";
}

}
}
