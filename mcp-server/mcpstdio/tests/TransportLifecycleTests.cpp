#include "mcp-server/mcpstdio/Transport.h"

#include "mcp-server/mcpstdio/StdioErrors.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <future>
#include <thread>
#include <unistd.h>

namespace transportLifecycleTests {

using namespace kestrovane::mcpserver;
using namespace kestrovane::mcpserver::mcpstdio;

namespace {

struct Pipes {
    int input[2];
    int output[2];
    Pipes()
    {
        EXPECT_EQ(pipe2(input, O_CLOEXEC), 0);
        EXPECT_EQ(pipe2(output, O_CLOEXEC), 0);
    }
    ~Pipes()
    {
        close(input[1]);
        close(output[0]);
    }
};

std::string connectFailure(Transport& transport)
{
    try {
        transport.connect({});
        return "";
    } catch (const common::ServerError& error) {
        return error.text();
    }
}

}

TEST(TransportLifecycle, ConnectsOnceAndRefusesWithItsTexts)
{
    Pipes pipes;
    Transport missing(pipes.input[0], -1);
    EXPECT_EQ(connectFailure(missing), "MCP stdio transport requires reader and writer");

    Pipes more;
    Transport once(more.input[0], more.output[1]);
    EXPECT_EQ(once.connect({}).sessionId(), "");
    EXPECT_EQ(connectFailure(once), "MCP stdio transport is single-use");
    EXPECT_EQ(once.close().has_value(), false);
    EXPECT_EQ(once.close().has_value(), false);

    Pipes closed;
    Transport closedFirst(closed.input[0], closed.output[1]);
    closedFirst.close();
    EXPECT_EQ(connectFailure(closedFirst), "MCP stdio transport is closed");
}

TEST(TransportLifecycle, StoppingBeforeConnectingReadsNothingUntilTheClose)
{
    Pipes pipes;
    Transport transport(pipes.input[0], pipes.output[1]);
    transport.stopAccepting();
    transport.stopAccepting();
    transport.waitForIdle({});
    ASSERT_EQ(write(pipes.input[1], "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"ping\"}\n", 42), 42);
    auto& connection = transport.connect({});
    auto reading = std::async(std::launch::async, [&] { connection.read({}); });
    EXPECT_EQ(reading.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    transport.close();
    try {
        reading.get();
        ADD_FAILURE() << "a message was read";
    } catch (const common::ServerError& error) {
        EXPECT_TRUE(error.is(common::endOfStream)) << error.text();
    }
}

// The descriptors close only after the waiting read has left them: the read ends with the closed
// stream's own error, never with a failure of a descriptor number closed under it.
TEST(TransportLifecycle, ClosingWhileAReadWaitsEndsTheReadFirst)
{
    for (int round = 0; round < 50; ++round) {
        Pipes pipes;
        Transport transport(pipes.input[0], pipes.output[1]);
        auto& connection = transport.connect({});
        auto reading = std::async(std::launch::async, [&] { connection.read({}); });
        if (round % 2)
            std::this_thread::yield();
        EXPECT_FALSE(transport.close().has_value());
        try {
            reading.get();
            ADD_FAILURE() << "a message was read";
        } catch (const common::ServerError& error) {
            EXPECT_TRUE(error.is(inputClosed) || error.is(common::endOfStream)) << error.text();
        }
    }
}

TEST(TransportLifecycle, AFailingCloseGivesTheSameResultEveryTime)
{
    for (const bool connected : { false, true }) {
        SCOPED_TRACE(connected ? "connected" : "never connected");
        Pipes pipes;
        const int input = fcntl(pipes.input[0], F_DUPFD_CLOEXEC, 0);
        Transport transport(input, pipes.output[1]);
        if (connected)
            transport.connect({});
        // Someone else closed the input under the transport, so closing it fails.
        ASSERT_EQ(close(input), 0);
        const auto first = transport.close();
        ASSERT_TRUE(first.has_value());
        EXPECT_TRUE(first->text().starts_with("close")) << first->text();
        const auto second = transport.close();
        ASSERT_TRUE(second.has_value());
        EXPECT_EQ(second->text(), first->text());
        close(pipes.input[0]);
    }
}

}
