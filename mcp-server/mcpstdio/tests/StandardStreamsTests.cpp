#include "mcp-server/mcpstdio/StandardStreams.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace standardStreamsTests {

using namespace kestrovane::mcpserver;
using namespace kestrovane::mcpserver::mcpstdio;

namespace {

std::string drain(int descriptor)
{
    std::string text;
    char buffer[4096];
    for (ssize_t count; (count = read(descriptor, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(count));
    close(descriptor);
    return text;
}

}

TEST(StandardStreams, OnlyTheDuplicateCarriesTheProtocolAfterIsolation)
{
    for (const bool shared : { true, false }) {
        SCOPED_TRACE(shared ? "one stream for output and errors" : "separate streams");
        int output[2], errors[2];
        ASSERT_EQ(pipe2(output, O_CLOEXEC), 0);
        ASSERT_EQ(pipe2(errors, O_CLOEXEC), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            dup2(output[1], STDOUT_FILENO);
            dup2(shared ? output[1] : errors[1], STDERR_FILENO);
            close(output[1]);
            close(errors[1]);
            auto transport = newIsolatedFromStandardStreams();
            [[maybe_unused]] auto stray = write(STDOUT_FILENO, "stray\n", 6);
            [[maybe_unused]] auto diagnostic = write(STDERR_FILENO, "diagnostic\n", 11);
            transport->connect({}).write({}, protocol::JsonRpcResponse { { 1 }, "{}" });
            _exit(0);
        }
        close(output[1]);
        close(errors[1]);
        const std::string protocolText = drain(output[0]);
        const std::string errorText = drain(errors[0]);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_EQ(protocolText, "{\"jsonrpc\":\"2.0\",\"id\":1,\"result\":{}}\n");
        EXPECT_EQ(errorText, shared ? "" : "stray\ndiagnostic\n");
    }
}

}
