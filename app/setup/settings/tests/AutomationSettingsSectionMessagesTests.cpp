#include "app/setup/settings/AutomationSettingsSectionMessages.h"

#include "platform/paths/Paths.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace kestrovane::AutomationSettingsSection {
namespace {

using AutomationMCPRegistration::Agent;
using AutomationMCPRegistration::DisconnectionResult;
using AutomationMCPRegistration::DisconnectionStatus;
using RegistrationFailure = AutomationMCPRegistration::Failure;
using InstallerFailure = AutomationSetupInstaller::Failure;
using AutomationSetupInstaller::OperationLockFailure;
using AutomationSetupInstaller::RemovalOutcome;
using AutomationSetupInstaller::RemovalSummary;

AgentRegistration withState(Agent agent, AgentRegistrationState::Registered) { return { agent, { AgentRegistrationState::Registered {} } }; }
AgentRegistration withState(Agent agent, AgentRegistrationState::Unavailable) { return { agent, { AgentRegistrationState::Unavailable {} } }; }
AgentRegistration withState(Agent agent, AgentRegistrationState::NotRegistered) { return { agent, { AgentRegistrationState::NotRegistered {} } }; }

const std::string home = Paths::homeDirectory().string();

CompletedSetup completed(std::vector<AgentRegistration> registrations)
{
    return { { .commandURL = home + "/.local/bin/kestrovane",
                 .commandIsOnPath = true,
                 .skillURLs = { home + "/.claude/skills/kestrovane/SKILL.md", "/opt/skills/SKILL.md" } },
        std::move(registrations) };
}

const std::string lastLine = "Setup does not turn on local automation. Use the switch above when you want agents to connect.";
const std::string restartLine = "Restart your coding agent and start a new session. Select Kestrovane from its plugin or skill picker, then ask it to check the connection. Project-specific settings can affect which tools are available.";
const std::string claudeLine = "Claude Code won’t ask before each Kestrovane tool; they’re pre-approved in your user settings. Kestrovane still asks once per agent session.";
const std::string installedLine = "Installed. Command: ~/.local/bin/kestrovane. Plugin instructions: ~/.claude/skills/kestrovane/SKILL.md, /opt/skills/SKILL.md.";

TEST(AutomationSettingsSectionMessages, CompletedSetupListsAttentionThenDetailsInOrder)
{
    auto setup = completed({ withState(Agent::codex, AgentRegistrationState::NotRegistered {}),
        withState(Agent::claudeCode, AgentRegistrationState::Registered {}) });
    const auto messages = statusMessages(SetupCase::Done { setup });
    EXPECT_EQ(messages.attention, std::vector<std::string> { "Codex: Plugin setup is incomplete. Choose Check again to finish it." });
    EXPECT_EQ(messages.details,
        (std::vector<std::string> { installedLine, "Claude Code: Kestrovane plugin is enabled in your user settings.", restartLine, claudeLine, lastLine }));
    EXPECT_EQ(successfulSetupSummary(SetupCase::Done { setup }), std::nullopt);

    setup.installer.wasAlreadySetUp = true;
    setup.installer.commandIsOnPath = false;
    setup.installer.skillURLs.clear();
    setup.installer.preservedSkillURLs = { "/opt/a.md", "/opt/b.md" };
    setup.registrations = { withState(Agent::claudeCode, AgentRegistrationState::Unavailable {}),
        withState(Agent::codex, AgentRegistrationState::Registered {}) };
    const auto second = statusMessages(SetupCase::Done { setup });
    EXPECT_TRUE(second.attention.empty());
    EXPECT_EQ(second.details,
        (std::vector<std::string> { "Already installed. Command: ~/.local/bin/kestrovane. Plugin instructions: .",
            "Claude Code: Not installed. Click Check again after installing it.", "Codex: Kestrovane plugin is enabled in your user settings.",
            "Preserved the previous agent instructions at /opt/a.md, /opt/b.md.", restartLine,
            "The plugin uses the full command path. No shell changes are needed.", lastLine }));
    EXPECT_EQ(successfulSetupSummary(SetupCase::Done { setup }),
        "The Kestrovane plugin is set up. Restart Claude Code or Codex, then start a new session to use it.");
}

TEST(AutomationSettingsSectionMessages, ATreeWhoseBinIsTheCommandFolderSaysWhyTheCommandIsRunByItsFullPath)
{
    auto setup = completed({ withState(Agent::claudeCode, AgentRegistrationState::Registered {}) });
    setup.installer.commandURL = Paths::homeDirectory() / ".local/share/kestrovane/kestrovane";
    setup.installer.commandIsOnPath = false;
    setup.installer.applicationAtCommandPath = Paths::homeDirectory() / ".local/bin/kestrovane";
    const auto details = statusMessages(SetupCase::Done { setup }).details;
    EXPECT_EQ(details.front(),
        "Installed. Command: ~/.local/share/kestrovane/kestrovane. Plugin instructions: ~/.claude/skills/kestrovane/SKILL.md, /opt/skills/SKILL.md.");
    EXPECT_NE(std::ranges::find(details,
                  "~/.local/bin/kestrovane is the Kestrovane application itself, so setup links no command there: the plugin runs Kestrovane’s command by its full path. No shell changes are needed."),
        details.end());
    EXPECT_EQ(std::ranges::find(details, "The plugin uses the full command path. No shell changes are needed."), details.end());
}

TEST(AutomationSettingsSectionMessages, CompletedSetupWithoutAgentsIsReadyAndOtherCasesHaveTheirLines)
{
    const SetupStatus none = SetupCase::Done { completed({}) };
    EXPECT_EQ(statusMessages(none).details, (std::vector<std::string> { installedLine, lastLine }));
    EXPECT_EQ(successfulSetupSummary(none), "The Kestrovane plugin is ready. Install Claude Code or Codex, then choose Check again.");
    EXPECT_EQ(successfulSetupSummary(SetupCase::Idle {}), std::nullopt);

    const std::vector<std::pair<SetupStatus, StatusMessages>> cases {
        { SetupCase::Registering {}, { { "Setting up the Kestrovane plugin and updating earlier connections…" }, {} } },
        { SetupCase::Removing {}, { { "Turning off local automation and removing Kestrovane’s plugin and setup files…" }, {} } },
        { SetupCase::Checking {}, { { "Checking plugin setup…" }, {} } },
        { SetupCase::Failed { "as is" }, { { "as is" }, {} } },
        { SetupCase::RemovalFailed { "kept" }, { { "kept" }, {} } },
        { SetupCase::Residue {}, { { "Kestrovane found an earlier setup. Choose Set up to update it, or Remove to disconnect it." }, {} } },
        { SetupCase::Idle {}, {} },
    };
    for (const auto& [status, expected] : cases) {
        SCOPED_TRACE(rowStateTitle(status));
        EXPECT_EQ(statusMessages(status), expected);
    }
}

const std::string busyLine = "Local automation is off. Another Kestrovane copy is changing coding-agent setup. Wait for it to finish, then click Remove again.";

TEST(AutomationSettingsSectionMessages, RemovalLinesFollowThePresentationStateThenAgentsThenPaths)
{
    struct Case {
        std::string name;
        AutomationCodingAgentSetupRemoval::Summary summary;
        std::vector<std::string> lines;
    };
    const auto withArtifacts = [](RemovalOutcome outcome, std::vector<std::filesystem::path> preserved = {},
                                   std::vector<std::filesystem::path> recovery = {}) {
        AutomationCodingAgentSetupRemoval::Summary summary;
        summary.artifacts = RemovalSummary { .outcome = outcome, .preservedURLs = preserved, .recoveryURLs = recovery };
        return summary;
    };
    auto busy = AutomationCodingAgentSetupRemoval::Summary {};
    busy.operationLockFailure = OperationLockFailure::busy();
    auto unsafe = AutomationCodingAgentSetupRemoval::Summary {};
    unsafe.operationLockFailure = OperationLockFailure::unsafe("~/.kestrovane-automation-setup-lock-v1");
    auto kept = AutomationCodingAgentSetupRemoval::Summary {};
    kept.disconnections.results = { { Agent::claudeCode, { DisconnectionStatus::Removed {} } },
        { Agent::codex, { DisconnectionStatus::ConflictingExisting {} } } };
    const std::vector<Case> cases {
        { "busy", busy, { busyLine } },
        { "unsafe", unsafe,
            { "Local automation is off. Kestrovane couldn’t safely lock coding-agent setup at ~/.kestrovane-automation-setup-lock-v1. Review that file’s ownership, permissions, and metadata, then click Remove again." } },
        { "connections kept", kept,
            { "Local automation is off and current agent sessions no longer have access. Some connections could not be removed safely, so their setup files were kept.",
                "Claude Code: Kestrovane connections were removed from your user settings.",
                "Codex: Modified or conflicting connection settings were kept." } },
        { "removed", withArtifacts(RemovalOutcome::removed()),
            { "Kestrovane’s plugin and setup files were removed. Local automation is off and current agent sessions no longer have access." } },
        { "preserved", withArtifacts(RemovalOutcome::preservedConflicts(), { "/opt/kestrovane", home + "/.codex/skills/k.md" }),
            { "Local automation is off and current agent sessions were revoked. Modified or conflicting setup files were kept, along with any command they may still use.",
                "Preserved: /opt/kestrovane, ~/.codex/skills/k.md" } },
        { "changed", withArtifacts(RemovalOutcome::stateChanged()),
            { "Local automation is off and current agent sessions were revoked. Setup files changed during removal, so Kestrovane kept the newer files and stopped." } },
        { "incomplete", withArtifacts(RemovalOutcome::incomplete(), { "/opt/p" }, { "/opt/r1", "/opt/r2" }),
            { "Local automation is off and current agent sessions were revoked. Removal could not finish safely.", "Preserved: /opt/p",
                "Recovery files: /opt/r1, /opt/r2" } },
        { "recovery only", withArtifacts(RemovalOutcome::incomplete(), {}, { "/opt/r" }),
            { "Local automation is off and current agent sessions were revoked. Removal could not finish safely.", "Recovery files: /opt/r" } },
        { "artifact lock busy", withArtifacts(RemovalOutcome::operationLock(OperationLockFailure::busy())), { busyLine } },
        { "artifact lock unsafe", withArtifacts(RemovalOutcome::operationLock(OperationLockFailure::unsafe("/var/lock"))),
            { "Local automation is off. Kestrovane couldn’t safely lock coding-agent setup at /var/lock. Review that file’s ownership, permissions, and metadata, then click Remove again." } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(automationRemovalStatusMessages(c.summary), c.lines);
        EXPECT_EQ(statusMessages(SetupCase::RemovalDone { c.summary, true }).attention, c.lines);
    }
}

TEST(AutomationSettingsSectionMessages, DisconnectionLinesWordEveryStatus)
{
    using AutomationMCPRegistration::StatusCase::Failed;
    const std::string cache = home + "/.claude/plugins/cache/kestrovane-local/kestrovane/1.0";
    const std::vector<std::pair<DisconnectionStatus, std::string>> cases {
        { { DisconnectionStatus::Removed {} }, "Codex: Kestrovane connections were removed from your user settings." },
        { { DisconnectionStatus::NotConnected {} }, "Codex: No Kestrovane connection remains in your user settings." },
        { { DisconnectionStatus::ConflictingExisting {} }, "Codex: Modified or conflicting connection settings were kept." },
        { { Failed { RegistrationFailure::cleanupIncomplete(cache) } },
            "Codex: Kestrovane kept the plugin cache at " + cache + " because a client session is still using it. Quit that coding agent or wait for the session to end, then click Remove again." },
        { { Failed { RegistrationFailure::cleanupIncomplete("/tmp/kestrovane-stage/plugins/cache/kestrovane-local/kestrovane-old") } },
            "Codex: Kestrovane could not finish cleaning up a Setup artifact at /tmp/kestrovane-stage/plugins/cache/kestrovane-local/kestrovane-old. Your current MCP settings were not identified as a preserved file at this path. Close coding agents, then click Check again. If this message returns, review this path before deleting anything." },
        { { Failed { RegistrationFailure(RegistrationFailure::Kind::configurationChanged) } },
            "Codex: MCP settings changed during removal. Kestrovane kept the newer settings." },
        { { Failed { RegistrationFailure::registrationFailed(3) } },
            "Codex: Kestrovane couldn’t safely remove the connection from your user settings." },
    };
    for (const auto& [status, line] : cases) {
        SCOPED_TRACE(line);
        EXPECT_EQ(automationDisconnectionStatusMessage({ Agent::codex, status }), line);
    }
}

TEST(AutomationSettingsSectionMessages, InstallerFailuresAreWordedForSetUpAndRemoval)
{
    const std::vector<std::pair<InstallerFailure, std::string>> cases {
        { InstallerFailure::unsafeSkillPath("~/.claude/skills"),
            "Kestrovane can’t safely use the agent instructions folder at ~/.claude/skills. Replace any linked folder in that path with a folder you own, then try again." },
        { InstallerFailure::legacySkillConflict("~/.codex/skills/k"),
            "Kestrovane left the legacy Codex Skill at ~/.codex/skills/k unchanged because it is modified or cannot be verified as Kestrovane’s exact file. Move or remove it, then run Setup again." },
        { InstallerFailure::commandPathOccupied("~/.local/bin/kestrovane"), "Something else is already at ~/.local/bin/kestrovane. Move it aside and try again." },
        { InstallerFailure::needsReplacementConfirmation({ .skillPath = "~/s.md" }),
            "Different agent instructions are already at ~/s.md. Click again to preserve a backup and replace them." },
        { InstallerFailure::operationLock(OperationLockFailure::unsafe("~/.lock")),
            "Kestrovane couldn’t safely lock coding-agent setup at ~/.lock. Review that file’s ownership, permissions, and metadata, then try again." },
        { InstallerFailure::operationLock(OperationLockFailure::busy()),
            "Another Kestrovane copy is changing coding-agent setup. Wait for it to finish, then try again." },
        { InstallerFailure::writeFailed("No space left on device"), "Setup couldn’t finish: No space left on device" },
        { InstallerFailure::writeFailed(""), "Setup couldn’t finish: " },
        { InstallerFailure::payloadMissing(), "This copy of Kestrovane is missing its automation files. Reinstall the app and try again." },
        { InstallerFailure::appLocationNotStable(), "Install Kestrovane in /usr, /usr/local, /opt/<name> or ~/.local, where only root or you can change it, open it from there, then choose Set up again." },
        { InstallerFailure::noWritableDirectory(), "Couldn’t find a folder to install the command into. Create ~/.local/bin and try again." },
        { InstallerFailure::dataFolderOutsideHome("/srv/data/Kestrovane"),
            "Kestrovane’s data folder, /srv/data/Kestrovane, is outside your home folder, and setup writes the agent plugin only inside your home folder. Set XDG_DATA_HOME to a folder in your home folder, or unset it to use ~/.local/share, then choose Set up again." },
    };
    for (const auto& [failure, text] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(failureMessage(failure), text);
        EXPECT_EQ(failureRemovalMessage(failure), failure.kind() == InstallerFailure::Kind::payloadMissing
                ? "This copy of Kestrovane is missing its automation files. Reinstall the app and try again."
                : "Removal couldn’t start safely.");
    }
}

TEST(AutomationSettingsSectionMessages, ConfirmationAndResidueTexts)
{
    using AutomationSetupInstaller::ReplacementPrompt;
    const std::vector<std::pair<ReplacementPrompt, std::string>> cases {
        { { .commandFromApp = "Kestrovane Dev", .commandToApp = "Kestrovane", .skillPath = "~/a.md, ~/b.md" },
            "This will point the kestrovane-mcp command at Kestrovane instead of Kestrovane Dev, preserve a backup of the agent instructions already at ~/a.md, ~/b.md, and replace them. Click again to continue." },
        { { .commandFromApp = "Kestrovane Dev", .commandToApp = "Kestrovane" },
            "This will point the kestrovane-mcp command at Kestrovane instead of Kestrovane Dev. Click again to continue." },
        { { .commandFromApp = "Kestrovane Dev", .skillPath = "~/a.md" },
            "Different agent instructions are already at ~/a.md. Click again to preserve a backup and replace them." },
        { {}, "" },
    };
    for (const auto& [prompt, text] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(automationSetupConfirmationMessage(prompt), text);
        EXPECT_EQ(statusMessages(SetupCase::NeedsConfirmation { prompt }).attention, std::vector<std::string> { text });
    }
    EXPECT_EQ(automationSetupResidueStatusMessages({ "~/.codex/config.toml", "/opt/k" }),
        std::vector<std::string> { "Review required. Kestrovane found modified, conflicting, or unsafe coding-agent setup at ~/.codex/config.toml, /opt/k and left it unchanged. Review those paths before setting up again or removing Kestrovane’s exact files." });
}

TEST(AutomationSettingsSectionMessages, RegistrationTextsNameTheAgentAndTheFailure)
{
    using Kind = RegistrationFailure::Kind;
    const auto failed = [](RegistrationFailure failure) { return AgentRegistrationState { AgentRegistrationState::Failed { std::move(failure) } }; };
    const std::vector<std::pair<AgentRegistrationState, std::string>> cases {
        { { AgentRegistrationState::Registered {} }, ": Kestrovane plugin is enabled in your user settings." },
        { { AgentRegistrationState::Unavailable {} }, ": Not installed. Click Check again after installing it." },
        { { AgentRegistrationState::NotRegistered {} }, ": Plugin setup is incomplete. Choose Check again to finish it." },
        { { AgentRegistrationState::ConflictingExisting {} },
            ": Existing Kestrovane settings or instructions need review. Modified items were kept. Review them, then choose Check again." },
        { failed(RegistrationFailure::unsupportedConfigurationMetadata("/c.json")),
            ": Kestrovane left MCP settings unchanged because /c.json has access rules or file metadata it cannot safely preserve." },
        { failed(RegistrationFailure::unreadableConfiguration("/c.toml", 12)),
            ": Kestrovane couldn’t read line 12 of /c.toml, so it left that file unchanged. This is a reading limit, not a conflict with your Kestrovane settings. Kestrovane can’t read multi-line arrays or multi-line strings, so rewrite that value on one line, then choose Check again." },
        { failed(RegistrationFailure::configurationIsSymbolicLink("/c.json")),
            ": Kestrovane left /c.json unchanged because it is a symbolic link. Kestrovane only edits a regular file. Replace it with a regular file, then choose Check again." },
        { failed(RegistrationFailure::configurationTooLarge("/c.json")),
            ": Kestrovane left /c.json unchanged because it is too large to edit safely. Shrink that file below 4 MB, then choose Check again." },
        { failed(RegistrationFailure::configurationNotReadable("/c.json")),
            ": Kestrovane left /c.json unchanged because it can’t be read. Give yourself permission to read and write that file, then choose Check again." },
        { failed(RegistrationFailure::rollbackIncomplete("/c.json.kept")),
            ": Kestrovane preserved displaced MCP settings at /c.json.kept because automatic recovery could not finish. Close coding agents, then click Check again. If this message returns, review and move that preserved file before trying again." },
        { failed(RegistrationFailure::cleanupIncomplete("/j")),
            ": Kestrovane could not finish cleaning up a Setup artifact at /j. Your current MCP settings were not identified as a preserved file at this path. Close coding agents, then click Check again. If this message returns, review this path before deleting anything." },
        { failed(RegistrationFailure(Kind::mergedConfigurationInvalid)),
            ": The coding agent rejected the complete merged MCP settings, so Kestrovane left your current settings unchanged." },
        { failed(RegistrationFailure(Kind::configurationChanged)),
            ": MCP settings changed during Setup. Kestrovane kept the newer settings and did not add the registration." },
        { failed(RegistrationFailure::registrationFailed(std::nullopt)),
            ": Kestrovane couldn’t verify the plugin setup. Close the coding agent, then choose Check again." },
        { failed(RegistrationFailure::registrationFailed(2, "/usr/bin/agent", "error: unrecognized subcommand 'plugin'")),
            ": the coding agent’s program /usr/bin/agent failed with exit status 2 and wrote “error: unrecognized subcommand 'plugin'”. Run it in a terminal to see what it needs, such as an update or a sign-in, then choose Check again." },
        { failed(RegistrationFailure::registrationFailed(127, "/usr/bin/agent")),
            ": the coding agent’s program /usr/bin/agent failed with exit status 127 and wrote nothing. Run it in a terminal to see what it needs, such as an update or a sign-in, then choose Check again." },
        { failed(RegistrationFailure::registrationFailed(std::nullopt, "/usr/bin/agent", "Segmentation fault")),
            ": the coding agent’s program /usr/bin/agent ended without an exit status and wrote “Segmentation fault”. Run it in a terminal to see what it needs, such as an update or a sign-in, then choose Check again." },
        { failed(RegistrationFailure(Kind::registrationTimedOut)),
            ": Kestrovane couldn’t verify the plugin setup. Close the coding agent, then choose Check again." },
    };
    for (const auto& [state, suffix] : cases) {
        SCOPED_TRACE(suffix);
        EXPECT_EQ(automationRegistrationMessage(Agent::claudeCode, state), "Claude Code" + suffix);
        EXPECT_EQ(automationRegistrationMessage(Agent::codex, state), "Codex" + suffix);
    }
}

TEST(AutomationSettingsSectionMessages, AnUnreadableAgentFileIsNamedWithWhyAndNeverAsAnEarlierSetup)
{
    using Reason = AutomationMCPRegistration::UnreadableAgentFile::Reason;
    Paths::ScopedOverrides paths({ .home = "/home/ann" });
    struct Case {
        AutomationMCPRegistration::UnreadableAgentFile file;
        std::string why;
    };
    const std::vector<Case> cases {
        { { .path = "/home/ann/.claude.json", .reason = Reason::symbolicLink }, "~/.claude.json: it is a symbolic link, which Kestrovane doesn’t follow" },
        { { .path = "/home/ann/.claude.json", .reason = Reason::notRegularFile }, "~/.claude.json: it isn’t a regular file Kestrovane may open" },
        { { .path = "/home/ann/.claude.json", .reason = Reason::tooLarge }, "~/.claude.json: it is larger than 4 MB" },
        { { .path = "/home/ann/.claude/settings.json", .reason = Reason::notReadable }, "~/.claude/settings.json: it can’t be read" },
        { { .path = "/home/ann/.claude/settings.json", .reason = Reason::invalidContents }, "~/.claude/settings.json: it isn’t valid JSON" },
        { { .path = "/home/ann/.codex/config.toml", .reason = Reason::invalidContents }, "~/.codex/config.toml: it isn’t valid TOML" },
        { { .path = "/home/ann/.codex/config.toml", .reason = Reason::unreadableLine, .line = 7 }, "~/.codex/config.toml: line 7 can’t be read" },
        { { .path = "/srv/x.json", .reason = Reason::unsupportedMetadata }, "/srv/x.json: it has access rules or file metadata Kestrovane can’t keep" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.why);
        const auto text = "Kestrovane couldn’t read " + testCase.why + ". It left that file unchanged. Fix or move it, then choose Set up.";
        EXPECT_EQ(unreadableAgentFileMessage(testCase.file), text);
        EXPECT_EQ(statusMessages(SetupCase::Idle { { testCase.file } }), (StatusMessages { { text }, {} }));
    }
    EXPECT_EQ(statusMessages(SetupCase::Idle {}), StatusMessages {});
}

}
}
