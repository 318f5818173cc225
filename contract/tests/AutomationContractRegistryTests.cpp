#include "contract/AutomationContractRegistry.h"
#include "contract/AutomationJSONSchema.h"

#include <gtest/gtest.h>
#include <thread>

namespace automationContractRegistryTests {

using namespace kestrovane;

namespace {

// One definition per tool name, with the wire commands dealt out in order so that each belongs to
// exactly one tool.
AutomationMCPTools::ToolList handMadeToolSet()
{
    AutomationMCPTools::ToolList tools;
    auto names = allCases<AutomationMCPToolName>();
    auto commands = allCases<AutomationWireCommand>();
    for (std::size_t index = 0; index < names.size(); ++index) {
        std::vector<AutomationWireCommand> own;
        for (std::size_t command = index; command < commands.size(); command += names.size())
            own.push_back(commands[command]);
        tools.push_back(AutomationMCPToolDefinition::make(names[index], "t", "d", AutomationJSONSchema::boolean(),
            std::nullopt, AutomationJSONSchema::boolean(), {}, own));
    }
    return tools;
}

}

TEST(AutomationMCPTools, AHandMadeCompleteSetPassesEveryCheck)
{
    auto tools = handMadeToolSet();
    EXPECT_TRUE(AutomationMCPTools::hasCompleteToolCoverage(tools));
    EXPECT_TRUE(AutomationMCPTools::hasUniqueNames(tools));
    EXPECT_TRUE(AutomationMCPTools::hasCompleteWireCoverage(tools));
}

TEST(AutomationMCPTools, ACommandListedTwiceFailsWireCoverage)
{
    auto tools = handMadeToolSet();
    tools[3].wireCommands.push_back(tools[0].wireCommands.front());
    EXPECT_TRUE(AutomationMCPTools::hasCompleteToolCoverage(tools));
    EXPECT_FALSE(AutomationMCPTools::hasCompleteWireCoverage(tools));
}

TEST(AutomationMCPTools, ARepeatedNameFailsCoverageAndUniqueness)
{
    auto tools = handMadeToolSet();
    tools[5].name = tools[4].name;
    EXPECT_EQ(tools.size(), 18u);
    EXPECT_FALSE(AutomationMCPTools::hasCompleteToolCoverage(tools));
    EXPECT_FALSE(AutomationMCPTools::hasUniqueNames(tools));
    EXPECT_TRUE(AutomationMCPTools::hasCompleteWireCoverage(tools));
}

TEST(AutomationMCPTools, AMissingCommandFailsWireCoverage)
{
    auto tools = handMadeToolSet();
    tools[7].wireCommands.pop_back();
    EXPECT_FALSE(AutomationMCPTools::hasCompleteWireCoverage(tools));
}

TEST(AutomationContractRegistry, ListsEveryWireCommandWithItsMetadata)
{
    const auto& commands = AutomationContractRegistry::wireCommands();
    auto cases = allCases<AutomationWireCommand>();
    EXPECT_EQ(commands, std::vector<AutomationWireCommand>(cases.begin(), cases.end()));
    ASSERT_EQ(AutomationContractRegistry::wireMetadata().size(), 48u);
    for (auto command : commands) {
        SCOPED_TRACE(rawValue(command));
        EXPECT_EQ(AutomationContractRegistry::metadata(command), metadata(command));
        EXPECT_EQ(AutomationContractRegistry::wireMetadata().at(command), metadata(command));
    }
}

TEST(AutomationContractRegistry, ConcurrentFirstReadsSeeOneValue)
{
    std::vector<const AutomationMCPTools::ToolList*> seen(8);
    std::vector<const std::map<AutomationWireCommand, AutomationWireCommandMetadata>*> tables(8);
    std::vector<std::thread> threads;
    for (std::size_t index = 0; index < seen.size(); ++index) {
        threads.emplace_back([&, index] {
            seen[index] = &AutomationContractRegistry::tools();
            tables[index] = &AutomationContractRegistry::wireMetadata();
        });
    }
    for (auto& thread : threads)
        thread.join();
    for (std::size_t index = 1; index < seen.size(); ++index) {
        EXPECT_EQ(seen[index], seen[0]);
        EXPECT_EQ(tables[index], tables[0]);
    }
}

}
