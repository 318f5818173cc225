#include "mcp-server/tests/ServerRun.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace serverShutdownTests {

using namespace kestrovane::mcpserver;
using nlohmann::json;

namespace {

json scenarioWith(json callSteps)
{
    return { { "contract", { { "answer", test::contractOf({ { "change_project" }, { "inspect_project", true } }) } } },
        { "calls", std::move(callSteps) } };
}

std::size_t callFrames(const json& frames)
{
    return static_cast<std::size_t>(std::count_if(frames.begin(), frames.end(), [](const json& frame) { return frame.value("operation", "") == "call"; }));
}

}

// The result written before the streams close says whether the call may have changed anything.
TEST(ServerShutdown, ASignalAnswersTheCallWaitingOnTheParentBeforeTheStreamsClose)
{
    const struct {
        std::string tool;
        std::string signal;
        std::string code;
    } cases[] = {
        { "change_project", "SIGTERM", "outcome_unknown" },
        { "inspect_project", "SIGTERM", "invalid_response" },
        { "change_project", "SIGINT", "outcome_unknown" },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.tool + " " + entry.signal);
        test::ServerRun run(scenarioWith({ { entry.tool, { { "hold", true }, { "signal", entry.signal } } } }));
        run.initialize();
        const auto answer = run.request(7, "tools/call", test::toolCall(entry.tool));
        EXPECT_EQ(answer["result"]["isError"], true) << answer.dump();
        EXPECT_EQ(test::resultCode(answer), entry.code) << answer.dump();
        EXPECT_EQ(run.readMessage(), std::nullopt);
        const auto ending = run.finish();
        EXPECT_EQ(ending.status, 0);
        EXPECT_EQ(ending.standardError, "");
    }
}

// Between two polls the call meets the failed bridge at its next poll, about a second on, instead of
// waiting out the consent window.
TEST(ServerShutdown, ASignalBetweenConsentPollsEndsTheCallAtItsNextPoll)
{
    test::ServerRun run(scenarioWith({ { "change_project", { { "consent", true }, { "signal", "SIGTERM" } } } }));
    run.initialize();
    const auto answer = run.request(3, "tools/call", test::toolCall("change_project", { { "projectId", "p" } }));
    EXPECT_EQ(test::resultCode(answer), "outcome_unknown") << answer.dump();
    EXPECT_NE(answer.dump().find("Kestrovane bridge closed"), std::string::npos) << answer.dump();
    const auto ending = run.finish();
    EXPECT_EQ(ending.status, 0);
    EXPECT_EQ(callFrames(ending.frames), 1u) << ending.frames.dump();
}

TEST(ServerShutdown, TheParentClosingTheBridgeDuringACallEndsInOrder)
{
    test::ServerRun run(scenarioWith({ { "change_project", { { "close", true } } } }));
    run.initialize();
    const auto answer = run.request(4, "tools/call", test::toolCall("change_project"));
    EXPECT_EQ(answer["result"]["isError"], true);
    EXPECT_EQ(test::resultCode(answer), "outcome_unknown") << answer.dump();
    EXPECT_EQ(run.readMessage(), std::nullopt);
    const auto ending = run.finish();
    EXPECT_EQ(ending.status, 0);
}

TEST(ServerShutdown, ABrokenOutputPipeEndsThroughTheWriteError)
{
    test::ServerRun run(scenarioWith(json::object()));
    run.initialize();
    run.closeOutput();
    run.send({ { "jsonrpc", "2.0" }, { "id", 5 }, { "method", "ping" } });
    const auto ending = run.finish();
    EXPECT_EQ(ending.status, 1);
    EXPECT_TRUE(ending.standardError.starts_with("kestrovane-mcp-server: ")) << ending.standardError;
    EXPECT_NE(ending.standardError.find("Broken pipe"), std::string::npos) << ending.standardError;
    EXPECT_EQ(std::count(ending.standardError.begin(), ending.standardError.end(), '\n'), 1) << ending.standardError;
}

}
