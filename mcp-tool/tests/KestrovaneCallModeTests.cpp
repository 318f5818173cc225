#include "mcp-tool/kit/KestrovaneToolHelp.h"
#include "mcp-tool/kit/tests/ToolCallFixtures.h"
#include "mcp-tool/tests/StandInApplicationRun.h"
#include "mcp-tool/tests/ToolEntryTest.h"
#include "platform/fs/FileDescriptor.h"
#include "tests/support/TemporaryDirectory.h"

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <thread>
#include <unistd.h>

namespace kestrovane::mcp::kestrovaneCallModeTests {
namespace {

using test::StandInApplicationRun;
using test::ToolProcess;
using CallModeTest = test::ToolEntryTest;

constexpr std::size_t argumentLimit = 262144;
const std::string idle = R"({"ok":true,"recording":false,"paused":false,"editorOpen":false})";
const std::string idleLine = R"({"editorOpen":false,"ok":true,"paused":false,"recording":false})";

std::string refusal(const std::string& code, const std::string& error)
{
    return R"({"code":")" + code + R"(","error":")" + error + R"(","ok":false})" "\n";
}

// One JSON object of exactly that many bytes, as people pad it: with spaces.
std::string spacedObject(std::size_t size)
{
    return "{" + std::string(size - 2, ' ') + "}";
}

// Whether the process blocks SIGINT: the tool does so before it starts the call, and its own handler
// reads the signal from then on.
bool blocksInterrupts(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("SigBlk:", 0) == 0)
            return ((std::stoull(line.substr(7), nullptr, 16) >> (SIGINT - 1)) & 1) != 0;
    }
    return false;
}

TEST_F(CallModeTest, EveryRefusalIsOneJSONFailureWithStatus2AndReachesNoApplication)
{
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::string input;
        std::string standardOutput;
    };
    const std::string usage = refusal("invalid_arguments", "usage: kestrovane-mcp call <tool> [json|-]");
    const std::string notOneValue = refusal("invalid_arguments", "Tool arguments must be one valid JSON object, without trailing data.");
    const std::string notAnObject = refusal("invalid_arguments", "Tool arguments must be one JSON object.");
    const std::vector<Case> cases {
        { "tools with an argument", { "tools", "status" }, "", refusal("invalid_arguments", "tools takes no arguments.") },
        { "tools with an empty argument", { "tools", "" }, "", refusal("invalid_arguments", "tools takes no arguments.") },
        { "help with two names", { "help", "status", "history" }, "", refusal("invalid_arguments", "help takes at most one tool name.") },
        { "help in the wrong case", { "help", "History" }, "", refusal("tool_not_found", "Unknown Kestrovane tool: History") },
        { "help for no tool", { "help", "delete_everything" }, "", refusal("tool_not_found", "Unknown Kestrovane tool: delete_everything") },
        { "help for a name that is not UTF-8", { "help", "\xFF" }, "", R"({"ok":false,"code":"process_failed","error":"Could not encode the CLI failure."})" "\n" },
        { "call without a tool", { "call" }, "", usage },
        { "call with two operands", { "call", "status", "{}", "{}" }, "", usage },
        { "call in the wrong case", { "call", "Status", "{}" }, "", refusal("tool_not_found", "Unknown Kestrovane tool: Status") },
        { "call of no tool", { "call", "delete_everything" }, "", refusal("tool_not_found", "Unknown Kestrovane tool: delete_everything") },
        { "an array", { "call", "status", "[]" }, "", notAnObject },
        { "a string", { "call", "status", R"("{}")" }, "", notAnObject },
        { "two objects", { "call", "status", "{} {}" }, "", notOneValue },
        { "text that is no JSON", { "call", "status", "status" }, "", notOneValue },
        { "empty standard input", { "call", "status", "-" }, "", notOneValue },
        { "an array on standard input", { "call", "status", "-" }, "[1]", notAnObject },
        { "one byte too many on standard input", { "call", "status", "-" }, spacedObject(argumentLimit + 1),
            refusal("invalid_arguments", "Tool arguments exceed 256 KiB.") },
        { "arguments outside the tool's schema", { "call", "status", R"({"bogus":1})" }, "",
            refusal("invalid_arguments", "$ contains unsupported field(s): bogus.") },
    };
    StandInApplicationRun application(*s_tree, idle);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto ending = run(c.arguments, c.input);
        EXPECT_EQ(ending.status, 2);
        EXPECT_EQ(ending.standardOutput, c.standardOutput);
        EXPECT_EQ(ending.standardError, "");
    }
    EXPECT_EQ(application.requests(), std::vector<std::string> {});
}

TEST_F(CallModeTest, NoOperandAnEmptyObjectAndExactly256KiBOnStandardInputSendTheSameRequest)
{
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::string input;
    };
    const std::vector<Case> cases {
        { "no operand", { "call", "status" }, "" },
        { "an empty object", { "call", "status", "{}" }, "" },
        { "exactly 256 KiB on standard input", { "call", "status", "-" }, spacedObject(argumentLimit) },
    };
    StandInApplicationRun application(*s_tree, idle);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto ending = run(c.arguments, c.input);
        EXPECT_EQ(ending.status, 0);
        EXPECT_EQ(ending.standardOutput, idleLine + "\n");
        EXPECT_EQ(ending.standardError, "");
    }
    EXPECT_EQ(application.requests(), std::vector<std::string>(cases.size(), R"({"cmd":"status"})"));
}

