#include "mcp-server/mcpstdio/StandardStreams.h"

#include "mcp-server/mcpstdio/CloseDescriptors.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrovane::mcpserver::mcpstdio {

using common::ServerError;

namespace {

[[noreturn]] void fail(std::string_view context, std::string_view operation, int errorNumber,
    std::initializer_list<int> toClose = {})
{
    closeDescriptors(toClose);
    throw ServerError::wrapping(context, common::systemError(operation, errorNumber));
}

struct stat statusOf(int descriptor, std::string_view context)
{
    struct stat status {};
    if (fstat(descriptor, &status) != 0)
        fail(context, "fstat", errno);
    return status;
}

}

int duplicatePollableDescriptor(int descriptor, std::string_view name)
{
    const int duplicate = fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
    if (duplicate < 0)
        throw common::systemError("dup " + std::string(name), errno);
    return duplicate;
}

std::unique_ptr<Transport> newIsolatedFromStandardStreams()
{
    const auto output = statusOf(STDOUT_FILENO, "inspect MCP protocol stdout: ");
    const auto diagnostics = statusOf(STDERR_FILENO, "inspect MCP diagnostic stderr: ");
    int input = -1;
    try {
        input = duplicatePollableDescriptor(STDIN_FILENO, "kestrovane-mcp-stdin");
    } catch (const ServerError& error) {
        throw ServerError::wrapping("adopt MCP protocol stdin: ", error);
    }
    int protocolOutput = -1;
    try {
        protocolOutput = duplicatePollableDescriptor(STDOUT_FILENO, "kestrovane-mcp-stdout");
    } catch (const ServerError& error) {
        closeDescriptors({ input });
        throw ServerError::wrapping("adopt MCP protocol stdout: ", error);
    }
    int nullDevice = -1;
    int source = STDERR_FILENO;
    if (output.st_dev == diagnostics.st_dev && output.st_ino == diagnostics.st_ino) {
        nullDevice = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (nullDevice < 0)
            fail("open null output for shared MCP streams: ", "open /dev/null", errno, { input, protocolOutput });
        if (dup2(nullDevice, STDERR_FILENO) < 0)
            fail("isolate shared MCP diagnostic stderr: ", "dup2", errno, { input, protocolOutput, nullDevice });
        source = nullDevice;
    }
    if (dup2(source, STDOUT_FILENO) < 0)
        fail("isolate MCP protocol stdout: ", "dup2", errno, { input, protocolOutput, nullDevice });
    closeDescriptors({ nullDevice });
    return std::make_unique<Transport>(input, protocolOutput);
}

}
