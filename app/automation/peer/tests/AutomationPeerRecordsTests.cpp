#include "app/automation/peer/AutomationPeerAuthorizer.h"
#include "app/automation/peer/identity/AutomationAgentConsentIdentity.h"
#include "app/automation/peer/identity/AutomationPeerAuthorizationResult.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace kestrovane::automationPeerRecordsTests {
namespace {

using Failure = AutomationPeerAuthorizationResult::Failure;

AutomationAgentHostIdentity terminalHost()
{
    return { .kind = AutomationAgentHostKind::terminal,
        .displayName = "GNOME Terminal",
        .executablePath = "/usr/bin/gnome-terminal-server",
        .bundlePath = "/usr/share/applications/org.gnome.Terminal.desktop",
        .signingIdentifier = "org.gnome.Terminal",
        .teamIdentifier = std::nullopt,
        .cdHash = std::vector<std::uint8_t> { 1, 2, 3 } };
}

AutomationAgentAncestorIdentity ancestor(std::int32_t pid, std::int32_t parent, std::uint64_t startSeconds)
{
    return { .pid = pid, .parentPID = parent, .startSeconds = startSeconds, .startMicroseconds = 250,
        .executablePath = "/usr/bin/p" + std::to_string(pid), .effectiveUserID = 1000, .realUserID = 1000 };
}

AutomationAgentSessionIdentity session()
{
    return { .agent = AutomationAgentKind::claudeCode,
        .auditSessionID = 7,
        .clientPID = 300,
        .clientStartSeconds = 40,
        .clientStartMicroseconds = 12,
        .clientExecutablePath = "/usr/bin/claude",
        .host = terminalHost(),
        .hostPID = 200,
        .hostStartSeconds = 20,
        .hostStartMicroseconds = 5,
        .ancestorChain = { ancestor(300, 200, 40), ancestor(200, 1, 20), ancestor(1, 0, 0) } };
}

template<typename Record>
void expectEveryFieldCounts(const Record& base, const std::vector<std::pair<std::string, std::function<void(Record&)>>>& changes)
{
    std::unordered_set<Record> seen { base };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        Record changed = base;
        change(changed);
        EXPECT_NE(changed, base);
        EXPECT_NE(std::hash<Record> {}(changed), std::hash<Record> {}(base));
        Record again = base;
        change(again);
        EXPECT_EQ(again, changed);
        EXPECT_EQ(std::hash<Record> {}(again), std::hash<Record> {}(changed));
        EXPECT_TRUE(seen.insert(changed).second);
    }
}

TEST(AutomationPeerRecords, RawValuesReadBothWaysAndUnknownTextsGiveNone)
{
    for (auto kind : allCases<AutomationAgentKind>())
        EXPECT_EQ(enumFromRawValue<AutomationAgentKind>(rawValue(kind)), kind);
    for (auto kind : allCases<AutomationAgentHostKind>())
        EXPECT_EQ(enumFromRawValue<AutomationAgentHostKind>(rawValue(kind)), kind);
    for (auto failure : allCases<Failure>())
        EXPECT_EQ(enumFromRawValue<Failure>(rawValue(failure)), failure);

    EXPECT_EQ(rawValue(AutomationAgentKind::claudeCode), "claudeCode");
    EXPECT_EQ(rawValue(AutomationAgentKind::codex), "codex");
    EXPECT_EQ(allCases<AutomationAgentHostKind>().size(), 6u);
    EXPECT_EQ(rawValue(AutomationAgentHostKind::unverifiedLauncher), "unverifiedLauncher");
    EXPECT_EQ(rawValue(AutomationAgentHostKind::claudeDesktop), "claudeDesktop");
    EXPECT_EQ(allCases<Failure>().size(), 8u);
    EXPECT_EQ(rawValue(Failure::untrustedAncestry), "untrustedAncestry");
    EXPECT_EQ(rawValue(Failure::helperSignatureInvalid), "helperSignatureInvalid");

    for (std::string_view unknown : { "", "Codex", "claude-code", "codex ", "terminal\n", "UntrustedAncestry" }) {
        SCOPED_TRACE(std::string(unknown));
        EXPECT_EQ(enumFromRawValue<AutomationAgentKind>(unknown), std::nullopt);
        EXPECT_EQ(enumFromRawValue<AutomationAgentHostKind>(unknown), std::nullopt);
        EXPECT_EQ(enumFromRawValue<Failure>(unknown), std::nullopt);
    }
}

