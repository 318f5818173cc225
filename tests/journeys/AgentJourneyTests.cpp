#include "tests/journeys/JourneyAgentLaunch.h"
#include "tests/journeys/JourneyAgentSetup.h"
#include "tests/journeys/JourneyDesktop.h"
#include "tests/journeys/JourneyScreenLook.h"
#include "tests/journeys/JourneyTerminal.h"
#include "tests/journeys/PersonJourneyMedia.h"
#include "tests/support/EnvironmentPath.h"
#include "tests/support/PrivateSoundServer.h"
#include "tests/support/TemporaryDirectory.h"

#include <QImage>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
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

// What the person answers on the consent panel an agent's session brings up.
enum class Consent { allow, deny };

// Starts the agent's program with those words (detached, as a person starts it from a terminal), answers
// every consent panel as the person chooses, and reads the agent's reports until it ends or the journey's
// time is up; the agent is killed then. With `keepScreenshots`, each consent panel is looked at and kept.
void runAgent(JourneyDesktop& desktop, const std::vector<std::string>& words, Consent consent, bool keepScreenshots, AgentRun& run)
{
    auto& driver = desktop.driver();
    auto environment = desktop.environment();
    environment.push_back("KV_JOURNEY_NODE=" + fs::canonical(nodeProgram()).string());
    const int reports = test::startDetached(words, environment);
    ASSERT_GE(reports, 0);
    const auto answer = consent == Consent::allow ? "automationConsent_allow" : "automationConsent_deny";
    std::string buffer;
    const auto deadline = std::chrono::steady_clock::now() + journeyLimit;
    while (!run.ended && std::chrono::steady_clock::now() < deadline) {
        // The agent's own calls from its shell may ask again.
        if (!driver.find(answer).empty()) {
            if (keepScreenshots)
                test::expectDrawn(desktop, "consent-panel", answer);
            ASSERT_TRUE(desktop.click(answer));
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
}

nlohmann::json readJSONFile(const fs::path& path)
{
    std::ifstream stream(path, std::ios::binary);
    return nlohmann::json::parse(std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()), nullptr, false);
}

// The agent's client that writes the messages it is given to the registered server one by one.
fs::path callsScript()
{
    return test::environmentPath("KV_SOURCE_DIR") / "mcp-server/tests/client/agent-calls.js";
}

struct Message {
    std::string name;
    std::string line;
    // Where the reply's image is kept; none when it is not.
    std::string save = {};
};

// The words that start the agent on those messages, through the server its configuration registered.
std::vector<std::string> callsAgent(const fs::path& agentProgram, const test::RegisteredServer& server, const std::vector<Message>& messages)
{
    nlohmann::json list = nlohmann::json::array();
    for (const auto& message : messages)
        list.push_back({ { "name", message.name }, { "line", message.line }, { "save", message.save } });
    return { agentProgram.string(), callsScript().string(), server.command.string(), nlohmann::json(server.arguments).dump(), list.dump() };
}

std::string toolCall(int id, const std::string& tool, const nlohmann::json& arguments)
{
    return nlohmann::json({ { "jsonrpc", "2.0" }, { "id", id }, { "method", "tools/call" }, { "params", { { "name", tool }, { "arguments", arguments } } } })
        .dump();
}

// The structured content of a tool's reply, after the checks every reply an agent reads must pass: a
// result whose text block is that same object, so that an agent reading either parses the same thing.
nlohmann::json toolReply(const AgentRun& run, const std::string& step)
{
    const auto found = run.steps.find(step);
    if (found == run.steps.end()) {
        ADD_FAILURE() << "no reply to " << step;
        return {};
    }
    const auto& reply = found->second.value("reply", nlohmann::json());
    const auto& result = reply.value("result", nlohmann::json());
    EXPECT_TRUE(result.is_object()) << reply.dump();
    const auto structured = result.value("structuredContent", nlohmann::json());
    const auto content = result.value("content", nlohmann::json::array());
    EXPECT_FALSE(content.empty()) << reply.dump();
    if (!content.empty()) {
        EXPECT_EQ(nlohmann::json::parse(content[0].value("text", ""), nullptr, false), structured) << reply.dump();
    }
    return structured;
}

// A picture of the whole display as it is now, without the pointer.
bool grabDisplay(JourneyDesktop& desktop, const fs::path& path)
{
    const auto display = std::find_if(desktop.environment().begin(), desktop.environment().end(), [](const std::string& entry) { return entry.starts_with("DISPLAY="); });
    return display != desktop.environment().end()
        && desktop.run({ "ffmpeg", "-loglevel", "error", "-y", "-f", "x11grab", "-draw_mouse", "0", "-i", display->substr(8), "-frames:v", "1", path.string() },
               "display-grab")
        == 0;
}

// Pictures compared in grey at one size, whatever size each was taken at: a JPEG preview and the
// display's own picture alike.
constexpr int comparedWidth = 320;
constexpr int comparedHeight = 200;
QImage comparable(const fs::path& path)
{
    const QImage image(QString::fromStdString(path.string()));
    if (image.isNull())
        return image;
    return image.convertToFormat(QImage::Format_Grayscale8).scaled(comparedWidth, comparedHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// The mean absolute grey difference of two comparable pictures within a rectangle of the display (of
// that width and height), shrunk by a margin of compared pixels that scaling blurs.
double meanDifference(const QImage& a, const QImage& b, const nlohmann::json& area, int displayWidth, int displayHeight)
{
    const int left = area["x"].get<int>() * comparedWidth / displayWidth + 1;
    const int top = area["y"].get<int>() * comparedHeight / displayHeight + 1;
    const int right = std::min(comparedWidth, (area["x"].get<int>() + area["width"].get<int>()) * comparedWidth / displayWidth - 1);
    const int bottom = std::min(comparedHeight, (area["y"].get<int>() + area["height"].get<int>()) * comparedHeight / displayHeight - 1);
    double sum = 0;
    int count = 0;
    for (int y = std::max(0, top); y < bottom; ++y) {
        for (int x = std::max(0, left); x < right; ++x) {
            sum += std::abs(int(a.constScanLine(y)[x]) - int(b.constScanLine(y)[x]));
            ++count;
        }
    }
    return count ? sum / count : -1;
}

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
    // Where set-up links the command outside the home (/usr/local/bin, which root owns), the link goes
    // with the journey, and no other journey's link comes or goes meanwhile.
    const test::SystemCommandLinkRemoval commandLinkRemoval({ desktop.home() });
    // Run from where it was unpacked, the application will not hand agents a command that moves
    // with it, and says what to do.
    EXPECT_EQ(test::setUpCodingAgents(desktop), "Couldn’t set up");
    const auto advice = test::shownTexts(desktop, "settingsAutomation_section");
    EXPECT_NE(advice.find("\nInstall Kestrovane in /usr, /usr/local, /opt/<name> or ~/.local, where only root or you can change it, open it from there, then choose Set up again.\n"), std::string::npos) << advice;
    // The person does so: quits, installs the build into the home's ~/.local, beside the agent's
    // program and their own files there, and opens it from there, which goes straight to the toolbar.
    const auto quit = desktop.endApplication(SIGTERM, std::chrono::seconds(20));
    ASSERT_TRUE(quit && !quit->killed && quit->exitCode == 0) << "the application did not quit cleanly";
    driver.disconnect();
    const auto home = desktop.home();
    for (const auto& [path, contents] : std::vector<std::pair<std::string, std::string>> { { "Documents/notes.txt", "the person's notes\n" },
             { ".bashrc", "export EDITOR=vi\n" }, { ".local/bin/other-tool", "#!/bin/sh\n" }, { ".config/other-app/settings.ini", "[main]\n" },
             // The agent's settings as the person left them, in the layout the agent writes.
             { ".claude/settings.json", "{\n  \"theme\": \"dark\"\n}\n" } }) {
        fs::create_directories((home / path).parent_path());
        std::ofstream(home / path) << contents;
    }
    ASSERT_TRUE(desktop.installTree(home / ".local")) << "see " << (desktop.outputFolder() / "install-prefix.log");
    ASSERT_TRUE(desktop.startApplication());
    ASSERT_TRUE(driver.waitFor("home_mode_record")) << "shown: " << driver.shownNames();
    // Left out of the comparison of the home before set-up and after Remove: what the journey gives the
    // session as it runs and not the home's own (the runtime folder of its sockets, XDG_RUNTIME_DIR);
    // the automation endpoint, a socket there while automation is on, which Remove turns off as it
    // says; and the preferences, where it stores that, compared on their own below.
    const fs::path preferences = ".config/Kestrovane/standard.json";
    const std::vector<fs::path> notTheHomes { ".run", ".local/share/Kestrovane/automation.sock", preferences };
    const auto beforeSetUp = test::listHome(home, notTheHomes);
    const auto preferencesBefore = readJSONFile(home / preferences);

    const auto setUp = test::setUpCodingAgents(desktop);
    EXPECT_EQ(setUp, "Registered") << test::shownTexts(desktop, "settingsAutomation_section");
    std::string unregistered;
    const auto server = test::registeredServer(home, unregistered);
    ASSERT_TRUE(server) << unregistered;
    EXPECT_EQ(server->arguments, std::vector<std::string> { "mcp" });
    EXPECT_EQ(::access(server->command.c_str(), X_OK), 0) << server->command;
    // The command agents are given is the installed tree's own.
    EXPECT_EQ(fs::canonical(server->command), fs::canonical(home / ".local/share/kestrovane/kestrovane")) << server->command;
    RecordProperty("registeredCommand", server->command.string());

    // The agent's first call works; then what an agent gets wrong, or meets, on the wire: each reply
    // carries a code the agent can act on and the text it reads, as an error of the protocol or as a
    // tool's failed result, whose text block is the same object.
    struct Failure {
        std::string name;
        std::string line;
        // A protocol error's number, or none for a tool's failed result with `code`.
        std::optional<int> protocolCode;
        std::string code;
        std::string text;
    };
    const std::string unknownProject = "6F1D2B7C-0A4E-4C1B-9E55-3D2C8B1A7F10";
    const auto notes = (home / "Documents/notes.txt").string();
    const auto missing = (home / "Documents/missing.kestrovane").string();
    const std::vector<Failure> failures {
        { "malformed", R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{)", -32700, "", "Parse error" },
        { "not-a-request", R"({"jsonrpc":"2.0","id":2})", -32600, "", "Invalid Request" },
        { "unknown-method", R"({"jsonrpc":"2.0","id":3,"method":"tools/run","params":{}})", -32601, "", "method not found: \"tools/run\"" },
        { "unknown-tool", toolCall(4, "record_screen", nlohmann::json::object()), -32602, "", "unknown tool \"record_screen\"" },
        { "wrong-type", toolCall(5, "status", { { "includeServerIdentity", "yes" } }), -32602, "",
            "invalid arguments for Kestrovane tool \"status\": includeServerIdentity must be true or false, not \"yes\"." },
        { "missing-argument", toolCall(6, "inspect_project", nlohmann::json::object()), -32602, "",
            "invalid arguments for Kestrovane tool \"inspect_project\": action is missing; it must be one of \"info\", \"text\", \"captions\" or "
            "\"preview\"." },
        { "unknown-project", toolCall(7, "inspect_project", { { "action", "info" }, { "projectId", unknownProject } }), std::nullopt, "project_not_open",
            "projectId is not open: " + unknownProject + "; no project is open (status.openProjectIds is empty)" },
        { "missing-file", toolCall(8, "open_project", { { "path", missing } }), std::nullopt, "file_not_found", "file not found: " + missing },
        { "unsupported-file", toolCall(9, "open_project", { { "path", notes } }), std::nullopt, "unsupported_file_type", "unsupported file type: " + notes },
        { "unknown-display", toolCall(10, "capture", { { "action", "screenshot" }, { "target", { { "kind", "display" }, { "id", 999999 } } } }), std::nullopt,
            "invalid_target", "unknown displayId: 999999 \u2014 call list_capture_targets again for the ids of the displays" },
        { "not-recording", toolCall(11, "control_recording", { { "action", "stop" } }), std::nullopt, "not_recording", "not recording" },
    };
    std::vector<Message> messages { { "first-call", toolCall(0, "status", nlohmann::json::object()) } };
    for (const auto& failure : failures)
        messages.push_back({ failure.name, failure.line });
    AgentRun calls;
    ASSERT_NO_FATAL_FAILURE(runAgent(desktop, callsAgent(agentProgram, *server, messages), Consent::allow, false, calls));
    EXPECT_TRUE(calls.consentAnswered) << "the consent panel never showed";
    const auto status = toolReply(calls, "first-call");
    EXPECT_EQ(status.value("ok", false), true) << status.dump();
    EXPECT_EQ(status.value("recording", true), false) << status.dump();
    for (std::size_t index = 0; index < failures.size(); ++index) {
        const auto& failure = failures[index];
        SCOPED_TRACE(failure.name);
        const auto reply = calls.steps.contains(failure.name) ? calls.steps[failure.name].value("reply", nlohmann::json::object()) : nlohmann::json::object();
        if (failure.protocolCode) {
            EXPECT_EQ(reply.value("id", nlohmann::json()), failure.protocolCode == -32700 ? nlohmann::json() : nlohmann::json(index + 1)) << reply.dump();
            EXPECT_FALSE(reply.contains("result")) << reply.dump();
            const auto error = reply.value("error", nlohmann::json::object());
            EXPECT_EQ(error.value("code", 0), *failure.protocolCode) << reply.dump();
            EXPECT_EQ(error.value("message", ""), failure.text) << reply.dump();
            continue;
        }
        EXPECT_EQ(reply.value("id", nlohmann::json()), nlohmann::json(index + 1)) << reply.dump();
        EXPECT_EQ(reply.value("result", nlohmann::json::object()).value("isError", false), true) << reply.dump();
        const auto structured = toolReply(calls, failure.name);
        EXPECT_EQ(structured.value("ok", true), false) << reply.dump();
        EXPECT_EQ(structured.value("code", ""), failure.code) << reply.dump();
        EXPECT_EQ(structured.value("error", ""), failure.text) << reply.dump();
    }

    // A session the person does not allow is refused, and its agent is told so in the same shape.
    AgentRun denied;
    ASSERT_NO_FATAL_FAILURE(runAgent(desktop, callsAgent(agentProgram, *server, { { "refused", toolCall(1, "status", nlohmann::json::object()) } }),
        Consent::deny, false, denied));
    EXPECT_TRUE(denied.consentAnswered) << "the consent panel never showed";
    const auto refusedReply = toolReply(denied, "refused");
    ASSERT_TRUE(denied.steps.contains("refused")) << "no reply to the refused session's call";
    EXPECT_EQ(denied.steps["refused"].value("reply", nlohmann::json::object()).value("result", nlohmann::json::object()).value("isError", false), true)
        << denied.steps["refused"].dump();
    EXPECT_EQ(refusedReply.value("code", ""), "session_consent_denied") << refusedReply.dump();
    EXPECT_EQ(refusedReply.value("error", ""), "The user did not allow this agent session to control Kestrovane.") << refusedReply.dump();

    // Remove takes away what set-up made, and nothing else: the home is as it was before set-up, the
    // person's own files untouched, and no command link outside it leads into it.
    EXPECT_EQ(test::removeCodingAgentSetUp(desktop), "Not set up") << test::shownTexts(desktop, "settingsAutomation_section");
    EXPECT_EQ(test::homeDifferences(beforeSetUp, test::listHome(home, notTheHomes)), "");
    auto preferencesAfter = readJSONFile(home / preferences);
    EXPECT_EQ(preferencesAfter["values"]["automation.serverEnabled"], nlohmann::json({ { "bool", false } })) << preferencesAfter.dump();
    preferencesAfter["values"]["automation.serverEnabled"] = preferencesBefore["values"]["automation.serverEnabled"];
    EXPECT_EQ(preferencesAfter, preferencesBefore) << "Remove changed preferences besides turning automation off";
    for (const char* command : { "/usr/local/bin/kestrovane-mcp", "/usr/local/bin/kestrovane" }) {
        std::error_code noLink;
        const auto commandLink = fs::read_symlink(command, noLink);
        if (!noLink) {
            const auto into = commandLink.lexically_relative(home);
            EXPECT_TRUE(into.empty() || *into.begin() == "..") << command << " still leads to " << commandLink;
        }
    }

    // Set up again for the agent's work, with automation on again after Remove turned it off.
    EXPECT_EQ(test::setUpCodingAgents(desktop), "Registered") << test::shownTexts(desktop, "settingsAutomation_section");
    ASSERT_TRUE(test::turnOnAutomation(desktop)) << test::shownTexts(desktop, "settingsAutomation_section");

    // A screenshot of the display the agent takes while our windows are on screen (the settings window
    // and the toolbar, here) holds none of them: where each was, the picture is the desktop without it.
    // A window beside ours, whose text the later screenshot's recognition must find too.
    ASSERT_TRUE(desktop.startBeside({ "xmessage", "-geometry", "+60+80", "-fn", "-adobe-helvetica-bold-r-normal--48-*-*-*-*-*-iso8859-1",
                                        "Kestrovane journey" },
        "xmessage"));
    ASSERT_EQ(desktop.xdotool({ "search", "--sync", "--onlyvisible", "--name", "^xmessage$" }), 0);
    const auto ours = driver.windows();
    const auto withOurWindows = desktop.outputFolder() / "desktop-with-our-windows.png";
    ASSERT_TRUE(grabDisplay(desktop, withOurWindows));
    const auto agentsPicture = desktop.outputFolder() / "agent-display-screenshot.jpg";
    AgentRun screenshot;
    ASSERT_NO_FATAL_FAILURE(runAgent(desktop,
        callsAgent(agentProgram, *server,
            { { "screenshot", toolCall(1, "capture", { { "action", "screenshot" } }) },
                { "preview", toolCall(2, "inspect_project", { { "action", "preview" }, { "projectId", "{{projectId}}" }, { "maxWidth", 1024 } }),
                    agentsPicture.string() },
                { "close", toolCall(3, "close_project", { { "projectId", "{{projectId}}" } }) } }),
        Consent::allow, false, screenshot));
    for (const auto* step : { "screenshot", "preview", "close" })
        EXPECT_EQ(toolReply(screenshot, step).value("ok", false), true) << step << ": " << screenshot.steps[step].dump();
    ASSERT_TRUE(test::closeSettings(desktop)) << "shown: " << driver.shownNames();

    // The person lets the next recording take the desktop's sound, which the agent's captions come from.
    ASSERT_TRUE(desktop.click("home_mode_record")) << "shown: " << driver.shownNames();
    ASSERT_TRUE(driver.waitFor("homeAudioSystemSelection_off")) << "shown: " << driver.shownNames();
    ASSERT_TRUE(desktop.click("home_audio_system")) << "shown: " << driver.shownNames();
    ASSERT_TRUE(driver.waitFor("homeAudioSystemSelection_on")) << "shown: " << driver.shownNames();
    const auto speech = test::recordedSpeech(desktop);
    ASSERT_TRUE(speech) << test::recordedSpeechUnavailable;

    AgentRun run;
    ASSERT_NO_FATAL_FAILURE(runAgent(desktop,
        { agentProgram.string(), script.string(), server->command.string(), nlohmann::json(server->arguments).dump(), desktop.outputFolder().string(),
            speech->string(), spokenWords },
        Consent::allow, true, run));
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
    EXPECT_TRUE(help.output.starts_with("usage: kestrovane-mcp call <tool> [json|-]\n       kestrovane-mcp tools\n       kestrovane-mcp help <tool>\n"))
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

    // The desktop without our windows, once the application has gone: the agent's picture shows it.
    const auto withoutOurWindows = desktop.outputFolder() / "desktop-without-our-windows.png";
    ASSERT_TRUE(grabDisplay(desktop, withoutOurWindows));
    const auto seen = comparable(agentsPicture);
    const auto with = comparable(withOurWindows);
    const auto without = comparable(withoutOurWindows);
    ASSERT_FALSE(seen.isNull() || with.isNull() || without.isNull()) << "a picture did not load";
    ASSERT_TRUE(run.steps.contains("targets")) << "the agent never listed the displays";
    const auto display = run.steps["targets"]["detail"]["displays"][0].value("frame", nlohmann::json::object());
    const int width = display.value("width", 1280);
    const int height = display.value("height", 800);
    const nlohmann::json whole { { "x", 0 }, { "y", 0 }, { "width", width }, { "height", height } };
    EXPECT_LT(meanDifference(seen, without, whole, width, height), 4) << "the agent's picture is not of the desktop";
    ASSERT_FALSE(ours.empty()) << "none of our windows was on screen";
    for (const auto& window : ours) {
        SCOPED_TRACE(window.value("window", std::string()) + " " + window.dump().substr(0, 200));
        // Only what shows of it on the display.
        nlohmann::json shown = window;
        if (window["x"].get<int>() >= width || window["y"].get<int>() >= height || window["width"].get<int>() < 16 || window["height"].get<int>() < 16)
            continue;
        const auto ourPixels = meanDifference(with, without, shown, width, height);
        // It showed: a window on the desktop differs from what lies behind it.
        EXPECT_GT(ourPixels, 12);
        EXPECT_LT(meanDifference(seen, without, shown, width, height), 4) << "our window shows in the agent's picture";
    }
}

}
}
