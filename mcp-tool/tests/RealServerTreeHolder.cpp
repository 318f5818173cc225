// Holds a tool tree with the real MCP server for a test written in another language. It writes one
// JSON line: the tool's path, the environment to start it with, and the shipped contract's tools in
// their order. Then it keeps the tree until its standard input ends, so the tree goes with the test
// however the test ends.
#include "contract/AutomationMCPTools.h"
#include "mcp-tool/tests/RealServerToolTree.h"

#include <iostream>
#include <nlohmann/json.hpp>
#include <unistd.h>

int main()
{
    using namespace kestrovane;
    const mcp::test::RealServerToolTree tree;
    auto tools = nlohmann::ordered_json::array();
    for (const auto& tool : AutomationMCPTools::all())
        tools.push_back(tool.toJson());
    std::cout << nlohmann::ordered_json { { "tool", tree.tool().string() }, { "environment", tree.environment() }, { "tools", tools } }.dump()
              << std::endl;
    char byte = 0;
    while (::read(STDIN_FILENO, &byte, 1) > 0) { }
    return 0;
}
