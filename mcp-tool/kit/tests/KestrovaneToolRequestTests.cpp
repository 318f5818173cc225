#include "mcp-tool/kit/KestrovaneToolRequest.h"

#include <gtest/gtest.h>

namespace kestrovaneToolRequestTests {

using namespace kestrovane;
using namespace kestrovane::mcp;

TEST(KestrovaneToolRequest, TimeoutsFollowTheCommandsTimeoutClass)
{
    using enum AutomationWireCommand;
    const std::pair<AutomationWireCommand, int> cases[] = {
        { status, 20 }, { editSplit, 20 }, { recordTargets, 60 }, { exportStart, 120 }, { captionsExport, 120 },
        { recordStop, 1800 }, { recordPause, 1800 },
    };
    for (const auto& [command, seconds] : cases) {
        SCOPED_TRACE(rawValue(command));
        EXPECT_EQ((KestrovaneToolRequest { AutomationMCPToolName::status, command, AutomationJSONValue::Object {}, false }).timeoutSeconds(), seconds);
    }
}

TEST(KestrovaneToolRequest, EqualityCoversToolCommandPayloadAndFlag)
{
    using Object = AutomationJSONValue::Object;
    const KestrovaneToolRequest request { AutomationMCPToolName::status, AutomationWireCommand::status, Object { { "cmd", "status" }, { "n", 1 } }, true };
    KestrovaneToolRequest reordered = request;
    reordered.payload = AutomationJSONValue::parse(R"({"n": 1.0, "cmd": "status"})");
    EXPECT_EQ(request, reordered);

    KestrovaneToolRequest tool = request, command = request, payload = request, flag = request;
    tool.tool = AutomationMCPToolName::history;
    command.command = AutomationWireCommand::operationStatus;
    payload.payload = Object { { "cmd", "status" } };
    flag.includeServerIdentity = false;
    for (const auto* other : { &tool, &command, &payload, &flag })
        EXPECT_NE(request, *other);
}

}