TEST_F(CallModeTest, StandardInputIsNeverReadPastOneByteBeyondTheLimit)
{
    kestrovane::test::TemporaryDirectory folder;
    const auto longer = folder.write("arguments.json", spacedObject(argumentLimit + 1000));
    struct Case {
        const char* name;
        std::filesystem::path file;
        // How far the tool's reads moved the shared offset; none for a device without one.
        std::optional<off_t> offset;
    };
    const std::vector<Case> cases {
        { "a file longer than the limit", longer, off_t(argumentLimit + 1) },
        { "an endless device", "/dev/zero", std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FileDescriptor input(::open(c.file.c_str(), O_RDONLY | O_CLOEXEC));
        ASSERT_TRUE(input);
        const auto ending = run({ "call", "status", "-" }, {}, ToolProcess::Input::close, input.get());
        EXPECT_EQ(ending.status, 2);
        EXPECT_EQ(ending.standardOutput, refusal("invalid_arguments", "Tool arguments exceed 256 KiB."));
        EXPECT_EQ(ending.standardError, "");
        if (c.offset) {
            EXPECT_EQ(::lseek(input.get(), 0, SEEK_CUR), *c.offset);
        }
    }
}

TEST_F(CallModeTest, ToolsAndHelpPrintTheirTextWithOneLineFeedAndStatus0WithoutTheApplication)
{
    struct Case {
        std::vector<std::string> arguments;
        std::string standardOutput;
    };
    const std::vector<Case> cases {
        { { "tools" }, KestrovaneToolHelp::tools() + "\n" },
        { { "help" }, KestrovaneToolHelp::help() + "\n" },
        { { "help", "history" }, KestrovaneToolHelp::help("history") + "\n" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        const auto ending = run(c.arguments);
        EXPECT_EQ(ending.status, 0);
        EXPECT_EQ(ending.standardOutput, c.standardOutput);
        EXPECT_EQ(ending.standardError, "");
    }
    const auto usage = run({ "help" }).standardOutput;
    EXPECT_EQ(usage.rfind("usage: kestrovane-mcp call <tool> [json|-]\n       kestrovane-mcp tools\n       kestrovane-mcp help <tool>\n\nOmitted", 0), 0u);
    const std::string lastLine = "\n  generate_captions: Generate Captions\n";
    EXPECT_EQ(usage.substr(usage.size() - lastLine.size()), lastLine);
    EXPECT_EQ(nlohmann::json::parse(run({ "tools" }).standardOutput).at("tools").size(), 18u);
}

TEST_F(CallModeTest, ACallHeldForConsentIsResentUntilTheApplicationAnswers)
{
    StandInApplicationRun application(*s_tree,
        R"({"ok":false,"code":"session_consent_required","error":"Approve the agent in Kestrovane."})" "\n"
        R"({"ok":false,"code":"session_consent_pending","error":"Approve the agent in Kestrovane."})" "\n" + idle);
    const auto ending = run({ "call", "status" });
    EXPECT_EQ(ending.status, 0);
    EXPECT_EQ(ending.standardOutput, idleLine + "\n");
    EXPECT_EQ(ending.standardError, "");
    EXPECT_EQ(application.requests(), std::vector<std::string>(3, R"({"cmd":"status"})"));
}

TEST_F(CallModeTest, AMutationWhoseOutcomeIsUnknownPrintsTheIdentitiesToRecoverItByWithStatus3)
{
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
    };
    const std::vector<Case> cases {
        { "a save", { "call", "save_project", test::withIDs(R"({"projectId":"$P"})") } },
        // The export's path serves the tool's own recovery and is not printed.
        { "a subtitle export", { "call", "edit_captions", test::withIDs(R"({"action":"export_srt","projectId":"$P","path":"subs/a.srt"})") } },
    };
    StandInApplicationRun application(*s_tree, "close");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto ending = run(c.arguments);
        ASSERT_FALSE(application.requests().empty());
        const auto sent = nlohmann::json::parse(application.requests().back());
        EXPECT_EQ(ending.status, 3);
        EXPECT_EQ(ending.standardOutput,
            R"({"code":"outcome_unknown","details":"incompleteResponse","error":"Kestrovane did not return a trustworthy response. )"
            R"(The operation may have completed; inspect state before retrying.","ok":false,"operationId":")"
                + sent.at("operationId").get<std::string>() + R"(","projectId":")" + test::projectID + "\"}\n");
        EXPECT_EQ(ending.standardError, "");
    }
    EXPECT_EQ(application.requests().size(), cases.size());
}

TEST_F(CallModeTest, AnInterruptWhileTheCallWaitsForStandardInputCancelsItWithStatus3)
{
    std::vector<std::string> arguments { s_tree->tool().string(), "call", "status", "-" };
    ToolProcess tool(arguments, { .environment = s_tree->environment() });
    // Before the tool blocks the signal, SIGINT would end it as a signal does any program.
    while (test::processIsAlive(tool.pid()) && !blocksInterrupts(tool.pid()))
        std::this_thread::yield();
    ASSERT_EQ(::kill(tool.pid(), SIGINT), 0);
    const auto ending = tool.finish(ToolProcess::Input::keepOpen);
    EXPECT_EQ(ending.status, 3);
    EXPECT_EQ(ending.standardOutput, refusal("cancelled", "The Kestrovane call was cancelled."));
    EXPECT_EQ(ending.standardError, "");
}

}
}
