#include "app/automation/peer/AutomationPeerAuthorizer.h"
#include "app/automation/peer/approval/AutomationAgentApprovalReader.h"
#include "app/automation/peer/identity/AutomationAgentSessionIdentity.h"
#include "app/automation/peer/identity/AutomationPeerAuthorizationResult.h"
#include "app/automation/peer/tests/PeerInstallTree.h"
#include "app/automation/peer/tests/ScriptedAncestry.h"
#include "platform/fs/FileDescriptor.h"
#include "platform/process/OwnedChild.h"
#include "tests/support/InstallTreeFixture.h"

#include <functional>
#include <gtest/gtest.h>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kestrovane::automationPeerAuthorizeTests {
namespace {

namespace fs = std::filesystem;
using Authorizer = AutomationPeerAuthorizer;
using Failure = AutomationPeerAuthorizationResult::Failure;

class ScriptedSessions final : public AuditSession {
public:
    std::optional<std::uint32_t> own = 7;
    std::optional<std::uint32_t> peer = 7;

    std::optional<std::uint32_t> ofSelf() const override { return own; }
    std::optional<std::uint32_t> of(const ProcessHandle&) const override { return peer; }
};

// Our install tree with its tool, and a copy of the tool outside it.
struct Tree : test::PeerInstallTree {
    fs::path elsewhere = test::installProgram(folder / "copy", "kestrovane-mcp");
};

// A running program, the peer, ended when the test is done.
struct Peer {
    std::shared_ptr<OwnedChild> process;

    explicit Peer(const fs::path& program)
        : process(OwnedChild::spawn(program, { "30" }))
    {
    }
    ~Peer() { end(); }
    void end()
    {
        if (process->terminate()) {
            pollfd watch { .fd = process->pidfd(), .events = POLLIN, .revents = 0 };
            ::poll(&watch, 1, 30'000);
        }
        process->isTerminated();
    }
};

// The peer's ancestry as scripted: this test process as the agent, in a terminal below the user's
// service manager. The peer itself is read from /proc.
struct Scenario {
    Tree tree;
    test::ScriptedAncestry ancestry { static_cast<std::uint32_t>(::getuid()) };
    ScriptedSessions sessions;
    const pid_t agent = ::getpid();
    const pid_t terminal = 4'000'001;
    const pid_t serviceManager = 4'000'002;
    std::optional<PeerCredentials> credentials;

    Scenario()
    {
        ancestry.add(ancestry.process(agent, terminal, "claude"));
        ancestry.add(ancestry.process(terminal, serviceManager, "gnome-terminal-server"));
        ancestry.add(ancestry.serviceManager(serviceManager));
        ancestry.agents = { agent };
    }

    void connect(const Peer& peer)
    {
        credentials = PeerCredentials { .pid = peer.process->pid(), .userID = ::getuid(), .process = ProcessHandle::open(peer.process->pid()) };
    }

    Authorizer::Environment environment()
    {
        Authorizer::Environment environment;
        environment.ancestry = ancestry.environment();
        environment.auditSessions = &sessions;
        environment.peerCredentials = [this](int) -> std::optional<PeerCredentials> {
            if (!credentials)
                return std::nullopt;
            PeerCredentials copy { .pid = credentials->pid, .userID = credentials->userID, .process = std::nullopt };
            if (credentials->process)
                copy.process = ProcessHandle::open(credentials->process->pid());
            return copy;
        };
        environment.codeIdentity = tree.context();
        return environment;
    }

