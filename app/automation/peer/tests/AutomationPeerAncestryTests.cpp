#include "app/automation/peer/AutomationPeerAuthorizer.h"
#include "app/automation/peer/approval/AutomationAgentApprovalReader.h"
#include "app/automation/peer/identity/AutomationAgentSessionIdentity.h"
#include "app/automation/peer/tests/ScriptedAncestry.h"

#include <functional>
#include <gtest/gtest.h>

namespace kestrovane::automationPeerAncestryTests {
namespace {

using enum AutomationProcessTrust;
using Authorizer = AutomationPeerAuthorizer;
constexpr std::uint32_t user = 1000;

std::vector<pid_t> pidsOf(const std::vector<Authorizer::TrustedAncestor>& chain)
{
    std::vector<pid_t> pids;
    for (const auto& ancestor : chain)
        pids.push_back(ancestor.snapshot.pid);
    return pids;
}

std::vector<AutomationProcessTrust> classesOf(const std::vector<Authorizer::TrustedAncestor>& chain)
{
    std::vector<AutomationProcessTrust> classes;
    for (const auto& ancestor : chain)
        classes.push_back(ancestor.classification.trust);
    return classes;
}

// The agent 101 runs a shell 102 in a terminal 103 below the user's service manager 900.
void terminalSession(test::ScriptedAncestry& ancestry)
{
    ancestry.add(ancestry.process(101, 102, "claude"));
    ancestry.add(ancestry.process(102, 103, "bash"));
    ancestry.add(ancestry.process(103, 900, "gnome-terminal-server"));
    ancestry.add(ancestry.serviceManager(900));
    ancestry.agents = { 101 };
}

TEST(AutomationPeerAncestry, WalksUpToTheSessionsRootAndClassifiesEveryAncestor)
{
    struct Case {
        std::string name;
        std::function<void(test::ScriptedAncestry&)> script;
        std::vector<pid_t> chain;
        std::vector<AutomationProcessTrust> classes;
        pid_t host;
    };
    const std::vector<Case> cases {
        { "a terminal below the service manager is the host", terminalSession, { 101, 102, 103, 900 },
            { approvedClient, approvedSameUserIntermediate, approvedInteractiveHost, approvedSystemRoot }, 103 },
        { "a console login ends the chain",
            [](test::ScriptedAncestry& a) {
                a.add(a.process(101, 102, "claude"));
                a.add(a.process(102, 800, "bash"));
                a.add(a.process(800, 1, "login", 0, 0));
                a.agents = { 101 };
            },
            { 101, 102, 800 }, { approvedClient, approvedInteractiveHost, approvedSystemRoot }, 102 },
        { "a daemonised multiplexer below the service manager is the host",
            [](test::ScriptedAncestry& a) {
                a.add(a.process(101, 102, "claude"));
                a.add(a.process(102, 104, "bash"));
                a.add(a.process(104, 900, "tmux"));
                a.add(a.serviceManager(900));
                a.agents = { 101 };
            },
            { 101, 102, 104, 900 }, { approvedClient, approvedSameUserIntermediate, approvedInteractiveHost, approvedSystemRoot }, 104 },
        { "process 1 ends the chain, read by its command name",
            [](test::ScriptedAncestry& a) {
                a.add(a.process(101, 102, "claude"));
                a.add(a.process(102, 1, "bash"));
                a.add(a.init());
                a.agents = { 101 };
            },
            { 101, 102, 1 }, { approvedClient, approvedInteractiveHost, approvedSystemRoot }, 102 },
        { "an agent directly below the root is its own host",
            [](test::ScriptedAncestry& a) {
                a.add(a.process(101, 900, "codex"));
                a.add(a.serviceManager(900));
                a.agents = { 101 };
            },
            { 101, 900 }, { approvedClientAndInteractiveHost, approvedSystemRoot }, 101 },
        { "a non-dumpable process of the user is walked through",
            [](test::ScriptedAncestry& a) {
                auto agent = a.process(101, 102, "codex");
                agent.executableLink.reset();
                agent.executable.reset();
                agent.executableError = EACCES;
                a.add(agent);
                a.add(a.process(102, 103, "bash"));
                a.add(a.process(103, 900, "kitty"));
                a.add(a.serviceManager(900));
            },
            { 101, 102, 103, 900 }, { approvedSameUserIntermediate, approvedSameUserIntermediate, approvedInteractiveHost, approvedSystemRoot },
            103 },
        { "a process of the user running systemd without --user is no root",
            [](test::ScriptedAncestry& a) {
                a.add(a.process(101, 102, "claude"));
                auto lookalike = a.serviceManager(102);
                lookalike.parentPID = 800;
                lookalike.arguments = { "systemd" };
                a.add(lookalike);
                a.add(a.process(800, 1, "login", 0, 0));
                a.agents = { 101 };
            },
            { 101, 102, 800 }, { approvedClient, approvedInteractiveHost, approvedSystemRoot }, 102 },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        test::ScriptedAncestry ancestry(user);
        test.script(ancestry);
        auto chain = Authorizer::ancestorTrustChain(101, ancestry.environment());
        ASSERT_TRUE(chain);
        EXPECT_EQ(pidsOf(*chain), test.chain);
        EXPECT_EQ(classesOf(*chain), test.classes);
        ASSERT_TRUE(ancestry.hostCandidate);
        EXPECT_EQ(ancestry.hostCandidate->pid, test.host);
        // Two reads during the walk, one at its end.
        for (pid_t pid : test.chain)
            EXPECT_EQ(ancestry.table.readsOf(pid), 3) << pid;
    }
}

TEST(AutomationPeerAncestry, AChainThatCannotBeReadConsistentlyOrLeavesTheUserGivesNothing)
{
    struct Case {
        std::string name;
        std::function<void(test::ScriptedAncestry&)> script;
    };
    const std::vector<Case> cases {
        { "a loop in the parent links",
            [](test::ScriptedAncestry& a) {
                a.add(a.process(101, 102, "claude"));
                a.add(a.process(102, 101, "bash"));
            } },
        { "a parent of 0 below the root",
            [](test::ScriptedAncestry& a) {
                a.add(a.process(101, 102, "claude"));
                a.add(a.process(102, 0, "bash"));
            } },
        { "24 ancestors without a root",
            [](test::ScriptedAncestry& a) {
                for (pid_t pid = 101; pid <= 124; ++pid)
                    a.add(a.process(pid, pid + 1, "bash"));
                a.add(a.serviceManager(125));
            } },
        { "a process that has gone", [](test::ScriptedAncestry& a) { a.add(a.process(101, 102, "claude")); } },
        { "two immediate reads differ",
            [](test::ScriptedAncestry& a) {
                terminalSession(a);
                auto shell = a.process(102, 103, "bash");
                auto reexecuted = a.process(102, 103, "zsh");
                a.table.script(102, { shell, reexecuted });
            } },
        { "the final re-read differs",
            [](test::ScriptedAncestry& a) {
                terminalSession(a);
                auto terminal = a.process(103, 900, "gnome-terminal-server");
                auto replaced = terminal;
                replaced.startSeconds += 1;
                a.table.script(103, { terminal, terminal, replaced });
            } },
        { "gone at the final re-read",
            [](test::ScriptedAncestry& a) {
                terminalSession(a);
                auto terminal = a.process(103, 900, "gnome-terminal-server");
                a.table.script(103, { terminal, terminal, std::nullopt });
            } },
        { "an ssh daemon in any letter case",
            [](test::ScriptedAncestry& a) {
                terminalSession(a);
                a.add(a.process(102, 103, "SSHD-session"));
            } },
        { "an ssh daemon as the root",
            [](test::ScriptedAncestry& a) {
                a.add(a.process(101, 102, "claude"));
                a.add(a.process(102, 800, "bash"));
                a.add(a.process(800, 1, "sshd", 0, 0));
            } },
        { "a setuid process",
            [](test::ScriptedAncestry& a) {
                terminalSession(a);
                a.add(a.process(102, 103, "sudo", user, 0));
            } },
        { "another user's process",
            [](test::ScriptedAncestry& a) {
                terminalSession(a);
                a.add(a.process(102, 103, "bash", 1001, 1001));
            } },
        { "a process running a deleted program",
            [](test::ScriptedAncestry& a) {
                terminalSession(a);
                auto shell = a.process(102, 103, "bash");
                *shell.executableLink += " (deleted)";
                a.add(shell);
            } },
        { "a process whose program no longer resolves",
            [](test::ScriptedAncestry& a) {
                terminalSession(a);
                auto shell = a.process(102, 103, "bash");
                shell.executableLink = "/nonexistent/bash";
                a.add(shell);
            } },
        { "process 1 that is not root's",
            [](test::ScriptedAncestry& a) {
                a.add(a.process(101, 102, "claude"));
                a.add(a.process(102, 1, "bash"));
                a.add(a.process(1, 0, "init"));
            } },
        { "the chain is its root alone", [](test::ScriptedAncestry& a) { a.add(a.serviceManager(101)); } },
        { "no host is recognised",
            [](test::ScriptedAncestry& a) {
                terminalSession(a);
                a.agents = { 101 };
            } },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        test::ScriptedAncestry ancestry(user);
        test.script(ancestry);
        auto environment = ancestry.environment();
        if (test.name == "no host is recognised")
            environment.agentHost = [](const auto&, const auto&) { return std::nullopt; };
        EXPECT_FALSE(Authorizer::ancestorTrustChain(101, environment));
    }
}

TEST(AutomationPeerAncestry, ExactlyTwentyFourProcessesEndingAtTheRootAreWalkedWhole)
{
    test::ScriptedAncestry ancestry(user);
    for (pid_t pid = 101; pid < 124; ++pid)
        ancestry.add(ancestry.process(pid, pid + 1, "bash"));
    ancestry.add(ancestry.serviceManager(124));
    ancestry.agents = { 101 };
    auto chain = Authorizer::ancestorTrustChain(101, ancestry.environment());
    ASSERT_TRUE(chain);
    EXPECT_EQ(chain->size(), 24u);
    EXPECT_EQ(chain->back().classification.trust, approvedSystemRoot);
    EXPECT_EQ((*chain)[22].classification.trust, approvedInteractiveHost);
}

TEST(AutomationPeerAncestry, TheUserBoundaryKeepsEveryoneButTheRootToTheUser)
{
    auto snapshot = [](std::int32_t pid, std::int32_t parent, std::string path, std::uint32_t realUser, std::uint32_t effectiveUser) {
        return Authorizer::ProcessSnapshot { .pid = pid, .parentPID = parent, .startSeconds = 1, .startMicroseconds = 0,
            .executablePath = std::move(path), .effectiveUserID = effectiveUser, .realUserID = realUser };
    };
    const auto agent = snapshot(101, 102, "/usr/bin/claude", user, user);
    const auto shell = snapshot(102, 900, "/usr/bin/bash", user, user);
    const auto serviceManager = snapshot(900, 1, "/usr/lib/systemd/systemd", user, user);
    const auto init = snapshot(1, 0, "init", 0, 0);
    const auto login = snapshot(800, 1, "/usr/bin/login", 0, 0);
    struct Case {
        std::string name;
        std::vector<Authorizer::ProcessSnapshot> chain;
        bool allowed;
    };
    const std::vector<Case> cases {
        { "below the service manager", { agent, shell, serviceManager }, true },
        { "below a root login", { agent, shell, login }, true },
        { "below process 1", { agent, shell, init }, true },
        { "a single process", { serviceManager }, false },
        { "a root of the user not below process 1", { agent, snapshot(102, 5, "/usr/bin/bash", user, user) }, false },
        { "a root of another user", { agent, snapshot(800, 1, "/usr/bin/login", 1001, 1001) }, false },
        { "process 1 with a parent", { agent, snapshot(1, 3, "init", 0, 0) }, false },
        { "a setuid process below the root", { agent, snapshot(102, 800, "/usr/bin/sudo", user, 0), login }, false },
        { "a real user of another", { agent, snapshot(102, 800, "/usr/bin/bash", 0, user), login }, false },
        { "an ssh daemon", { agent, snapshot(102, 800, "/usr/sbin/Sshd", user, user), login }, false },
        { "an ssh daemon at the root", { agent, shell, snapshot(800, 1, "/usr/sbin/sshd-session", 0, 0) }, false },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(Authorizer::ancestryUserBoundaryIsAllowed(test.chain, user), test.allowed);
    }
}

TEST(AutomationPeerAncestry, TheSessionNamesTheNearestAgentAndTheHostWithTheWholeChain)
{
    test::ScriptedAncestry ancestry(user);
    terminalSession(ancestry);
    ancestry.add(ancestry.process(101, 105, "claude"));
    ancestry.add(ancestry.process(105, 102, "codex-wrapper"));
    ancestry.agents = { 101, 105 };
    auto chain = Authorizer::ancestorTrustChain(101, ancestry.environment());
    ASSERT_TRUE(chain);
    auto identity = Authorizer::sessionIdentity(*chain, 42);
    ASSERT_TRUE(identity);
    EXPECT_EQ(identity->agent, AutomationAgentKind::claudeCode);
    EXPECT_EQ(identity->auditSessionID, 42u);
    EXPECT_EQ(identity->clientPID, 101);
    EXPECT_EQ(identity->clientStartSeconds, 1010u);
    EXPECT_EQ(identity->clientStartMicroseconds, 250'000u);
    EXPECT_EQ(identity->clientExecutablePath, ancestry.program("claude"));
    EXPECT_EQ(identity->hostPID, 103);
    EXPECT_EQ(identity->hostStartSeconds, 1030u);
    EXPECT_EQ(identity->host.executablePath, ancestry.program("gnome-terminal-server"));
    std::vector<pid_t> pids;
    for (const auto& ancestor : identity->ancestorChain)
        pids.push_back(ancestor.pid);
    EXPECT_EQ(pids, (std::vector<pid_t> { 101, 105, 102, 103, 900 }));
    EXPECT_EQ(identity->ancestorChain.front(), AutomationAgentAncestorIdentity::from(chain->front().snapshot));

    // The host that is itself the agent is both client and host.
    test::ScriptedAncestry alone(user);
    alone.add(alone.process(101, 900, "codex"));
    alone.add(alone.serviceManager(900));
    alone.agents = { 101 };
    auto own = Authorizer::ancestorTrustChain(101, alone.environment());
    ASSERT_TRUE(own);
    auto ownIdentity = Authorizer::sessionIdentity(*own, 42);
    ASSERT_TRUE(ownIdentity);
    EXPECT_EQ(ownIdentity->clientPID, 101);
    EXPECT_EQ(ownIdentity->hostPID, 101);

    // A chain without an agent or without a host names no session.
    auto withoutAgent = *chain;
    for (auto& ancestor : withoutAgent)
        ancestor.classification.agent.reset();
    EXPECT_FALSE(Authorizer::sessionIdentity(withoutAgent, 42));
    auto withoutHost = *chain;
    for (auto& ancestor : withoutHost)
        ancestor.classification.host.reset();
    EXPECT_FALSE(Authorizer::sessionIdentity(withoutHost, 42));
}

TEST(AutomationPeerAncestry, ADaemonisedMultiplexerBelowTheServiceManagerIsAnUnverifiedHost)
{
    // Numbers above any process here, so that the host recognition finds no running process for them.
    constexpr pid_t agent = 4'190'101, shell = 4'190'102, multiplexer = 4'190'104, serviceManager = 4'190'900;
    test::ScriptedAncestry ancestry(user);
    ancestry.add(ancestry.process(agent, shell, "claude"));
    ancestry.add(ancestry.process(shell, multiplexer, "bash"));
    ancestry.add(ancestry.process(multiplexer, serviceManager, "tmux"));
    ancestry.add(ancestry.serviceManager(serviceManager));
    ancestry.agents = { agent };
    auto environment = ancestry.environment();
    const AutomationAgentApprovalReader nobody([](const ProcessHandle&, AutomationAgentKind) { return false; });
    environment.agentHost = [&](const std::vector<Authorizer::ProcessSnapshot>& chain, const std::vector<Authorizer::AncestorRead>& reads) {
        return Authorizer::agentHost(chain, reads, nobody);
    };
    auto chain = Authorizer::ancestorTrustChain(agent, environment);
    ASSERT_TRUE(chain);
    EXPECT_EQ(classesOf(*chain), (std::vector { approvedClient, approvedSameUserIntermediate, approvedInteractiveHost, approvedSystemRoot }));
    const auto& host = (*chain)[2].classification.host;
    ASSERT_TRUE(host);
    EXPECT_EQ(host->kind, AutomationAgentHostKind::unverifiedLauncher);
    EXPECT_EQ(host->displayName, "tmux");
    EXPECT_EQ(host->executablePath, ancestry.program("tmux"));
    EXPECT_FALSE(host->bundlePath);
}

TEST(AutomationPeerAncestry, ClassificationTakesTheFirstRuleThatApplies)
{
    test::ScriptedAncestry ancestry(user);
    auto environment = ancestry.environment();
    auto snapshot = [&](std::int32_t pid, std::uint32_t effectiveUser) {
        return Authorizer::ProcessSnapshot { .pid = pid, .parentPID = 1, .startSeconds = 1, .startMicroseconds = 0,
            .executablePath = "/usr/bin/program", .effectiveUserID = effectiveUser, .realUserID = effectiveUser };
    };
    const auto root = snapshot(900, user);
    const AutomationAgentHostIdentity terminal { .kind = AutomationAgentHostKind::terminal, .displayName = "Terminal",
        .executablePath = "/usr/bin/program" };
    const Authorizer::AgentHost host { .snapshot = snapshot(103, user), .identity = terminal, .agent = std::nullopt };
    auto agentHost = host;
    agentHost.agent = AutomationAgentKind::codex;
    ancestry.agents = { 101, 103, 900 };
    struct Case {
        std::string name;
        Authorizer::ProcessSnapshot process;
        Authorizer::AgentHost host;
        Authorizer::ProcessClassification expected;
    };
    const std::vector<Case> cases {
        { "the root, though an agent", root, host, { .trust = approvedSystemRoot, .agent = std::nullopt, .host = std::nullopt } },
        { "the host, though an agent", snapshot(103, user), host, { .trust = approvedInteractiveHost, .agent = std::nullopt, .host = terminal } },
        { "a host that is an agent", snapshot(103, user), agentHost,
            { .trust = approvedClientAndInteractiveHost, .agent = AutomationAgentKind::codex, .host = terminal } },
        { "an agent", snapshot(101, user), host, { .trust = approvedClient, .agent = AutomationAgentKind::claudeCode, .host = std::nullopt } },
        { "a process of the user", snapshot(102, user), host, { .trust = approvedSameUserIntermediate, .agent = std::nullopt, .host = std::nullopt } },
        { "anyone else", snapshot(104, 1001), host, { .trust = untrusted, .agent = std::nullopt, .host = std::nullopt } },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(Authorizer::processClassification(test.process, test.host, root, environment), test.expected);
    }
}

}
}
