#include "mcp-tool/kit/KestrovaneToolHelp.h"

#include "contract/AutomationContractRegistry.h"
#include "mcp-tool/kit/KestrovaneBridgeError.h"
#include "mcp-tool/kit/tests/KitTestFailure.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace kestrovane::mcp::kestrovaneToolHelpTests {
namespace {

using Code = KestrovaneBridgeError::Code;
using ordered_json = nlohmann::ordered_json;

// As a terminal shows it.
const std::string usageText = R"(usage: kestrovane-mcp call <tool> [json|-]
       kestrovane-mcp tools
       kestrovane-mcp help <tool>

Omitted arguments mean {}. Use - to read one JSON object from stdin.
Calls use the same typed validation and session approval as MCP.
Keep returned operationId/projectId/jobId values for recovery; never blindly retry a mutation.

Tools:
)";

std::string wireName(const AutomationMCPToolDefinition& definition)
{
    return std::string(rawValue(definition.name));
}

// Whether every object in the text's value lists its keys in ascending order, at any depth.
bool keysAreSorted(const ordered_json& value)
{
    if (value.is_object()) {
        std::string previous;
        for (const auto& [key, member] : value.items()) {
            if (!previous.empty() && !(previous < key))
                return false;
            previous = key;
            if (!keysAreSorted(member))
                return false;
        }
    }
    if (value.is_array()) {
        for (const auto& item : value) {
            if (!keysAreSorted(item))
                return false;
        }
    }
    return true;
}

// The contract's history tool with its title and input schema replaced.
AutomationMCPTools::ToolList historyWith(std::string title, AutomationJSONValue inputSchema)
{
    auto definition = *AutomationContractRegistry::tool(AutomationMCPToolName::history);
    definition.title = std::move(title);
    definition.inputSchema = std::move(inputSchema);
    return { definition };
}

TEST(KestrovaneToolHelp, TheUsageIsTheFixedTextThenOneLinePerToolInContractOrderWithoutAFinalLineFeed)
{
    ASSERT_EQ(KestrovaneToolHelp::usage.size(), 343u);
    EXPECT_EQ(KestrovaneToolHelp::usage, usageText);
    const std::string text = KestrovaneToolHelp::help();
    ASSERT_EQ(text.substr(0, usageText.size()), usageText);
    std::vector<std::string> lines;
    std::string rest = text.substr(usageText.size());
    for (std::size_t end; (end = rest.find('\n')) != std::string::npos; rest.erase(0, end + 1))
        lines.push_back(rest.substr(0, end));
    lines.push_back(rest);
    const auto& tools = AutomationContractRegistry::tools();
    ASSERT_EQ(lines.size(), tools.size());
    for (std::size_t index = 0; index < tools.size(); ++index) {
        SCOPED_TRACE(wireName(tools[index]));
        EXPECT_EQ(lines[index], "  " + wireName(tools[index]) + ": " + tools[index].title);
    }
    EXPECT_EQ(lines.front(), "  status: Kestrovane Status");
    EXPECT_EQ(lines.back(), "  generate_captions: Generate Captions");
}

TEST(KestrovaneToolHelp, AToolsHelpIsItsTextsThenBothSchemasIndentedWithSortedKeysAndPlainSlashes)
{
    const std::string inputHeading = "\n\nInput fields:\n";
    const std::string validationHeading = "\n\nRequired fields and constraints for each action:\n";
    bool sawSlash = false;
    for (const auto& definition : AutomationContractRegistry::tools()) {
        const std::string name = wireName(definition);
        SCOPED_TRACE(name);
        const std::string text = KestrovaneToolHelp::help(name);
        const std::string head = name + " \u2014 " + definition.title + "\n" + definition.description + inputHeading;
        ASSERT_EQ(text.substr(0, head.size()), head);
        const auto split = text.find(validationHeading, head.size());
        ASSERT_NE(split, std::string::npos);
        const std::string input = text.substr(head.size(), split - head.size());
        const std::string validation = text.substr(split + validationHeading.size());
        for (const auto& [section, schema] : { std::pair { input, &definition.inputSchema }, std::pair { validation, &definition.validationSchema } }) {
            // Nothing but the one value: the parse of the whole section would fail on anything after it.
            const auto parsed = ordered_json::parse(section);
            EXPECT_EQ(AutomationJSONValue::fromJson(parsed), *schema);
            EXPECT_TRUE(keysAreSorted(parsed));
            EXPECT_EQ(section.find("\\/"), std::string::npos);
            EXPECT_NE(section.find("\n  \""), std::string::npos) << "indented";
            sawSlash = sawSlash || section.find('/') != std::string::npos;
        }
    }
    EXPECT_TRUE(sawSlash) << "some schema text holds a slash";
    const std::string firstLine = "history \u2014 Project History\n";
    EXPECT_EQ(KestrovaneToolHelp::help("history").substr(0, firstLine.size()), firstLine);
}

TEST(KestrovaneToolHelp, OnlyAnExactWireNameHasHelp)
{
    for (const std::string name : { "History", "HISTORY", "histor", "history ", "generateCaptions", "export_", "" }) {
        SCOPED_TRACE(name);
        const auto failure = test::failureOf<KestrovaneBridgeError>([&] { KestrovaneToolHelp::help(name); });
        ASSERT_TRUE(failure);
        EXPECT_EQ(*failure, KestrovaneBridgeError(Code::toolNotFound, "Unknown Kestrovane tool: " + name));
    }
}

TEST(KestrovaneToolHelp, TheToolListIsOneCompactLineOfEveryToolsNameTitleAndDescription)
{
    const std::string text = KestrovaneToolHelp::tools();
    const auto parsed = ordered_json::parse(text);
    // nlohmann writes compact JSON with "/" as it is: any whitespace, escaped slash or other key order
    // would make the texts differ.
    EXPECT_EQ(text, parsed.dump());
    ASSERT_EQ(parsed.size(), 1u);
    const auto& entries = parsed.at("tools");
    const auto& tools = AutomationContractRegistry::tools();
    ASSERT_EQ(entries.size(), tools.size());
    for (std::size_t index = 0; index < tools.size(); ++index) {
        SCOPED_TRACE(wireName(tools[index]));
        EXPECT_EQ(entries[index],
            (ordered_json { { "description", tools[index].description }, { "name", wireName(tools[index]) }, { "title", tools[index].title } }));
    }
    EXPECT_NE(text.find("\"name\":\"list_capture_targets\""), std::string::npos);
}

TEST(KestrovaneToolHelp, TextThatIsNotUTF8FailsTheToolListAndShowsAsReplacementCharactersInHelp)
{
    const std::string broken = "Hist\xC3(ory";
    const auto list = historyWith(broken, AutomationJSONValue::Object { { "description", "caf\xE9" }, { "type", "object" } });
    const auto failure = test::failureOf<KestrovaneBridgeError>([&] { KestrovaneToolHelp::tools(list); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(*failure, KestrovaneBridgeError(Code::invalidResponse, "Kestrovane returned JSON that was not UTF-8."));

    const std::string help = KestrovaneToolHelp::help("history", list);
    EXPECT_EQ(help.substr(0, help.find('\n')), "history \u2014 " + broken);
    EXPECT_NE(help.find("Input fields:\n{\n  \"description\": \"caf\uFFFD\",\n  \"type\": \"object\"\n}\n"), std::string::npos) << help;
    EXPECT_EQ(KestrovaneToolHelp::help(std::nullopt, list), usageText + "  history: " + broken);
}

}
}
