#include "app/automation/consent/AutomationAgentSessionConsentPrompter.h"
#include "app/automation/consent/tests/ConsentTestSessions.h"
#include "platform/text/Localizer.h"

#include <gtest/gtest.h>

namespace kestrovane::automationAgentSessionConsentPromptTests {
namespace {

using Prompt = AutomationAgentSessionConsentPrompt;
using Warning = Prompt::LauncherWarning;

AutomationAgentHostIdentity signedApplication(std::optional<std::string> bundlePath, std::optional<std::string> team)
{
    return { .kind = AutomationAgentHostKind::verifiedApplication,
        .displayName = "Zed",
        .executablePath = "/opt/zed/bin/zed",
        .bundlePath = std::move(bundlePath),
        .signingIdentifier = "dev.zed.Zed",
        .teamIdentifier = std::move(team),
        .cdHash = std::vector<std::uint8_t> { 9 } };
}

AutomationAgentHostIdentity unverifiedLauncher(std::string path)
{
    return { .kind = AutomationAgentHostKind::unverifiedLauncher, .displayName = "launcher", .executablePath = std::move(path) };
}

TEST(AutomationAgentSessionConsentPromptTest, TextsAndWarningFollowTheHostKind)
{
    struct Case {
        std::string name;
        AutomationAgentKind agent;
        AutomationAgentHostIdentity host;
        std::string message;
        Prompt::Launcher launcher;
        std::optional<Warning> warning;
    };
    auto desktop = test::terminalHost();
    desktop.kind = AutomationAgentHostKind::claudeDesktop;
    desktop.displayName = "Claude";
    const std::vector<Case> cases = {
        { "codex from a terminal", AutomationAgentKind::codex, test::terminalHost(), "Allow Codex to control Kestrovane?",
            Prompt::Verified { "Ghostty" }, std::nullopt },
        { "claude from its desktop app", AutomationAgentKind::claudeCode, desktop, "Allow Claude Code to control Kestrovane?",
            Prompt::Verified { "Claude" }, std::nullopt },
        { "signed app without a team shows its entry", AutomationAgentKind::claudeCode,
            signedApplication("/usr/share/applications/dev.zed.Zed.desktop", std::nullopt), "Allow Claude Code to control Kestrovane?",
            Prompt::UnrecognizedSigned { "Zed", "dev.zed.Zed", "\u2014", "/usr/share/applications/dev.zed.Zed.desktop" },
            Warning { "Unrecognized signed launcher: Zed", "A verified installation does not mean Kestrovane trusts this app.",
                "dev.zed.Zed \u00B7 Team ID \u2014\n/usr/share/applications/dev.zed.Zed.desktop" } },
        { "signed app without an entry shows its executable", AutomationAgentKind::codex, signedApplication(std::nullopt, "ABCDE12345"),
            "Allow Codex to control Kestrovane?", Prompt::UnrecognizedSigned { "Zed", "dev.zed.Zed", "ABCDE12345", "/opt/zed/bin/zed" },
            Warning { "Unrecognized signed launcher: Zed", "A verified installation does not mean Kestrovane trusts this app.",
                "dev.zed.Zed \u00B7 Team ID ABCDE12345\n/opt/zed/bin/zed" } },
        { "unverified launcher", AutomationAgentKind::codex, unverifiedLauncher("/home/u/bin/run\a-agent"), "Allow Codex to control Kestrovane?",
            Prompt::Unverified { "launcher", "/home/u/bin/run\uFFFD-agent" },
            Warning { "Unverified launcher: launcher", std::nullopt, "/home/u/bin/run\uFFFD-agent" } },
        { "unverified path that sanitises to nothing", AutomationAgentKind::codex, unverifiedLauncher("    "),
            "Allow Codex to control Kestrovane?", Prompt::Unverified { "launcher", "Unknown launcher path" },
            Warning { "Unverified launcher: launcher", std::nullopt, "Unknown launcher path" } },
        { "long path is cut", AutomationAgentKind::codex, unverifiedLauncher("/" + std::string(300, 'a')), "Allow Codex to control Kestrovane?",
            Prompt::Unverified { "launcher", "/" + std::string(238, 'a') + "\u2026" },
            Warning { "Unverified launcher: launcher", std::nullopt, "/" + std::string(238, 'a') + "\u2026" } },
    };
    const Localizer english;
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto session = test::agentSession(300, testCase.agent);
        session.host = testCase.host;
        const auto prompt = AutomationAgentSessionConsentPrompter::makePrompt(session, english);
        EXPECT_EQ(prompt.messageText, testCase.message);
        EXPECT_EQ(prompt.agentName, testCase.agent == AutomationAgentKind::codex ? "Codex" : "Claude Code");
        EXPECT_EQ(prompt.launcher, testCase.launcher);
        EXPECT_EQ(prompt.launcherWarning(english), testCase.warning);
        EXPECT_EQ(prompt.buttonTitles, (std::vector<std::string> { "Don\u2019t Allow", "Allow This Session" }));
        EXPECT_EQ(prompt.denyButtonTitle(english), "Don\u2019t Allow");
        EXPECT_EQ(prompt.allowButtonTitle(english), "Allow This Session");
    }
}

TEST(AutomationAgentSessionConsentPromptTest, LiteralsAreLocalizedBeforeTheyAreFilled)
{
    const Localizer german(Localizer::Table {
        { "Allow %@ to control Kestrovane?", "%@ darf Kestrovane steuern?" },
        { "Don\u2019t Allow", "Nicht erlauben" },
        { "Allow This Session", "Diese Sitzung erlauben" },
        { "Unverified launcher: %@", "Nicht geprüfter Starter: %@" },
        // Agent names and the path fallback are shown as they stand.
        { "Codex", "Kodex" },
        { "Unknown launcher path", "Unbekannt" },
    });
    auto session = test::agentSession(300, AutomationAgentKind::codex);
    session.host = unverifiedLauncher("");
    const auto prompt = AutomationAgentSessionConsentPrompter::makePrompt(session, german);
    EXPECT_EQ(prompt.messageText, "Codex darf Kestrovane steuern?");
    EXPECT_EQ(prompt.buttonTitles, (std::vector<std::string> { "Nicht erlauben", "Diese Sitzung erlauben" }));
    EXPECT_EQ(prompt.launcherWarning(german), (Warning { "Nicht geprüfter Starter: launcher", std::nullopt, "Unknown launcher path" }));
}

TEST(AutomationAgentSessionConsentPromptTest, ButtonTitlesFallBackWhenButtonsAreMissing)
{
    const Localizer german(Localizer::Table { { "Don\u2019t Allow", "Nicht erlauben" }, { "Allow This Session", "Erlauben" } });
    Prompt prompt { .messageText = "m", .buttonTitles = {}, .agentName = "Codex", .launcher = Prompt::Verified { "T" } };
    EXPECT_EQ(prompt.denyButtonTitle(german), "Nicht erlauben");
    EXPECT_EQ(prompt.allowButtonTitle(german), "Erlauben");
    prompt.buttonTitles = { "No" };
    EXPECT_EQ(prompt.denyButtonTitle(german), "No");
    EXPECT_EQ(prompt.allowButtonTitle(german), "Erlauben");
}

}
}