    AutomationPeerAuthorizationResult authorize(const Authorizer& authorizer = {})
    {
        return authorizer.authorize(-1, environment());
    }
    Authorizer authorizer() const { return Authorizer::forTree(tree.path); }
};

ProcessFacts factsOf(pid_t pid)
{
    auto facts = ProcessTable::system().facts(pid);
    EXPECT_TRUE(facts);
    return facts.value_or(ProcessFacts());
}

TEST(AutomationPeerAuthorize, AFullChainGivesTheAgentSessionWithItsClientHostAndChain)
{
    Scenario scenario;
    Peer peer(scenario.tree.tool);
    scenario.connect(peer);
    auto result = scenario.authorize(scenario.authorizer());
    ASSERT_FALSE(result.failure()) << rawValue(*result.failure());
    EXPECT_EQ(result.peerPID(), peer.process->pid());
    ASSERT_TRUE(result.sessionIdentity());
    const auto& identity = *result.sessionIdentity();
    EXPECT_EQ(identity.agent, AutomationAgentKind::claudeCode);
    EXPECT_EQ(identity.auditSessionID, 7u);
    EXPECT_EQ(identity.clientPID, ::getpid());
    EXPECT_EQ(identity.clientExecutablePath, scenario.ancestry.program("claude"));
    EXPECT_EQ(identity.hostPID, scenario.terminal);
    EXPECT_EQ(identity.host.executablePath, scenario.ancestry.program("gnome-terminal-server"));
    ASSERT_EQ(identity.ancestorChain.size(), 3u);
    EXPECT_EQ(identity.ancestorChain[0].pid, ::getpid());
    EXPECT_EQ(identity.ancestorChain[2].pid, scenario.serviceManager);
}

TEST(AutomationPeerAuthorize, EachCheckNamesItsFailureInOrder)
{
    struct Case {
        std::string name;
        // Sets the scenario up with its running peer; gives the authorizer to ask.
        std::function<Authorizer(Scenario&, Peer&)> script;
        Failure failure;
        bool toolOutsideTree = false;
    };
    const std::vector<Case> cases {
        { "another user", [](Scenario& s, Peer&) {
             s.credentials->userID += 1;
             return s.authorizer();
         },
            Failure::peerCredentialsUnavailable },
        { "process 0", [](Scenario& s, Peer&) {
             s.credentials = PeerCredentials { .pid = 0, .userID = ::getuid(), .process = std::nullopt };
             return s.authorizer();
         },
            Failure::peerCredentialsUnavailable },
        { "process 1", [](Scenario& s, Peer&) {
             s.credentials = PeerCredentials { .pid = 1, .userID = ::getuid(), .process = ProcessHandle::open(1) };
             return s.authorizer();
         },
            Failure::peerCredentialsUnavailable },
        { "no credentials", [](Scenario& s, Peer&) {
             s.credentials.reset();
             return s.authorizer();
         },
            Failure::peerCredentialsUnavailable },
        { "a peer that could not be pinned", [](Scenario& s, Peer&) {
             s.credentials->process.reset();
             return s.authorizer();
         },
            Failure::peerCredentialsUnavailable },
        { "a peer started after the connection", [](Scenario& s, Peer& peer) {
             auto facts = factsOf(peer.process->pid());
             facts.startSeconds += 1'000'000'000;
             s.ancestry.table.set(peer.process->pid(), facts);
             return s.authorizer();
         },
            Failure::peerCredentialsUnavailable },
        { "another effective user", [](Scenario& s, Peer& peer) {
             auto facts = factsOf(peer.process->pid());
             facts.effectiveUserID += 1;
             s.ancestry.table.set(peer.process->pid(), facts);
             return s.authorizer();
         },
            Failure::wrongUser },
        { "the peer's session unknown", [](Scenario& s, Peer&) {
             s.sessions.peer.reset();
             return s.authorizer();
         },
            Failure::wrongAuditSession },
        { "our own session unknown", [](Scenario& s, Peer&) {
             s.sessions.own.reset();
             return s.authorizer();
         },
            Failure::wrongAuditSession },
        { "another session", [](Scenario& s, Peer&) {
             s.sessions.peer = 8;
             return s.authorizer();
         },
            Failure::wrongAuditSession },
        { "session 0", [](Scenario& s, Peer&) {
             s.sessions.own = s.sessions.peer = 0;
             return s.authorizer();
         },
            Failure::wrongAuditSession },
        { "a tool outside the install tree", [](Scenario& s, Peer&) { return s.authorizer(); }, Failure::helperPathMismatch, true },
        // Only our own tool may learn that its session is the fault.
        { "another program in another session", [](Scenario& s, Peer&) {
             s.sessions.peer = 8;
             return s.authorizer();
         },
            Failure::helperPathMismatch, true },
        { "another session without a tree to check the tool against", [](Scenario& s, Peer&) {
             s.sessions.peer = 8;
             auto authorizer = s.authorizer();
             authorizer.bundlePath.reset();
             return authorizer;
         },
            Failure::helperSignatureInvalid },
        { "no tool path", [](Scenario& s, Peer&) {
             auto authorizer = s.authorizer();
             authorizer.expectedHelperPath.reset();
             return authorizer;
         },
            Failure::helperPathMismatch },
        { "no tree path", [](Scenario& s, Peer&) {
             auto authorizer = s.authorizer();
             authorizer.bundlePath.reset();
             return authorizer;
         },
            Failure::helperSignatureInvalid },
        { "a manifest that lacks the tool", [](Scenario& s, Peer&) {
             const auto aside = s.tree.folder / "tool-aside";
             fs::rename(s.tree.tool, aside);
             test::writeInstallManifest(s.tree.path);
             fs::rename(aside, s.tree.tool);
             return s.authorizer();
         },
            Failure::helperSignatureInvalid },
        { "the peer's program read anew is no longer the tool", [](Scenario& s, Peer& peer) {
             auto facts = factsOf(peer.process->pid());
             auto changed = facts;
             changed.executableLink = s.ancestry.program("bash");
             s.ancestry.table.script(peer.process->pid(), { facts, changed });
             return s.authorizer();
         },
            Failure::peerIdentityChanged },
        { "the agent gone during the walk", [](Scenario& s, Peer&) {
             auto agent = s.ancestry.process(s.agent, s.terminal, "claude");
             s.ancestry.table.script(s.agent, { agent, std::nullopt });
             return s.authorizer();
         },
            Failure::ancestryUnavailable },
        { "the tool started by hand from a shell", [](Scenario& s, Peer&) {
             s.ancestry.add(s.ancestry.process(s.agent, s.terminal, "bash"));
             s.ancestry.agents.clear();
             return s.authorizer();
         },
            Failure::untrustedAncestry },
        { "the agent gone after the walk", [](Scenario& s, Peer&) {
             auto agent = s.ancestry.process(s.agent, s.terminal, "claude");
             s.ancestry.table.script(s.agent, { agent, agent, std::nullopt });
             return s.authorizer();
         },
            Failure::peerIdentityChanged },
        { "the peer changed at the last read", [](Scenario& s, Peer& peer) {
             auto facts = factsOf(peer.process->pid());
             auto changed = facts;
             changed.startMicroseconds += 1;
             s.ancestry.table.script(peer.process->pid(), { facts, facts, changed });
             return s.authorizer();
         },
            Failure::peerIdentityChanged },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        Scenario scenario;
        Peer peer(test.toolOutsideTree ? scenario.tree.elsewhere : scenario.tree.tool);
        scenario.connect(peer);
        auto authorizer = test.script(scenario, peer);
        auto result = scenario.authorize(authorizer);
        EXPECT_FALSE(result.sessionIdentity());
        ASSERT_TRUE(result.failure());
        EXPECT_EQ(rawValue(*result.failure()), rawValue(test.failure));
        if (test.failure == Failure::peerCredentialsUnavailable)
            EXPECT_FALSE(result.peerPID());
        else
            EXPECT_EQ(result.peerPID(), peer.process->pid());
    }
}

TEST(AutomationPeerAuthorize, TheToolsDigestMustBeTheOneTheManifestLists)
{
    Scenario scenario;
    const auto bytes = test::fileContents(scenario.tree.tool);
    test::replaceFileContents(scenario.tree.tool, "another program");
    test::writeInstallManifest(scenario.tree.path);
    test::replaceFileContents(scenario.tree.tool, bytes);
    {
        Peer peer(scenario.tree.tool);
        scenario.connect(peer);
        EXPECT_EQ(scenario.authorize(scenario.authorizer()).failure(), Failure::helperSignatureInvalid);
    }
    // The same tree with a correct manifest, no key, passes.
    test::writeInstallManifest(scenario.tree.path);
    Peer peer(scenario.tree.tool);
    scenario.connect(peer);
    auto result = scenario.authorize(scenario.authorizer());
    EXPECT_FALSE(result.failure());
    EXPECT_TRUE(result.sessionIdentity());
}

TEST(AutomationPeerAuthorize, APeerThatHasExitedGivesAFailure)
{
    Scenario scenario;
    Peer peer(scenario.tree.tool);
    scenario.connect(peer);
    peer.end();
    auto result = scenario.authorize(scenario.authorizer());
    EXPECT_FALSE(result.sessionIdentity());
    EXPECT_EQ(result.failure(), Failure::peerCredentialsUnavailable);
}

TEST(AutomationPeerAuthorize, TheSocketIsOnlyQueriedNeverReadWrittenOrClosed)
{
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pair), 0);
    FileDescriptor ours(pair[0]), theirs(pair[1]);
    ASSERT_EQ(::write(theirs.get(), "request", 7), 7);
    // This process is the peer, and it runs no tool of any tree.
    auto result = Authorizer::forTree("/nonexistent/tree").authorize(ours.get());
    EXPECT_FALSE(result.sessionIdentity());
    EXPECT_TRUE(result.failure());
    EXPECT_EQ(result.peerPID(), ::getpid());
    EXPECT_GE(::fcntl(ours.get(), F_GETFD), 0);
    char buffer[16];
    EXPECT_EQ(::read(ours.get(), buffer, sizeof buffer), 7);
    EXPECT_EQ(::read(theirs.get(), buffer, sizeof buffer), -1);
    EXPECT_EQ(errno, EAGAIN);
}

}
}
