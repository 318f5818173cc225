#include "mcp-server/mcpstdio/CloseDescriptors.h"

#include <cerrno>
#include <unistd.h>

namespace kestrovane::mcpserver::mcpstdio {

std::optional<common::ServerError> closeDescriptors(std::initializer_list<int> descriptors)
{
    std::optional<common::ServerError> result;
    for (const int descriptor : descriptors)
        if (descriptor >= 0 && ::close(descriptor) != 0) {
            auto failure = common::systemError("close", errno);
            result = result ? common::ServerError::joined(*result, failure) : failure;
        }
    return result;
}

}
