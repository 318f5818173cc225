#include "tests/journeys/JourneyAgentLaunch.h"
#include "tests/journeys/JourneyAgentSetup.h"
#include "tests/journeys/JourneyDesktop.h"
#include "tests/journeys/JourneyScreenLook.h"
#include "tests/journeys/JourneyTerminal.h"
#include "tests/journeys/PersonJourneyMedia.h"
#include "tests/support/EnvironmentPath.h"
#include "tests/support/PrivateSoundServer.h"
#include "tests/support/TemporaryDirectory.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <iostream>
#include <map>
#include <poll.h>
#include <unistd.h>

namespace kestrovane::agentJourneyTests {
namespace {

namespace fs = std::filesystem;
using test::JourneyDesktop;

// The whole run's bound: a loaded sanitizer build records, exports and recognises text well inside it.
constexpr auto journeyLimit = std::chrono::minutes(4);

// What sounds on the desktop while the agent records, and the words of it of which the captions
// generated from the recording must hold one.
// The voice, speed and word gaps are those its engine follows best.
// Of the recorded speech played during the recording, the words its captions should hold one of.
constexpr const char* spokenWords = "forward ten meters";

// The Node.js on PATH, as the reference client's own tests run it; /usr/bin/node when none is found.
fs::path nodeProgram()
{
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "";
    for (std::size_t start = 0; start <= folders.size();) {
        const auto end = std::min(folders.find(':', start), folders.size());
        const auto candidate = fs::path(folders.substr(start, end - start)) / "node";
        if (end > start && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return "/usr/bin/node";
}

struct AgentRun {
    std::map<std::string, nlohmann::json> steps;
    std::vector<std::string> order;
    pid_t agent = -1;
    bool ended = false;
    // The agent let go of its reports without saying it had ended: it stopped early.
    bool leftEarly = false;
    bool consentAnswered = false;
};

class AgentJourney : public testing::TestWithParam<test::JourneyDesktopKind> { };
KV_INSTANTIATE_JOURNEY_DESKTOPS(AgentJourney);

TEST_P(AgentJourney, RecordsEditsExportsAndTakesAScreenshotThroughTheReferenceClient)
{
    JourneyDesktop desktop("agent", GetParam(), true);
    KV_REQUIRE_JOURNEY_DESKTOP(desktop);
    const fs::path script = test::environmentPath("KV_SOURCE_DIR") / "mcp-server/tests/client/agent-journey.js";
    // Without the reference client's modules the agent ends at once, before any step.
    ASSERT_TRUE(fs::exists(script.parent_path() / "node_modules/@modelcontextprotocol/sdk/package.json"))
        << "the reference client's modules are missing from " << (script.parent_path() / "node_modules") << "; scripts/install-deps installs them";
    if (!desktop.suppliedSessionReason().empty())
        RecordProperty("suppliedSession", desktop.suppliedSessionReason());
    // The person has set the application up for agents: onboarding, then the switch in the settings.
    ASSERT_NO_FATAL_FAILURE(desktop.completeOnboardingAsAPerson());
    ASSERT_NO_FATAL_FAILURE(desktop.turnOnLocalAutomationInSettings());
    auto& driver = desktop.driver();
    ASSERT_TRUE(driver.waitFor("home_mode_record")) << "shown: " << driver.shownNames();

    // The machine has the agent: the person sets up the agents' plugin in the settings, and the
    // agent's own configuration then names the server it starts.
    const auto agentProgram = test::installAgentProgram(desktop.home());
    // Where the person installs the tree once set-up has refused it where it was unpacked: a folder of
    // its own in /opt, as root installs there, which goes with the journey.
    if (::geteuid() != 0) {
        // CI runs as root; a developer's own account cannot install into /opt.
        if (test::runningInCI())
            FAIL() << "only root installs into /opt";
        GTEST_SKIP() << "only root installs into /opt: run as root";
    }
    const test::TemporaryDirectory optFolder("/opt");
    const test::SystemCommandLinkRemoval commandLinkRemoval({ desktop.home(), optFolder.path() });
    // Run from where it was unpacked, the application will not hand agents a command that moves
    // with it, and says what to do.
    EXPECT_EQ(test::setUpCodingAgents(desktop), "Couldn’t set up");
    const auto advice = test::shownTexts(desktop, "settingsAutomation_section");
    EXPECT_NE(advice.find("\nInstall Kestrovane in /usr, /usr/local, /opt/<name> or ~/.local, where only root or you can change it, open it from there, then choose Set up again.\n"), std::string::npos) << advice;
    // The person does so: quits, moves the tree into its folder in /opt and opens it again, which
    // goes straight to the toolbar.
    const auto quit = desktop.endApplication(SIGTERM, std::chrono::seconds(20));
    ASSERT_TRUE(quit && !quit->killed && quit->exitCode == 0) << "the application did not quit cleanly";
    driver.disconnect();
    ASSERT_TRUE(desktop.moveTree(optFolder.path()));
    ASSERT_TRUE(desktop.startApplication());
    ASSERT_TRUE(driver.waitFor("home_mode_record")) << "shown: " << driver.shownNames();
    const auto setUp = test::setUpCodingAgents(desktop);
    EXPECT_EQ(setUp, "Registered") << test::shownTexts(desktop, "settingsAutomation_section");
    std::string unregistered;
    const auto server = test::registeredServer(desktop.home(), unregistered);
    ASSERT_TRUE(server) << unregistered;
    EXPECT_EQ(server->arguments, std::vector<std::string> { "mcp" });
    EXPECT_EQ(::access(server->command.c_str(), X_OK), 0) << server->command;
    RecordProperty("registeredCommand", server->command.string());
    ASSERT_TRUE(test::closeSettings(desktop)) << "shown: " << driver.shownNames();

    // The person lets the next recording take the desktop's sound, which the agent's captions come from.
    ASSERT_TRUE(desktop.click("home_mode_record")) << "shown: " << driver.shownNames();
    ASSERT_TRUE(driver.waitFor("homeAudioSystemSelection_off")) << "shown: " << driver.shownNames();
    ASSERT_TRUE(desktop.click("home_audio_system")) << "shown: " << driver.shownNames();
    ASSERT_TRUE(driver.waitFor("homeAudioSystemSelection_on")) << "shown: " << driver.shownNames();
    const auto speech = test::recordedSpeech(desktop);
    ASSERT_TRUE(speech) << test::recordedSpeechUnavailable;

    // A window whose text the screenshot's recognition must find.
    ASSERT_TRUE(desktop.startBeside({ "xmessage", "-geometry", "+60+80", "-fn", "-adobe-helvetica-bold-r-normal--48-*-*-*-*-*-iso8859-1",
                                        "Kestrovane journey" },
        "xmessage"));
    auto environment = desktop.environment();
    environment.push_back("KV_JOURNEY_NODE=" + fs::canonical(nodeProgram()).string());
    const int reports = test::startDetached({ agentProgram.string(), script.string(), server->command.string(), nlohmann::json(server->arguments).dump(),
                                          desktop.outputFolder().string(), speech->string(), spokenWords },
        environment);
    ASSERT_GE(reports, 0);

    AgentRun run;
    std::string buffer;
    const auto deadline = std::chrono::steady_clock::now() + journeyLimit;
    while (!run.ended && std::chrono::steady_clock::now() < deadline) {
        // The agent's own calls from its shell may ask again.
        if (!driver.find("automationConsent_allow").empty()) {
            test::expectDrawn(desktop, "consent-panel", "automationConsent_allow");
            ASSERT_TRUE(desktop.click("automationConsent_allow"));
            run.consentAnswered = true;
        }
        pollfd readable { reports, POLLIN, 0 };
        if (::poll(&readable, 1, 100) <= 0)
            continue;
        char chunk[65536];
        const auto received = ::read(reports, chunk, sizeof(chunk));
        if (received <= 0) {
            run.leftEarly = true;
            break;
        }
        buffer.append(chunk, static_cast<std::size_t>(received));
        for (auto end = buffer.find('\n'); end != std::string::npos; end = buffer.find('\n')) {
            auto record = nlohmann::json::parse(buffer.substr(0, end));
            buffer.erase(0, end + 1);
            if (record.contains("pid"))
                run.agent = record["pid"].get<pid_t>();
            else if (record.contains("end"))
                run.ended = true;
            else {
                const auto step = record["step"].get<std::string>();
                run.order.push_back(step);
                run.steps[step] = record;
                std::cerr << "agent step " << step << ": " << record.dump().substr(0, 600) << "\n";
            }
        }
    }
    ::close(reports);
    if (!run.ended && run.agent > 0)
        ::kill(run.agent, SIGKILL);
    EXPECT_TRUE(run.ended) << (run.leftEarly ? "the agent ended before its journey's last step (its own messages are above)"
                                             : "the agent did not finish within the journey's time");
    EXPECT_TRUE(run.consentAnswered) << "the consent panel never showed";
    // Every step, in order, each with the contents its reply must hold (judged by the agent).
    const std::vector<std::string> journey { "connect", "status", "targets", "record", "recording", "stop", "info", "captions", "zoom",
        "annotation", "trim", "export", "ffprobe", "close-recording", "screenshot", "screenshot-export", "text", "call-status", "burst", "close" };
    for (const auto& step : run.order)
        EXPECT_TRUE(run.steps[step].value("ok", false)) << "step " << step << ": " << run.steps[step].value("error", std::string());
    EXPECT_EQ(run.order, journey);

    // The same tools from the person's terminal: the list and the help need no application.
    const auto tool = (desktop.tree() / "bin/kestrovane-mcp").string();
    auto inTerminal = [&](const std::vector<std::string>& words) {
        std::vector<std::string> command { tool };
        command.insert(command.end(), words.begin(), words.end());
        auto typed = test::runInTerminal(command, desktop.environment(), std::chrono::minutes(1));
        std::ofstream(desktop.outputFolder() / ("terminal-" + words.front() + ".log")) << typed.output << typed.errors;
        return typed;
    };
    const auto tools = inTerminal({ "tools" });
    EXPECT_EQ(tools.exitCode, 0) << tools.errors;
    const auto listed = nlohmann::json::parse(tools.output, nullptr, false);
    ASSERT_TRUE(listed.is_object() && listed.contains("tools")) << tools.output;
    std::vector<std::string> names;
    for (const auto& listedTool : listed["tools"])
        names.push_back(listedTool.value("name", ""));
    for (const auto* name : { "status", "capture", "generate_captions", "edit_video_annotations", "inspect_project", "export" })
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name << " is not in " << tools.output;

    const auto help = inTerminal({ "help" });
    EXPECT_EQ(help.exitCode, 0) << help.errors;
    EXPECT_TRUE(help.output.starts_with("usage: kestrovane call <tool> [json|-]\n       kestrovane tools\n       kestrovane help <tool>\n"))
        << help.output;
    for (const auto* line : { "\n  status: ", "\n  generate_captions: Generate Captions\n", "\n  edit_video_annotations: Edit Video Annotations\n" })
        EXPECT_NE(help.output.find(line), std::string::npos) << line << " is not in " << help.output;
    const auto captionsHelp = inTerminal({ "help", "generate_captions" });
    EXPECT_EQ(captionsHelp.exitCode, 0) << captionsHelp.errors;
    EXPECT_TRUE(captionsHelp.output.starts_with("generate_captions \u2014 Generate Captions\nGenerate captions locally")) << captionsHelp.output;

    // A call typed by the person is not an agent's: the application refuses it, and the tool says why.
    const auto refused = inTerminal({ "call", "status" });
    EXPECT_EQ(refused.exitCode, 2) << refused.output << refused.errors;
    const auto refusal = nlohmann::json::parse(refused.output, nullptr, false);
    ASSERT_TRUE(refusal.is_object()) << refused.output;
    EXPECT_EQ(refusal.value("ok", true), false);
    EXPECT_EQ(refusal.value("code", ""), "automation_unavailable");
    EXPECT_EQ(refusal.value("error", ""),
        "Kestrovane refused the connection: the program that started kestrovane-mcp is not a recognised coding-agent program.");

    // Asked to end, as a logout asks, the application quits cleanly.
    desktop.expectCleanEnd();
}

}
}
