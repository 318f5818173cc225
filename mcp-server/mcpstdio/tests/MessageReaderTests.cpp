#include "mcp-server/mcpstdio/MessageReader.h"

#include "mcp-server/mcpstdio/CarrierViolation.h"
#include "mcp-server/mcpstdio/StdioErrors.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace messageReaderTests {

using namespace kestrovane::mcpserver;
using namespace kestrovane::mcpserver::mcpstdio;

namespace {

struct Pipe {
    int read = -1;
    int write = -1;
    Pipe()
    {
        int ends[2];
        EXPECT_EQ(pipe2(ends, O_CLOEXEC), 0);
        read = ends[0];
        write = ends[1];
    }
    ~Pipe()
    {
        closeWrite();
        close(read);
    }
    void closeWrite()
    {
        if (write >= 0)
            close(write);
        write = -1;
    }
    void send(const std::string& bytes)
    {
        for (std::size_t offset = 0; offset < bytes.size();) {
            const auto count = ::write(write, bytes.data() + offset, bytes.size() - offset);
            ASSERT_GT(count, 0);
            offset += static_cast<std::size_t>(count);
        }
    }
};

// Every outcome of reading the input to its end: lines as "line <text>", protocol violations as
// "violation <code> <bytes> <text>", the final error as "error <text>".
std::vector<std::string> outcomes(const std::string& input, std::size_t maximumBytes)
{
    Pipe pipe;
    std::thread writer([&] {
        pipe.send(input);
        pipe.closeWrite();
    });
    ReadinessWaiter waiter;
    MessageReader reader(pipe.read, maximumBytes, std::chrono::seconds(30), waiter);
    std::vector<std::string> result;
    for (;;) {
        try {
            result.push_back("line " + reader.readMessage());
        } catch (const CarrierViolation& violation) {
            result.push_back("violation " + std::to_string(violation.code()) + " " + std::to_string(violation.bytes()) + " "
                + violation.text());
        } catch (const common::ServerError& error) {
            result.push_back("error " + error.text());
            break;
        }
    }
    writer.join();
    return result;
}

}

TEST(MessageReader, SplitsLinesAndAnswersOverlongOnes)
{
    struct Case {
        std::string name;
        std::string input;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases {
        { "lines and a clean end", "a\r\nbc\n\n", { "line a", "line bc", "line ", "error EOF" } },
        { "only one carriage return dropped", "a\r\r\n", { "line a\r", "error EOF" } },
        { "line of the limit", "12345678\n12345678\r\n", { "line 12345678", "line 12345678", "error EOF" } },
        { "one byte over the limit, then served", "123456789\nok\n",
            { "violation -32600 9 MCP input message exceeds the configured limit: 9 > 8", "line ok", "error EOF" } },
        { "far over the limit is dropped as it arrives", std::string(100, 'x') + "\nok\n",
            { "violation -32600 101 MCP input message exceeds the configured limit: limit 8", "line ok", "error EOF" } },
        { "end inside a line", "a\nbc", { "line a", "error MCP input message is not newline-delimited" } },
        { "end inside an over-long line", std::string(20, 'x'), { "error MCP input message is not newline-delimited" } },
        { "empty input", "", { "error EOF" } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(outcomes(testCase.input, 8), testCase.expected);
    }
}

TEST(MessageReader, ServesLinesOfTheRealLimit)
{
    constexpr std::size_t limit = 524288;
    const std::string full(limit, 'x');
    const auto result = outcomes(full + "\n" + full + "\r\n" + full + "y\nok\n", limit);
    ASSERT_EQ(result.size(), 5u);
    EXPECT_EQ(result[0], "line " + full);
    EXPECT_EQ(result[1], "line " + full);
    EXPECT_EQ(result[2], "violation -32600 524289 MCP input message exceeds the configured limit: 524289 > 524288");
    EXPECT_EQ(result[3], "line ok");
}

TEST(MessageReader, GivesUpOnTheRestOfALineAfterTheTimeoutAndWhenWoken)
{
    for (const bool woken : { false, true }) {
        SCOPED_TRACE(woken ? "woken" : "timed out");
        Pipe pipe;
        const int flags = fcntl(pipe.read, F_GETFL);
        pipe.send(woken ? "" : "partial");
        ReadinessWaiter waiter;
        MessageReader reader(pipe.read, 64, woken ? std::chrono::seconds(30) : std::chrono::milliseconds(50), waiter);
        std::thread waker([&] {
            if (woken)
                waiter.wake();
        });
        try {
            reader.readMessage();
            ADD_FAILURE() << "no error";
        } catch (const common::ServerError& error) {
            EXPECT_TRUE(error.is(woken ? inputClosed : common::timedOut)) << error.text();
        }
        waker.join();
        EXPECT_EQ(fcntl(pipe.read, F_GETFL), flags);
    }
}

}
