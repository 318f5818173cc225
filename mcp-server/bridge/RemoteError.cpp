#include "mcp-server/bridge/RemoteError.h"

namespace kestrovane::mcpserver::bridge {

namespace {

std::string textOf(const std::string& code, const std::string& message)
{
    // An error that carries nothing at all must still read as a failure, never as an empty line.
    if (code.empty() && message.empty())
        return "Kestrovane bridge failed";
    if (code.empty())
        return message;
    return code + ": " + message;
}

}

RemoteError::RemoteError(std::string code, std::string message, std::optional<std::string> details,
    std::optional<FailureIdentity> identity)
    : ServerError(code, textOf(code, message))
    , m_code(std::move(code))
    , m_message(std::move(message))
    , m_details(std::move(details))
    , m_identity(std::move(identity))
{
}

}
