#include "mcp-tool/kit/KestrovaneCall.h"

namespace kestrovane::mcp {

KestrovaneCallResult KestrovaneCall::run(const std::vector<std::string>&, std::stop_token) const
{
    // The same status as a usage failure: nothing was looked up or sent.
    return { unavailableOutput, 2 };
}

}
