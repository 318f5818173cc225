#pragma once

#include "app/automation/peer/AutomationPeerAuthorizer.h"
#include "app/automation/peer/tests/ScriptedProcessTable.h"
#include "tests/support/TemporaryDirectory.h"

#include <cerrno>
#include <filesystem>
#include <set>
#include <string>

namespace kestrovane::test {

// Scripted ancestors for the walk: a process table, programs that exist on disk for their exe links,
// agents by process number and a host lookup that takes the ancestor directly below the root.
struct ScriptedAncestry {
    TemporaryDirectory programs;
    ScriptedProcessTable table;
    std::set<pid_t> agents;
    std::optional<AutomationPeerAuthorizer::ProcessSnapshot> hostCandidate;
    std::uint32_t user;

    explicit ScriptedAncestry(std::uint32_t userID)
        : user(userID)
    {
    }

    // A program file of that name; its canonical path is what snapshots name.
    std::string program(const std::string& name)
    {
        auto path = programs / name;
        if (!std::filesystem::exists(path))
            programs.write(name, "#!/bin/false\n");
        return std::filesystem::canonical(path).string();
    }

    ProcessFacts process(pid_t pid, pid_t parent, const std::string& name, std::optional<uid_t> realUser = std::nullopt,
        std::optional<uid_t> effectiveUser = std::nullopt)
    {
        ProcessFacts facts;
        facts.pid = pid;
        facts.parentPID = parent;
        facts.startSeconds = static_cast<std::uint64_t>(pid) * 10;
        facts.startMicroseconds = 250'000;
        facts.realUserID = realUser.value_or(user);
        facts.effectiveUserID = effectiveUser.value_or(facts.realUserID);
        facts.executableLink = program(name);
        facts.commandName = name.substr(0, 15);
        facts.executable = RunningExecutable { .device = 1, .inode = static_cast<std::uint64_t>(pid), .owner = facts.realUserID };
        facts.arguments = { name };
        return facts;
    }

    // systemd --user of the user, below process 1.
    ProcessFacts serviceManager(pid_t pid)
    {
        auto facts = process(pid, 1, "systemd");
        facts.executable->owner = 0;
        facts.arguments = { "/usr/lib/systemd/systemd", "--user" };
        return facts;
    }

    // Process 1 as another user's process reads: its exe link cannot be followed.
    ProcessFacts init()
    {
        ProcessFacts facts = process(1, 0, "init", 0, 0);
        facts.executableLink.reset();
        facts.executable.reset();
        facts.executableError = EACCES;
        return facts;
    }

    void add(const ProcessFacts& facts) { table.set(facts.pid, facts); }

    AutomationPeerAuthorizer::AncestryEnvironment environment()
    {
        AutomationPeerAuthorizer::AncestryEnvironment environment;
        environment.processes = &table;
        environment.userID = user;
        environment.serviceManagerProgram = program("systemd");
        environment.approvedAgent = [this](const AutomationPeerAuthorizer::ProcessSnapshot& snapshot,
                                        const AutomationPeerAuthorizer::AncestorRead*) -> std::optional<AutomationAgentKind> {
            if (agents.contains(snapshot.pid))
                return AutomationAgentKind::claudeCode;
            return std::nullopt;
        };
        environment.agentHost = [this, approved = environment.approvedAgent](const std::vector<AutomationPeerAuthorizer::ProcessSnapshot>& chain,
                                    const std::vector<AutomationPeerAuthorizer::AncestorRead>&) -> std::optional<AutomationPeerAuthorizer::AgentHost> {
            if (chain.size() < 2)
                return std::nullopt;
            hostCandidate = chain[chain.size() - 2];
            AutomationAgentHostIdentity identity { .kind = AutomationAgentHostKind::unverifiedLauncher,
                .displayName = std::filesystem::path(hostCandidate->executablePath).filename().string(),
                .executablePath = hostCandidate->executablePath };
            return AutomationPeerAuthorizer::AgentHost { .snapshot = *hostCandidate, .identity = identity, .agent = approved(*hostCandidate, nullptr) };
        };
        return environment;
    }
};

}
