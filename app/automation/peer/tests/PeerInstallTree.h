#pragma once

#include "app/automation/peer/AutomationPeerAuthorizer.h"
#include "app/automation/peer/approval/AutomationAgentApprovalReader.h"
#include "platform/process/ProcessHandle.h"
#include "tests/support/InstallTreeFixture.h"
#include "tests/support/ScopedUmask.h"
#include "tests/support/TemporaryDirectory.h"

#include <cstdint>
#include <filesystem>
#include <iostream>

namespace kestrovane::test {

// Our install tree, keyless, with the application and its tool (a sleeper unless another program is
// given), in a folder no one else may write; and the code-identity context that names it ours.
struct PeerInstallTree {
    ScopedUmask mask { 022 };
    TemporaryDirectory folder { privateFixtureBase() };
    std::filesystem::path path = makeInstallTree(folder / "tree");
    std::filesystem::path application = installProgram(path, "kestrovane");
    std::filesystem::path tool;
    std::uint64_t now = 1'000'000'000'000ull;

    explicit PeerInstallTree(const std::filesystem::path& toolProgram = "/bin/sleep")
        : tool(installProgram(path, "kestrovane-mcp", toolProgram))
    {
    }

    AutomationPeerAuthorizer::CodeIdentityContext context()
    {
        return { .tree = path, .ownExecutable = application, .publicKeyPem = "", .uptimeNanoseconds = [this] { return now; } };
    }
};

// One session for the application and every peer, where the machine gives none (containers).
class OneSession final : public AuditSession {
public:
    std::optional<std::uint32_t> ofSelf() const override { return 1; }
    std::optional<std::uint32_t> of(const ProcessHandle&) const override { return 1; }
};

// The test's approval of a stand-in agent program as Claude Code, and the authorization environment
// of a tree that asks it (with one session for all where the machine gives none).
struct ApprovedStandInAgent {
    std::filesystem::path program;
    AutomationAgentApprovalReader reader { [program = program](const ProcessHandle& process, AutomationAgentKind kind) {
        return kind == AutomationAgentKind::claudeCode && process.executableLinkText() == std::filesystem::canonical(program).string();
    } };
    OneSession oneSession;

    AutomationPeerAuthorizer::Environment environment(const AutomationPeerAuthorizer::CodeIdentityContext& context)
    {
        using Authorizer = AutomationPeerAuthorizer;
        Authorizer::Environment environment;
        environment.codeIdentity = context;
        // As the production lookups do: judged on the walk's reads of the processes.
        environment.ancestry.approvedAgent = [this](const Authorizer::ProcessSnapshot& snapshot, const Authorizer::AncestorRead* read) {
            return read ? Authorizer::approvedAgent(snapshot, *read, reader) : Authorizer::approvedAgent(snapshot, reader);
        };
        environment.ancestry.agentHost = [this, context](const std::vector<Authorizer::ProcessSnapshot>& chain,
                                             const std::vector<Authorizer::AncestorRead>& reads) {
            return Authorizer::agentHost(chain, reads, reader, context);
        };
        if (!AuditSession::system().ofSelf()) {
            std::cout << "This machine gives no login session (a container?): the test supplies one session for all.\n";
            environment.auditSessions = &oneSession;
        }
        return environment;
    }
};

}