TEST(AutomationPeerRecords, EveryFieldOfTheSessionIdentityCountsInEqualityAndHash)
{
    using Change = std::function<void(AutomationAgentSessionIdentity&)>;
    std::vector<std::pair<std::string, Change>> changes {
        { "agent", [](auto& s) { s.agent = AutomationAgentKind::codex; } },
        { "auditSessionID", [](auto& s) { s.auditSessionID = 8; } },
        { "clientPID", [](auto& s) { s.clientPID = 301; } },
        { "clientStartSeconds", [](auto& s) { s.clientStartSeconds = 41; } },
        { "clientStartMicroseconds", [](auto& s) { s.clientStartMicroseconds = 13; } },
        { "clientExecutablePath", [](auto& s) { s.clientExecutablePath = "/usr/bin/codex"; } },
        { "host.kind", [](auto& s) { s.host.kind = AutomationAgentHostKind::verifiedApplication; } },
        { "host.displayName", [](auto& s) { s.host.displayName = "Terminal"; } },
        { "host.executablePath", [](auto& s) { s.host.executablePath = "/usr/bin/xterm"; } },
        { "host.bundlePath", [](auto& s) { s.host.bundlePath.reset(); } },
        { "host.signingIdentifier", [](auto& s) { s.host.signingIdentifier = "xterm"; } },
        { "host.teamIdentifier", [](auto& s) { s.host.teamIdentifier = "ABCDE12345"; } },
        { "host.cdHash", [](auto& s) { s.host.cdHash->back() = 4; } },
        { "host.cdHash absent", [](auto& s) { s.host.cdHash.reset(); } },
        { "hostPID", [](auto& s) { s.hostPID = 201; } },
        { "hostStartSeconds", [](auto& s) { s.hostStartSeconds = 21; } },
        { "hostStartMicroseconds", [](auto& s) { s.hostStartMicroseconds = 6; } },
        { "ancestor pid", [](auto& s) { s.ancestorChain[1].pid = 202; } },
        { "ancestor parentPID", [](auto& s) { s.ancestorChain[1].parentPID = 2; } },
        { "ancestor startSeconds", [](auto& s) { s.ancestorChain[1].startSeconds = 22; } },
        { "ancestor startMicroseconds", [](auto& s) { s.ancestorChain[1].startMicroseconds = 251; } },
        { "ancestor executablePath", [](auto& s) { s.ancestorChain[1].executablePath = "/usr/bin/bash"; } },
        { "ancestor effectiveUserID", [](auto& s) { s.ancestorChain[1].effectiveUserID = 0; } },
        { "ancestor realUserID", [](auto& s) { s.ancestorChain[1].realUserID = 0; } },
        { "chain shorter", [](auto& s) { s.ancestorChain.pop_back(); } },
        { "chain reordered", [](auto& s) { std::swap(s.ancestorChain[0], s.ancestorChain[1]); } },
    };
    expectEveryFieldCounts(session(), changes);
}

TEST(AutomationPeerRecords, ConsentIdentityDropsOnlyTheAncestorChain)
{
    auto first = session();
    auto second = session();
    second.ancestorChain[1].startMicroseconds += 1;
    EXPECT_NE(first, second);
    EXPECT_NE(std::hash<AutomationAgentSessionIdentity> {}(first), std::hash<AutomationAgentSessionIdentity> {}(second));

    auto consent = AutomationAgentConsentIdentity::from(first);
    EXPECT_EQ(consent, AutomationAgentConsentIdentity::from(second));
    EXPECT_EQ(std::hash<AutomationAgentConsentIdentity> {}(consent),
        std::hash<AutomationAgentConsentIdentity> {}(AutomationAgentConsentIdentity::from(second)));

    EXPECT_EQ(consent.agent, first.agent);
    EXPECT_EQ(consent.auditSessionID, first.auditSessionID);
    EXPECT_EQ(consent.clientPID, first.clientPID);
    EXPECT_EQ(consent.clientStartSeconds, first.clientStartSeconds);
    EXPECT_EQ(consent.clientStartMicroseconds, first.clientStartMicroseconds);
    EXPECT_EQ(consent.clientExecutablePath, first.clientExecutablePath);
    EXPECT_EQ(consent.host, first.host);
    EXPECT_EQ(consent.hostPID, first.hostPID);
    EXPECT_EQ(consent.hostStartSeconds, first.hostStartSeconds);
    EXPECT_EQ(consent.hostStartMicroseconds, first.hostStartMicroseconds);

    auto otherHost = session();
    otherHost.hostStartSeconds += 1;
    EXPECT_NE(AutomationAgentConsentIdentity::from(otherHost), consent);
}

TEST(AutomationPeerRecords, SnapshotsAndAncestorsCompareEveryField)
{
    AutomationPeerAuthorizer::ProcessSnapshot snapshot { .pid = 42, .parentPID = 7, .startSeconds = 1000, .startMicroseconds = 999999,
        .executablePath = "/opt/kestrovane/bin/kestrovane-mcp", .effectiveUserID = 1000, .realUserID = 1001 };
    auto copied = AutomationAgentAncestorIdentity::from(snapshot);
    EXPECT_EQ(copied.pid, 42);
    EXPECT_EQ(copied.parentPID, 7);
    EXPECT_EQ(copied.startSeconds, 1000u);
    EXPECT_EQ(copied.startMicroseconds, 999999u);
    EXPECT_EQ(copied.executablePath, snapshot.executablePath);
    EXPECT_EQ(copied.effectiveUserID, 1000u);
    EXPECT_EQ(copied.realUserID, 1001u);

    using Change = std::function<void(AutomationPeerAuthorizer::ProcessSnapshot&)>;
    expectEveryFieldCounts(snapshot, std::vector<std::pair<std::string, Change>> {
        { "pid", [](auto& s) { s.pid = 43; } },
        { "parentPID", [](auto& s) { s.parentPID = 1; } },
        { "startSeconds", [](auto& s) { s.startSeconds = 1001; } },
        { "startMicroseconds", [](auto& s) { s.startMicroseconds = 0; } },
        { "executablePath", [](auto& s) { s.executablePath = "/usr/bin/sh"; } },
        { "effectiveUserID", [](auto& s) { s.effectiveUserID = 0; } },
        { "realUserID", [](auto& s) { s.realUserID = 0; } },
    });

    AutomationPeerAuthorizer::SigningIdentity identity { .identifier = "kestrovane-mcp", .teamIdentifier = "KESTROVANE", .cdHash = { 9, 9 } };
    using SigningChange = std::function<void(AutomationPeerAuthorizer::SigningIdentity&)>;
    expectEveryFieldCounts(identity, std::vector<std::pair<std::string, SigningChange>> {
        { "identifier", [](auto& s) { s.identifier = "kestrovane"; } },
        { "teamIdentifier", [](auto& s) { s.teamIdentifier.reset(); } },
        { "cdHash", [](auto& s) { s.cdHash.push_back(0); } },
    });

    AutomationPeerAuthorizer::AgentHost host { .snapshot = snapshot, .identity = terminalHost(), .agent = std::nullopt };
    using HostChange = std::function<void(AutomationPeerAuthorizer::AgentHost&)>;
    expectEveryFieldCounts(host, std::vector<std::pair<std::string, HostChange>> {
        { "snapshot", [](auto& h) { h.snapshot.pid = 1; } },
        { "identity", [](auto& h) { h.identity.kind = AutomationAgentHostKind::unverifiedLauncher; } },
        { "agent", [](auto& h) { h.agent = AutomationAgentKind::codex; } },
    });
}

TEST(AutomationPeerRecords, ResultFactoriesHoldTheInvariants)
{
    auto authenticated = AutomationPeerAuthorizationResult::authenticated(300, session());
    EXPECT_EQ(authenticated.peerPID(), 300);
    EXPECT_EQ(authenticated.sessionIdentity(), session());
    EXPECT_EQ(authenticated.failure(), std::nullopt);

    auto unavailable = AutomationPeerAuthorizationResult::peerCredentialsUnavailable();
    EXPECT_EQ(unavailable.peerPID(), std::nullopt);
    EXPECT_EQ(unavailable.sessionIdentity(), std::nullopt);
    EXPECT_EQ(unavailable.failure(), Failure::peerCredentialsUnavailable);
    EXPECT_EQ(AutomationPeerAuthorizationResult::rejected(300, Failure::peerCredentialsUnavailable), unavailable);

    std::unordered_set<AutomationPeerAuthorizationResult> results { authenticated, unavailable };
    for (auto failure : allCases<Failure>()) {
        if (failure == Failure::peerCredentialsUnavailable)
            continue;
        SCOPED_TRACE(std::string(rawValue(failure)));
        auto rejected = AutomationPeerAuthorizationResult::rejected(300, failure);
        EXPECT_EQ(rejected.peerPID(), 300);
        EXPECT_EQ(rejected.sessionIdentity(), std::nullopt);
        EXPECT_EQ(rejected.failure(), failure);
        EXPECT_TRUE(results.insert(rejected).second);
    }
    EXPECT_NE(AutomationPeerAuthorizationResult::rejected(300, Failure::wrongUser),
        AutomationPeerAuthorizationResult::rejected(301, Failure::wrongUser));
}

}
}
